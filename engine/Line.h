#pragma once

#include "Numeric.h"

// The straight line that Wave1::lerp evaluates, with its slope already
// rounded to single precision, so that a caller can evaluate it at many
// points for the cost of one.
struct Line {
    int x0;
    double y0;
    double slope;
    double at(int x) const { return static_cast<double>(x - x0) * slope + y0; }
};

inline Line lineThrough(int x0, float y0, int x1, float y1)
{
    // Two points at the same x give no slope; the line is then flat at y0.
    float slope = x1 == x0 ? 0.0f : toFloat((static_cast<double>(y1) - y0) / static_cast<double>(x1 - x0));
    return {x0, y0, slope};
}
