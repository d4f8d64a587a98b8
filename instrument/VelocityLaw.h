#pragma once

// How hard a key is struck becomes a gain along a square law, the curve
// samplers and synthesizers use by default (a SoundFont's default velocity
// modulator and an SFZ player's default amplitude curve are the same law):
// velocity 127 plays the design at its own level, 64 about 12 dB quieter,
// 32 about 24 dB, 1 about 84 dB.

#include <algorithm>

constexpr int fullVelocity = 127;

inline float velocityGain(int velocity)
{
    const float share = static_cast<float>(std::clamp(velocity, 0, fullVelocity)) / fullVelocity;
    return share * share;
}

// The velocity the window's computer keys strike at unless set otherwise:
// eight notes of any example design at it, struck or held together, stay
// below full scale even where every note's peak meets the others' (the sum
// of the eight loudest notes' peaks, 7.5 for the pad, times 0.12 is 0.90).
constexpr int chordVelocity = 44;
