#pragma once

#include <wx/string.h>

// Where the document and the document manager hand the file commands that
// need the design: the form, which holds it. The document thus never needs
// to know the form's class, as the panels reach it through EditSink.
class DesignFileSink {
public:
    virtual ~DesignFileSink() = default;

    // The load sequence for one file, one undoable edit; false, after saying
    // why in a box, when the file cannot be read or is not a patch, and then
    // nothing changed.
    virtual bool loadPatchFrom(const wxString& path) = 0;
    // The same, but the design opens as a new one with no file: "Untitled".
    virtual bool loadCopyFrom(const wxString& path) = 0;
    // Writes the design to path; false, after saying why in a box, on failure.
    virtual bool savePatchTo(const wxString& path) = 0;
    // Saves where the design belongs, asking for a name when it has none.
    virtual bool saveToDocument() = 0;
    // Back to the design the program starts with, "Untitled".
    virtual void newDesign() = 0;
};
