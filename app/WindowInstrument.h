#pragma once

// The window's live instrument: the computer keys (Sound > Play Keys), the
// MIDI input and the player, always playing the design the window shows.
//
// While Play Keys is on, the two rows of piano keys play and reach neither
// the panels nor the menus' single-key shortcuts; a text box with the
// keyboard focus keeps its keys. Keys are seen before any window gets them,
// through an event filter, because key-up events do not travel to parents.
// The window losing the focus lets go of every key.

#include "ComputerKeyboard.h"
#include "InstrumentSettings.h"
#include "InstrumentPlayer.h"
#include "MidiInputs.h"
#include "NoteRender.h"

#include <wx/event.h>
#include <wx/eventfilter.h>
#include <wx/timer.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class PianoStrip;
class wxFrame;
class wxMenu;
struct Patch;

class WindowInstrument : public wxEvtHandler, public wxEventFilter {
public:
    // `showStateLine` puts the instrument's line in the status bar ("" for
    // none); `tell` says something once in the status bar. The piano strip
    // shows what sounds, and turning Play Keys on gives it the keyboard focus
    // where a text box (or nothing) had it.
    WindowInstrument(wxFrame* frame, std::function<void(const wxString&)> showStateLine,
                     std::function<void(const wxString&)> tell);
    void setPiano(PianoStrip* strip);
    // A note struck or let go of on the screen's piano.
    void playFromScreen(int note, bool on) { play(note, on); }
    ~WindowInstrument() override;

    // Every later note plays this design.
    void followDesign(const Patch& design);

    void setPlayKeys(bool on);
    bool playKeys() const { return keysOn; }
    void shiftOctave(int octaves);

    // Sound > MIDI Input: the program's own port and the sources there are.
    void fillMidiMenu(wxMenu* menu, int firstSourceId, int noSourceId);
    void chooseMidiSource(int index);  // -1: none

    // Sound > Instrument Settings: heard at once; kept also writes them to
    // the program's settings.
    const InstrumentSettings& settings() const { return chosen; }
    void trySettings(const InstrumentSettings& settings);
    void keepSettings(const InstrumentSettings& settings);

    const ComputerKeyboard& keyboard() const { return keys; }
    // The line the status bar shows now.
    wxString stateText() const;

    int FilterEvent(wxEvent& event) override;

private:
    // The MIDI port: the instrument's JACK client's, or RtMidi's.
    void openMidi();
    // Starts the player if it is not running; false after saying why.
    bool ensureSound();
    void play(int note, bool on);
    void showState();
    // While anything sounds, waits or is held, the status bar and the piano
    // look at the instrument every tenth of a second; in between, only a
    // change the instrument reports wakes them.
    void pollWhileBusy();
    void applySettings();
    // Renders the notes of the two rows of keys before they are pressed.
    void prepareKeys();
    bool isTyping() const;

    wxFrame* frame;
    PianoStrip* piano = nullptr;
    std::function<void(const wxString&)> showStateLine;
    std::function<void(const wxString&)> tell;
    ComputerKeyboard keys;
    InstrumentPlayer player;
    MidiInputs midi;
    NoteDesign design;  // what the instrument plays, also before it starts
    InstrumentSettings chosen;
    std::vector<std::string> listedSources;
    bool keysOn = false;
    // When the device last refused to start, if it did since it last ran.
    std::optional<std::chrono::steady_clock::time_point> lastRefusal;
    wxTimer stateTimer;
    wxString shownState;
};
