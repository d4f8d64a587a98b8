#pragma once

#include <wx/docview.h>

// The document carries no data: the sound lives in the engine's globals and
// patch files are written and read by the form. Opening a file through the
// document (command line, recent-file list) loads it as a patch all the same.
class CTonalis1Doc : public wxDocument {
public:
    CTonalis1Doc() = default;

    bool OnNewDocument() override;
    // Never modified, so closing or starting anew never asks to save.
    bool IsModified() const override { return false; }

    // Sets the title and shows it in the frame's caption.
    void setTitle(const wxString& title);

protected:
    bool DoOpenDocument(const wxString& file) override;
    bool DoSaveDocument(const wxString& file) override;

private:
    wxDECLARE_DYNAMIC_CLASS(CTonalis1Doc);
};
