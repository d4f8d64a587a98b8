#pragma once

// Where the keys of an on-screen piano lie: a run of whole octaves from a C,
// white keys side by side across the width, black keys two thirds as high
// and about 0.6 of a white key wide, centred on the gap between their white
// neighbours. Plain arithmetic, so the strip can be checked without a window.

struct PianoKey {
    int left;
    int right;   // one past the key's last column
    int bottom;  // one past its last row; white keys reach the strip's bottom
    bool black;
};

struct PianoLayout {
    int firstNote;  // a C
    int octaves;
    int width;
    int height;

    int lastNote() const { return firstNote + 12 * octaves - 1; }
    // The key of a note in range.
    PianoKey key(int note) const;
    // The note under a point, black keys first; -1 outside the strip.
    int noteAt(int x, int y) const;
};

bool isBlackKey(int note);

// The first C of a view of `octaves` octaves from `first` that shows
// low..high: `first` itself while it does, else the C at or below low, held
// so that the view stays within MIDI's notes 0 to 127 (the top of a range
// above B8 then falls outside it).
int firstNoteShowing(int first, int octaves, int low, int high);
