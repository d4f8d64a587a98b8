#include "AboutDlg.h"

#include "Resources.h"

#include <wx/xrc/xmlres.h>

CAboutDlg::CAboutDlg(wxWindow* parent)
{
    loadResources();
    wxXmlResource::Get()->LoadDialog(this, parent, "100");
    // The template's size is the client area; the window adds its caption.
    SetClientSize(GetSize());
    CentreOnParent();
}
