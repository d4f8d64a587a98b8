#pragma once

// One sine partial of the sound: its amplitude level and its frequency,
// linked into the partial list (List) that owns it.
class Harmonic {
public:
    Harmonic() = default;
    Harmonic(float amp, float freq) : amp(amp), freq(freq) {}

    float amp = 0.5f;          // level, 0 to 1 in normal use; see Wave1::levelToGain
    float freq = 0.0f;         // hertz
    Harmonic* next = nullptr;  // null at the tail
    Harmonic* prev = nullptr;  // null at the head
};
