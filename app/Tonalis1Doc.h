#pragma once

#include <wx/docview.h>

class DesignFileSink;
class DesignHistory;

// The document: the design's undo history and whether it has unsaved
// changes. The sound itself lives in the engine's globals and patch files are
// written and read by the form, which the document reaches as a
// DesignFileSink; opening a file through the document (command line,
// recent-file list) loads it as a patch all the same.
class CTonalis1Doc : public wxDocument {
public:
    CTonalis1Doc() = default;

    DesignHistory& designHistory() const;

    // Modified while the design differs from the state saved or opened last.
    bool IsModified() const override;
    // Unmodified from now on: the design counts as saved.
    void Modify(bool modified) override;
    // Asks "Save changes to NAME?" with Save, Don't Save and Cancel while the
    // design has unsaved changes; true when the caller may go on.
    bool OnSaveModified() override;

    // A new document is called "Untitled" but has no file: saving it asks
    // for a name rather than writing a file called "Untitled".
    bool OnNewDocument() override;

    // Sets the title and shows it in the frame's caption.
    void setTitle(const wxString& title);
    // The form that takes the file commands; null before it exists.
    DesignFileSink* fileSink() const;

protected:
    wxCommandProcessor* OnCreateCommandProcessor() override;
    bool DoOpenDocument(const wxString& file) override;
    bool DoSaveDocument(const wxString& file) override;

private:
    wxDECLARE_DYNAMIC_CLASS(CTonalis1Doc);
};
