#include "Resources.h"

#include "DialogUnits.h"
#include "Env.h"
#include "FD.h"
#include "Pitch.h"
#include "TD.h"

#include <wx/artprov.h>
#include <wx/imagpng.h>
#include <wx/mstream.h>
#include <wx/xml/xml.h>
#include <wx/xrc/xmlres.h>

#include <cstring>

#include "ApplicationIconImages.h"

extern const char tonalis1XrcText[];  // generated from Tonalis1.xrc

namespace {

// Creates the drawing panels where the form template names their classes.
class PanelXmlHandler : public wxXmlResourceHandler {
public:
    bool CanHandle(wxXmlNode* node) override
    {
        return IsOfClass(node, "CFD") || IsOfClass(node, "CTD") || IsOfClass(node, "CEnv") || IsOfClass(node, "CPitch");
    }

    wxObject* DoCreateResource() override
    {
        wxWindow* parent = m_parentAsWindow;
        const wxWindowID id = GetID();
        const wxPoint pos = GetPosition();
        const wxSize size = GetSize();
        CurvePanel* panel = nullptr;
        if (m_class == "CFD")
            panel = new CFD(parent, id, pos, size);
        else if (m_class == "CTD")
            panel = new CTD(parent, id, pos, size);
        else if (m_class == "CEnv")
            panel = new CEnv(parent, id, pos, size);
        else
            panel = new CPitch(parent, id, pos, size);
        panel->SetName(GetName());
        return panel;
    }
};

wxImage decodePng(const ApplicationIconImage& icon)
{
    // The handler itself, so no image handler needs registering first
    // (wxBitmap::NewFromPNGData gives nothing on GTK).
    wxMemoryInputStream stream(icon.png, icon.size);
    wxImage image;
    wxPNGHandler().LoadFile(&image, stream, false);
    return image;
}

// The embedded icon drawn at `side` pixels: the image of that size, or the
// smallest larger one scaled down (the largest one scaled up past 256).
wxImage applicationIconImage(int side)
{
    const ApplicationIconImage* chosen = &applicationIconImages[applicationIconImageCount - 1];
    for (std::size_t i = 0; i < applicationIconImageCount; ++i) {
        if (applicationIconImages[i].side >= side) {
            chosen = &applicationIconImages[i];
            break;
        }
    }
    wxImage image = decodePng(*chosen);
    if (chosen->side != side)
        image.Rescale(side, side, wxIMAGE_QUALITY_HIGH);
    return image;
}

// Serves the application icon to resources that name "tonalis1-icon".
class IconArtProvider : public wxArtProvider {
protected:
    wxBitmap CreateBitmap(const wxArtID& id, const wxArtClient&, const wxSize& size) override
    {
        if (id != "tonalis1-icon")
            return wxNullBitmap;
        constexpr int aboutBoxSide = 32;
        return wxBitmap(applicationIconImage(size.IsFullySpecified() ? size.x : aboutBoxSide));
    }
};

}  // namespace

void loadResources()
{
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    wxXmlResource* resources = wxXmlResource::Get();
    resources->InitAllHandlers();
    resources->AddHandler(new PanelXmlHandler);
    wxArtProvider::Push(new IconArtProvider);

    wxMemoryInputStream text(tonalis1XrcText, std::strlen(tonalis1XrcText));
    auto* document = new wxXmlDocument(text);
    convertDialogUnits(*document);
    resources->LoadDocument(document, "Tonalis1.xrc");
}

wxIconBundle applicationIcons()
{
    wxIconBundle icons;
    for (std::size_t i = 0; i < applicationIconImageCount; ++i) {
        wxIcon icon;
        icon.CopyFromBitmap(wxBitmap(decodePng(applicationIconImages[i])));
        icons.AddIcon(icon);
    }
    return icons;
}
