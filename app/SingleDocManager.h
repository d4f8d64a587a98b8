#pragma once

#include <wx/docview.h>

// One document and one form for the whole run, as a classic single-document
// program has them: File New and opening a file reuse them instead of
// building a new form; each is an edit of the one design that undo can take
// back. New documents are called "Untitled".
class SingleDocManager : public wxDocManager {
public:
    SingleDocManager() : wxDocManager(0, false) {}

    wxDocument* CreateDocument(const wxString& path, long flags = 0) override;
    wxString MakeNewDocumentName() override { return "Untitled"; }
    wxFileHistory* OnCreateFileHistory() override;

private:
    wxDocument* renewDocument(wxDocument* document);
    wxDocument* openInDocument(wxDocument* document, const wxString& path);
};
