#pragma once

// Waits for the render of the design shown, in a small modal window with its
// progress and Cancel, before a command that needs the design's own sound
// (Export Sound): what is written is then never the sound of the design
// before the last edit. Esc or Cancel gives up the wait, not the render,
// which goes on in the background.

#include <wx/dialog.h>
#include <wx/timer.h>

#include <functional>
#include <optional>

class wxGauge;
class wxStaticText;

class RenderWait : public wxDialog {
public:
    // How far the render has come, 0 to 1, or nothing once it is over.
    using Progress = std::function<std::optional<double>()>;

    // ShowModal gives wxID_OK once the render is over, wxID_CANCEL when the
    // wait was given up.
    RenderWait(wxWindow* parent, const wxString& title, Progress progress);

private:
    void poll();

    Progress progress;
    wxGauge* gauge = nullptr;
    wxStaticText* percentage = nullptr;
    wxTimer timer;
};
