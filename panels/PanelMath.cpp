/*
 * Converts between mouse points, curve values and drawing coordinates, and writes the straight
 * line between two stroke points into a curve column by column. Results are narrowed to float at
 * fixed points, and rows and columns are truncated, so changing where a cast stands can change
 * stored values. Panel sizes and sample counts are divisors and must not be zero.
 */
#include "PanelMath.h"

#include "Numeric.h"

#include <cmath>

float rowToLevel(int y, int h)
{
    return toFloat(1.0 - static_cast<double>(y) / static_cast<double>(h));
}

int levelToRow(float level, int h)
{
    // Undoes rowToLevel: in a panel 200 high, row 50 is level 0.75, and 200 - 150 leads back to
    // row 50.
    const double height = h;
    return truncateToInt(height - height * static_cast<double>(level));
}

int clampStroke(int value, int limit)
{
    if (value > limit)
        return limit;
    if (value < 0)
        return 0;
    return value;
}

SpanLine spanLine(int x0, int y0, int x1, int y1)
{
    const float slope = toFloat(static_cast<double>(y1 - y0) / static_cast<double>(x1 - x0));
    // From (10, 40) to (20, 60) the slope is 2 and the intercept 60 - 20 * 2 = 20, so column 10
    // gives row 40 again.
    const float intercept = toFloat(static_cast<double>(y1) - static_cast<double>(x1) * static_cast<double>(slope));
    return {slope, intercept};
}

namespace {
double lineValue(SpanLine line, int column)
{
    return static_cast<double>(column) * static_cast<double>(line.slope) + static_cast<double>(line.intercept);
}
}  // namespace

float spanLevel(SpanLine line, int column, int h)
{
    // The value is rounded to single precision before it is divided: the
    // level of a drawn line must not depend on the extra bits of the double.
    const float value = toFloat(lineValue(line, column));
    return toFloat(1.0 - static_cast<double>(value) / static_cast<double>(h));
}

int spanRow(SpanLine line, int column)
{
    return truncateToInt(lineValue(line, column));
}

namespace {
void writeColumn(SpanLine line, int column, int h, std::span<float> levels, std::span<int> rows)
{
    if (column < 0)
        return;
    const auto index = static_cast<size_t>(column);
    if (index < levels.size())
        levels[index] = spanLevel(line, column, h);
    if (index < rows.size())
        rows[index] = spanRow(line, column);
}
}  // namespace

void fillSpan(int x0, int y0, int x1, int y1, int h, std::span<float> levels, std::span<int> rows)
{
    if (x0 == x1)
        return;
    const SpanLine line = spanLine(x0, y0, x1, y1);
    // Going from 20 to 10 writes columns 10 to 19: the end point is included and the start is not,
    // the reverse of a move to the right.
    const int first = x0 < x1 ? x0 : x1;
    const int end = x0 < x1 ? x1 : x0;
    for (int column = first; column < end; ++column)
        writeColumn(line, column, h, levels, rows);
}

void fillSpanEnd(int x0, int y0, int x1, int y1, int h, std::span<float> levels, std::span<int> rows)
{
    if (x0 >= x1)
        return;
    writeColumn(spanLine(x0, y0, x1, y1), x1, h, levels, rows);
}

float columnToFrequency(int x, int w)
{
    const float product = static_cast<float>(x * 5000);
    return toFloat(static_cast<double>(product) / static_cast<double>(w));
}

int sampleToColumn(int j, int w, int n)
{
    const double columnsPerSample = static_cast<double>(w) / static_cast<double>(n);
    // With 1024 samples over 256 columns, sample 7 falls at 1.75 and so in column 1.
    return truncateToInt(columnsPerSample * static_cast<double>(j));
}

int sampleToRow(float s, int h)
{
    const double sample = s;
    // A sample of 0.5 in a panel 200 high gives (2 - 1.5) / 2 * 200, row 50.
    return truncateToInt((2.0 - (sample + 1.0)) / 2.0 * static_cast<double>(h));
}

float pressToTimeGain(int y, int h)
{
    const double height = h;
    // Rows 50 and 150 of 200 give -0.25 and 0.25; dropping the sign makes both halves of the panel
    // write the same gain.
    const float gain = toFloat((static_cast<double>(y) - height / 2.0) / height);
    return gain < 0.0f ? -gain : gain;
}

float rowToRatio(int y, int h)
{
    const double fraction = static_cast<double>(y) * 0.059 / static_cast<double>(h);
    return toFloat(std::pow(2.0, 0.0285 - fraction));
}
