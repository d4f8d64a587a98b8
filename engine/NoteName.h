#pragma once

// MIDI note numbers and the names musicians give them: 60 is C4 (middle C),
// 69 is A4 at 440 Hz, 48 is C3. Equal temperament throughout.

#include <optional>
#include <string>
#include <string_view>

constexpr int lowestNote = 0;
constexpr int highestNote = 127;

// 440 * 2^((note - 69) / 12), in double precision.
double noteFrequency(int note);

// "C3", "F#4", "Bb2", "C-1" (sharps for the black keys).
std::string noteName(int note);

// A note as a user writes it: a number from 0 to 127 ("48") or a name: a
// letter A to G in either case, any number of '#' or 'b', and an octave from
// -1 to 9 ("C3", "f#4", "Bb2", "C-1", "G9"). Nothing outside 0 to 127.
std::optional<int> parseNote(std::string_view text);
