#pragma once

// The arithmetic of the four drawing panels: how a mouse point becomes a
// curve value and how a curve value becomes a drawing coordinate. Plain
// functions of numbers, so they can be checked without any window.
//
// Rows count from 0 at a panel's top edge downwards, columns from 0 at its
// left edge; a level runs from 0 (bottom) to 1 (top).

#include <span>

// The level of row y in a panel h pixels high: 1 - y / h.
float rowToLevel(int y, int h);
// The row at which a level is drawn: h - h * level, truncated toward zero.
int levelToRow(float level, int h);

// A stroke point dragged outside the panel is held at its edges; both ends
// are inclusive, so a point may sit on column `limit` or row `limit`.
int clampStroke(int value, int limit);

// The straight line through two stroke points, anchored at the second one.
struct SpanLine {
    float slope;
    float intercept;
};
// Needs x0 != x1: a vertical movement has no line and writes no column.
SpanLine spanLine(int x0, int y0, int x1, int y1);
// The line's value at a column, as a level of a panel h pixels high.
float spanLevel(SpanLine line, int column, int h);
// The line's value at a column, as a row.
int spanRow(SpanLine line, int column);

// Writes the columns from min(x0, x1) up to but excluding max(x0, x1) of
// whichever curves are given (an empty span is left alone): `levels` takes
// spanLevel, `rows` takes spanRow. Columns outside a curve are skipped.
void fillSpan(int x0, int y0, int x1, int y1, int h, std::span<float> levels, std::span<int> rows);
// At a stroke's release: the column of its last point, which the half-open
// span that brought the stroke there from the left never writes. Written with
// that span's line, exactly as fillSpan writes the columns before it. A span
// that went left (it wrote its end column itself), a vertical one, and a
// column outside a curve are left alone.
void fillSpanEnd(int x0, int y0, int x1, int y1, int h, std::span<float> levels, std::span<int> rows);

// The frequency of column x on a spectrum panel w pixels wide (0 to 5000 Hz).
float columnToFrequency(int x, int w);

// The column of sample j when n samples are spread over w pixels.
int sampleToColumn(int j, int w, int n);
// The row of a sample value: 1 at the top edge, -1 at the bottom, 0 halfway.
int sampleToRow(float s, int h);
// What a press at row y writes into the time envelope: the distance from the
// centre line as a fraction of the height, at most about 0.5.
float pressToTimeGain(int y, int h);

// The frequency ratio of pitch-panel row y: 2^(0.0285 - 0.059 * y / h), about
// a third of a semitone up at the top edge and a little more down at the bottom.
float rowToRatio(int y, int h);
