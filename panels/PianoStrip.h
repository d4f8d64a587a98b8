#pragma once

// An on-screen piano under the panels: a click plays a note (a drag plays
// the notes it crosses), and the keys that sound are lit, whether they were
// struck here, on the computer keys or from MIDI. It takes the keyboard
// focus, so that the computer keys reach the window while Play Keys is on,
// but no tab stops on it.

#include "PianoLayout.h"

#include <wx/window.h>

#include <bitset>
#include <functional>

class PianoStrip : public wxWindow {
public:
    // Five octaves from C2 (MIDI 36) to B6.
    static constexpr int firstNote = 36;
    static constexpr int octaves = 5;

    // `play(note, true)` starts a note, `play(note, false)` lets go of it.
    PianoStrip(wxWindow* parent, const wxPoint& pos, const wxSize& size, std::function<void(int, bool)> play);

    bool AcceptsFocus() const override { return true; }
    bool AcceptsFocusFromKeyboard() const override { return false; }

    // The notes to light.
    void showSounding(const std::bitset<128>& notes);
    PianoLayout layout() const;
    int heldNote() const { return held; }
    bool isLit(int note) const { return note == held || (note >= 0 && note < 128 && sounding.test(static_cast<size_t>(note))); }

private:
    void onPaint(wxPaintEvent& event);
    void onPress(wxMouseEvent& event);
    void onDrag(wxMouseEvent& event);
    void onRelease(wxMouseEvent& event);
    void onCaptureLost(wxMouseCaptureLostEvent& event);
    void hold(int note);

    std::function<void(int, bool)> play;
    std::bitset<128> sounding;
    int held = -1;
};
