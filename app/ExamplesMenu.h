#pragma once

// File > Examples: one item per example design (ExampleDesigns.h). Choosing
// one asks about unsaved changes, then opens the design as a new, untitled
// one: the installed file is only read, and saving asks for a name.

#include <wx/event.h>

#include <functional>
#include <vector>

#include "ExampleDesigns.h"

class wxFrame;

class ExamplesMenu : public wxEvtHandler {
public:
    // `open` opens the file as an untitled copy.
    ExamplesMenu(wxFrame* frame, std::function<void(const wxString& file)> open);

    const std::vector<ExampleDesign>& designs() const { return listed; }

private:
    void onExample(wxCommandEvent& event);

    std::function<void(const wxString&)> open;
    std::vector<ExampleDesign> listed;
};
