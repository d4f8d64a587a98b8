#pragma once

// Converts a note's sound from the rate it is rendered at to the rate the
// output runs at, once per note and never on the audio thread, with
// libsoxr's very-high-quality setting: linear phase, flat to 91.3 % of the
// lower Nyquist frequency (10,066 Hz for 22,050 Hz sound: every partial a
// note keeps lies below 11,025 Hz, and the series of a design below 5 kHz
// stays well inside), and 28-bit precision (about -168 dB), so a converted
// note differs from the ideal band-limited conversion by less than 2^-28 of
// full scale. The output is aligned with the input in time (no filter
// delay) and holds round(n * to / from) samples.

#include <span>
#include <vector>

std::vector<float> resampleSound(std::span<const float> samples, int fromRate, int toRate);
