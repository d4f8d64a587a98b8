#pragma once

// One partial as plain data, apart from the linked list: what a snapshot of a
// design holds and what the renderer reads, so that a render can run on a
// copy while the list itself goes on changing.

#include "Numeric.h"

#include <span>

struct Partial {
    float amp;   // level, 0 to 1 in normal use
    float freq;  // hertz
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
