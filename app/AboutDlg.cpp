#include "AboutDlg.h"

#include "Resources.h"
#include "Tonalis1Version.h"

#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

CAboutDlg::CAboutDlg(wxWindow* parent)
{
    loadResources();
    wxXmlResource::Get()->LoadDialog(this, parent, "100");
    // The template leaves the version to the build, which takes it from
    // project() in CMakeLists.txt.
    for (wxWindow* child : GetChildren()) {
        if (auto* text = dynamic_cast<wxStaticText*>(child)) {
            wxString label = text->GetLabel();
            if (label.Replace("@VERSION@", tonalis1Version) > 0)
                text->SetLabel(label);
        }
    }
    // The template's size is the client area; the window adds its caption.
    SetClientSize(GetSize());
    CentreOnParent();
}
