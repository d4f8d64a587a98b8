#pragma once

// A partial as a node of the window's partial list (List), which owns it:
// its amplitude level and its frequency, linked to its neighbours. The same
// as plain data, for a patch or a render, is Partial (Partial.h).
class Harmonic {
public:
    Harmonic() = default;
    Harmonic(float amp, float freq) : amp(amp), freq(freq) {}

    float amp = 0.5f;          // level, 0 to 1 in normal use; see Wave1::levelToGain
    float freq = 0.0f;         // hertz
    Harmonic* next = nullptr;  // null at the tail
    Harmonic* prev = nullptr;  // null at the head
};
