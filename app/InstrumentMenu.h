#pragma once

// The Sound menu's commands for the live instrument: Play Keys, Octave Down
// and Up, the MIDI Input list of sources, made anew whenever the menu
// opens, and Instrument Settings. They are bound on the frame and go with this object.

#include <wx/event.h>

class WindowInstrument;
class wxFrame;
class wxMenuEvent;

class InstrumentMenu : public wxEvtHandler {
public:
    InstrumentMenu(wxFrame* frame, WindowInstrument& instrument);

private:
    void onPlayKeys(wxCommandEvent& event);
    void onUpdatePlayKeys(wxUpdateUIEvent& event);
    void onOctave(wxCommandEvent& event);
    void onMidiSource(wxCommandEvent& event);
    void onMenuOpen(wxMenuEvent& event);
    void onSettings(wxCommandEvent& event);

    wxFrame* frame;
    WindowInstrument& instrument;
};
