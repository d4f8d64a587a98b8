#pragma once

// Edit > Cut, Copy and Paste: they work on the text box that has the
// keyboard focus (the pitch box, or the read-only Partials box, which only
// copies), and are greyed out when no text box has it or it cannot do them.
// They are bound on the frame and go with this object.

#include <wx/event.h>

class wxFrame;

class TextBoxClipboard : public wxEvtHandler {
public:
    explicit TextBoxClipboard(wxFrame* frame);

private:
    void onCommand(wxCommandEvent& event);
    void onUpdate(wxUpdateUIEvent& event);
};
