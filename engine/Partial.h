#pragma once

// A partial as plain data, apart from the window's linked list (Harmonic in
// List.h): what a patch and a snapshot of a design hold, and what the
// renderer reads, so that a render can run on a copy while the list itself
// goes on changing.

#include "Numeric.h"

#include <span>

// A partial of a design: its level and its frequency, as the patch file
// writes them.
struct Partial {
    float amp;   // level, 0 to 1 in normal use
    float freq;  // hertz
};

// A partial as the renderer draws it: a sine of this frequency whose gain
// runs in a line from the gain of startLevel to the gain of endLevel. A
// design's partial starts at its own level and ends at the spectral end
// envelope's level at its frequency's column (tonesOf in PartialRenderer.h);
// a transposed note keeps those levels at another frequency.
struct PartialTone {
    float freq;
    float startLevel;
    float endLevel;

    bool operator==(const PartialTone&) const = default;
};

// The single-precision sum of levels, rounded after each addition in list
// order, and the largest level, at least 0: the two numbers that scale a mix.
struct LevelTotals {
    float sum = 0.0f;
    float max = 0.0f;

    void add(float level)
    {
        sum = toFloat(static_cast<double>(sum) + level);
        if (level > max)
            max = level;
    }
};

// The totals of a span of partials, added in span order.
LevelTotals levelTotals(std::span<const Partial> partials);
