#pragma once

// The instrument's output level as musicians set it, in decibels: 0 dB plays
// the voices at their own level. The window's Instrument Settings and the
// plugin's Level control share its range.

#include <cmath>

constexpr float lowestLevelDb = -60.0f;
constexpr float highestLevelDb = 12.0f;

inline float gainOfDecibels(float decibels)
{
    return std::pow(10.0f, decibels / 20.0f);
}
