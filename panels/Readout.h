#pragma once

// What the status bar says about the point under the mouse, in the units a
// musician thinks in: hertz with the nearest note and its distance in cents
// (A4 = 440 Hz), milliseconds into the sound, and decibels of gain. Plain
// functions of numbers, UTF-8 text ("−" is the minus sign, "∞" infinity).

#include <string>

// The nearest equal-tempered note to a frequency above 0, as "F#7", and how
// far the frequency lies from it in cents, rounded (-50 to +50).
struct NearestNote {
    std::string name;
    int cents = 0;
};
NearestNote nearestNote(double hz);

// "2976.2 Hz  F#7 +9 ct"; no note for 0 Hz or below.
std::string formatFrequency(double hz);
// "+26.0 dB", "−4.0 dB"; a gain of 0 is "−∞ dB".
std::string formatGainDecibels(double gain);
// "+34.2 ct", "−1.2 ct".
std::string formatCents(double cents);
// "503 ms".
std::string formatMilliseconds(double seconds);

// The spectrum and spectral envelope panels: the frequency of column x and
// the level of row y as the gain it stands for.
std::string spectralReadout(int x, int y, int width, int height);
// The pitch panel: when column x's segment starts, and the pitch deviation
// that row y stands for.
std::string pitchReadout(int x, int y, int columns, int height, int samples, int rate);
// The waveform panel: the time of column x, and the time-envelope gain that
// a stroke through row y would give.
std::string waveformReadout(int x, int y, int width, int height, int samples, int rate);
