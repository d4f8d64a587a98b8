#include "Resources.h"

#include "DialogUnits.h"
#include "Env.h"
#include "FD.h"
#include "Pitch.h"
#include "TD.h"

#include <wx/artprov.h>
#include <wx/mstream.h>
#include <wx/xml/xml.h>
#include <wx/xrc/xmlres.h>

#include <cstring>

#include "tonalis1.xpm"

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

// Serves the application icon to resources that name "tonalis1-icon".
class IconArtProvider : public wxArtProvider {
protected:
    wxBitmap CreateBitmap(const wxArtID& id, const wxArtClient&, const wxSize& size) override
    {
        if (id != "tonalis1-icon")
            return wxNullBitmap;
        wxBitmap icon(tonalis1_xpm);
        if (size.IsFullySpecified() && size != icon.GetSize())
            icon = wxBitmap(icon.ConvertToImage().Scale(size.x, size.y, wxIMAGE_QUALITY_HIGH));
        return icon;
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
    const wxImage image = wxBitmap(tonalis1_xpm).ConvertToImage();
    for (int side : {16, 32}) {
        wxIcon icon;
        icon.CopyFromBitmap(wxBitmap(image.Scale(side, side, wxIMAGE_QUALITY_HIGH)));
        icons.AddIcon(icon);
    }
    return icons;
}
