/*
 * Connects the framework's document to the design: the DesignHistory, installed as its command
 * processor, decides whether there are unsaved changes, and the first view, reached as a
 * DesignFileSink, reads and writes the files. Without such a view, opening and saving report
 * failure.
 */
#include "Tonalis1Doc.h"

#include "DesignFileSink.h"
#include "DesignHistory.h"

#include <wx/filename.h>
#include <wx/msgdlg.h>

wxIMPLEMENT_DYNAMIC_CLASS(CTonalis1Doc, wxDocument);

DesignHistory& CTonalis1Doc::designHistory() const
{
    // The unchecked cast relies on OnCreateCommandProcessor() making a DesignHistory; the
    // processor must already exist.
    return *static_cast<DesignHistory*>(GetCommandProcessor());
}

DesignFileSink* CTonalis1Doc::fileSink() const
{
    return dynamic_cast<DesignFileSink*>(GetFirstView());
}

wxCommandProcessor* CTonalis1Doc::OnCreateCommandProcessor()
{
    return new DesignHistory;
}

bool CTonalis1Doc::IsModified() const
{
    // Tested from left to right: the history can be asked only once it exists and holds a state.
    return GetCommandProcessor() != nullptr && designHistory().current() != nullptr && designHistory().isModified();
}

void CTonalis1Doc::Modify(bool modified)
{
    wxDocument::Modify(modified);
    // Modify(true) leaves the history alone, so it cannot by itself make IsModified() true.
    if (!modified && GetCommandProcessor() != nullptr && designHistory().current() != nullptr)
        designHistory().markSaved(GetFilename());
}

bool CTonalis1Doc::OnSaveModified()
{
    if (!IsModified())
        return true;
    const wxString name = wxFileName(GetUserReadableName()).GetFullName();
    wxMessageDialog question(GetDocumentWindow(), "Save changes to " + name + "?", "Tonalis1",
                             wxYES_NO | wxCANCEL | wxICON_QUESTION);
    question.SetYesNoCancelLabels("Save", "Don't Save", "Cancel");
    switch (question.ShowModal()) {
    case wxID_YES: {
        DesignFileSink* form = fileSink();
        // A save that does not succeed counts as Cancel, so the caller does not go on to replace
        // the unsaved design.
        return form != nullptr && form->saveToDocument();
    }
    case wxID_NO:
        // Not marked as saved: should what follows fail (a file that cannot
        // be opened, say), the design still has its unsaved changes.
        return true;
    default:
        return false;
    }
}

bool CTonalis1Doc::OnNewDocument()
{
    if (!wxDocument::OnNewDocument())
        return false;
    // The framework gives a new document its title as a file name too.
    SetFilename(wxString(), false);
    return true;
}

void CTonalis1Doc::setTitle(const wxString& title)
{
    SetTitle(title);
    // The view builds the caption from the document's title, so the title is set first.
    for (wxView* view : GetViewsVector())
        view->OnChangeFilename();
}

bool CTonalis1Doc::DoOpenDocument(const wxString& file)
{
    DesignFileSink* form = fileSink();
    return form != nullptr && form->loadPatchFrom(file);
}

bool CTonalis1Doc::DoSaveDocument(const wxString& file)
{
    DesignFileSink* form = fileSink();
    return form != nullptr && form->savePatchTo(file);
}
