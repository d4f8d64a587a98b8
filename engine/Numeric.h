#pragma once

// The two conversions every stored result of the engine goes through.
// For ordinary values they are exactly the language's own conversions
// (round to nearest single precision, truncate toward zero); they differ only
// where those would leave a non-finite float or an out-of-range integer.

#include <cfloat>
#include <climits>
#include <cmath>

// Rounds to single precision, holding an overflow at the largest finite float
// of its sign and turning a result that is not a number into 0, so that no
// stored sample, gain or ratio is ever infinite or NaN.
inline float toFloat(double x)
{
    float f = static_cast<float>(x);
    if (std::isfinite(f)) [[likely]]
        return f;
    if (std::isnan(x))
        return 0.0f;
    return x > 0 ? FLT_MAX : -FLT_MAX;
}

// Truncates toward zero, holding values beyond the int range at its ends and
// turning NaN into 0 (a plain cast would be undefined there).
inline int truncateToInt(double x)
{
    if (x >= 2147483647.0)
        return INT_MAX;
    if (x <= -2147483648.0)
        return INT_MIN;
    if (std::isnan(x))
        return 0;
    return static_cast<int>(x);
}

// Keeps a column index inside a curve of `count` columns (count >= 1).
inline int clampColumn(int column, int count)
{
    return column < 0 ? 0 : (column >= count ? count - 1 : column);
}
