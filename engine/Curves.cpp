/*
 * Turns a frequency into a curve column; 5000 Hz gives n, one past the last.
 */
#include "Curves.h"

#include "Numeric.h"

int frequencyToColumn(float f, int n)
{
    return truncateToInt(static_cast<double>(n) * static_cast<double>(f) / 5000.0);
}
