#pragma once

// An on-screen piano under the panels: a click plays a note (a drag plays
// the notes it crosses), and the keys that sound are lit, whether they were
// struck here, on the computer keys or from MIDI. Every C key bears its
// name (C2, C3, ...), and the keys that the computer keys play are marked:
// tinted, under a band along the top. It shows five octaves, from C2 unless
// the computer keys' range lies outside them, which moves the view by whole
// octaves. It takes the keyboard focus, so that the computer keys reach the
// window while Play Keys is on, but no tab stops on it.

#include "PianoLayout.h"

#include <wx/window.h>

#include <bitset>
#include <functional>
#include <vector>

class PianoStrip : public wxWindow {
public:
    // Five octaves, from C2 (MIDI 36) to B6 at first.
    static constexpr int startNote = 36;
    static constexpr int octaves = 5;
    // The band that marks the computer keys' range, in pixels.
    static constexpr int markHeight = 4;

    // `play(note, true)` starts a note, `play(note, false)` lets go of it.
    PianoStrip(wxWindow* parent, const wxPoint& pos, const wxSize& size, std::function<void(int, bool)> play);

    bool AcceptsFocus() const override { return true; }
    bool AcceptsFocusFromKeyboard() const override { return false; }

    // The notes to light.
    void showSounding(const std::bitset<128>& notes);
    // The computer keys' range, low..high; -1 for none (Play Keys off).
    void showKeysRange(int low, int high);
    PianoLayout layout() const;
    int heldNote() const { return held; }
    bool isLit(int note) const { return note == held || (note >= 0 && note < 128 && sounding.test(static_cast<size_t>(note))); }
    bool isInKeysRange(int note) const { return keysLow >= 0 && note >= keysLow && note <= keysHigh; }

    // A C key's name and where it is drawn.
    struct Label {
        int note;
        wxString text;
        wxRect place;
    };
    std::vector<Label> labels() const;
    // The band over the keys' range; empty with none shown.
    wxRect keysRangeMark() const;
    wxFont labelFont() const;
    static wxColour labelColour();

private:
    void onPaint(wxPaintEvent& event);
    void onPress(wxMouseEvent& event);
    void onDrag(wxMouseEvent& event);
    void onRelease(wxMouseEvent& event);
    void onCaptureLost(wxMouseCaptureLostEvent& event);
    void hold(int note);
    wxColour keyColour(int note, bool black) const;

    std::function<void(int, bool)> play;
    std::bitset<128> sounding;
    int held = -1;
    int firstNote = startNote;
    int keysLow = -1;
    int keysHigh = -1;
};
