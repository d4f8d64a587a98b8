#pragma once

// Opening and saving designs as patch files: File > Open and Save As with
// their dialogs, the names they give, the file the design belongs to, and
// the message box that says why a file could not be read or written. What
// the design then becomes is the form's affair (DesignFileSink).

#include "Patch.h"

#include <wx/string.h>

#include <optional>

class DesignFileSink;
class wxDocument;
class wxWindow;

class DesignFiles {
public:
    // The dialogs belong to `parent`; `document` knows the design's file and
    // its unsaved changes; `form` reads and writes the design.
    DesignFiles(wxWindow* parent, wxDocument& document, DesignFileSink& form);

    // File > Save As: a cancelled dialog does nothing.
    void saveAs();
    // File > Open, asking about unsaved changes once a file is chosen.
    void open();
    // File > Examples: the file opened as a new design without a file,
    // asking about unsaved changes first.
    void openCopy(const wxString& path);
    // Saves where the design belongs, asking for a name when it has none.
    bool saveToDocument();

    wxString loadPath;  // the file chosen last in the Open dialog
    wxString savePath;  // the file chosen last in the Save dialog

private:
    wxString askPath(bool saving);

    wxWindow* parent;
    wxDocument& document;
    DesignFileSink& form;
};

// What the Open dialog's answer names: the typed name itself when such a
// file exists, else the name with the patch extension.
wxString patchPathToOpen(const wxString& typed);

// The design in the file; nothing, once a box has said why, when the file
// cannot be read ("File not found") or is not a patch.
std::optional<Patch> readDesign(wxWindow* parent, const wxString& path);

// Writes the design to the file whole; false, once a box has said why, when
// it cannot, and then the file is as it was.
bool writeDesign(wxWindow* parent, const wxString& path, const Patch& design);
