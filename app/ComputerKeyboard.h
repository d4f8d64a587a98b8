#pragma once

// Two rows of the computer keyboard as piano keys, in the layout music
// programs use: Z S X D C V G B H N J M play one octave from C, and
// Q 2 W 3 E R 5 T 6 Y 7 U the octave above. A held key sounds once: the
// auto-repeat of a key that is already down does nothing, so held keys are
// tracked here (the toolkit does not tell a repeat from a press).

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class ComputerKeyboard {
public:
    // The lower row starts at C3 (MIDI 48), the upper at C4, middle C.
    static constexpr int defaultOctave = 3;
    static constexpr int lowestOctave = -1;
    static constexpr int highestOctave = 8;
    // `play(note, true)` starts a note, `play(note, false)` lets go of it.
    explicit ComputerKeyboard(std::function<void(int note, bool on)> play);

    // The semitone above the lower row's C that a key code plays (0 to 23),
    // if it is one of the two rows: 'Z' is 0, 'S' 1, 'Q' 12, 'U' 23.
    static std::optional<int> semitoneOf(int keyCode);

    // A key went down (or repeats); true when it is a piano key.
    bool press(int keyCode);
    // A key came up; true when it was a piano key that was down.
    bool release(int keyCode);
    // Lets go of every key, as when the window loses the focus.
    void releaseAll();

    // Notes already sounding keep sounding until their keys come up.
    void shiftOctave(int octaves);
    int octave() const { return lowestRowOctave; }
    // The note of the lower row's first key, Z.
    int lowestNote() const { return (lowestRowOctave + 1) * 12; }
    // The note of the upper row's last key, U, or the highest MIDI note.
    int highestKeyNote() const;
    // "C3–B4": what the two rows span now.
    std::string rangeText() const;
    // The notes of the keys down now, lowest first.
    std::vector<int> heldNotes() const;
    // How many notes the keys have started, for tests.
    int notesStarted() const { return started; }

private:
    std::function<void(int, bool)> play;
    int lowestRowOctave = defaultOctave;
    std::map<int, int> down;  // key code -> the note it started
    int started = 0;
};
