#include "Tonalis1Doc.h"

#include "Tonalis1View.h"

wxIMPLEMENT_DYNAMIC_CLASS(CTonalis1Doc, wxDocument);

bool CTonalis1Doc::OnNewDocument()
{
    return wxDocument::OnNewDocument();
}

void CTonalis1Doc::setTitle(const wxString& title)
{
    SetTitle(title);
    for (wxView* view : GetViewsVector())
        view->OnChangeFilename();
}

bool CTonalis1Doc::DoOpenDocument(const wxString& file)
{
    auto* form = wxDynamicCast(GetFirstView(), CTonalis1View);
    return form != nullptr && form->loadPatchFrom(file);
}

bool CTonalis1Doc::DoSaveDocument(const wxString& file)
{
    auto* form = wxDynamicCast(GetFirstView(), CTonalis1View);
    return form != nullptr && form->savePatchTo(file);
}
