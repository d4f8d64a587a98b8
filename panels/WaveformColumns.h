#pragma once

// What the waveform panel draws of a sound: per pixel column, one vertical
// run from the highest to the lowest sample that falls in it. A second of
// sound has 22,050 samples for some 600 columns, so a line through every
// sample would draw each column's pixels dozens of times over; the runs give
// the same picture within a pixel for a fraction of the work.

#include <vector>

struct WaveformColumn {
    int top;     // the row of the highest sample (rows grow downwards)
    int bottom;  // the row of the lowest, inclusive
};

// The runs of columns 0 to width - 1 for `count` samples spread over `width`
// columns of a panel `height` rows high (sampleToColumn, sampleToRow). A
// column's run also reaches the last sample of the column before it, so that
// neighbouring runs join as the line between those samples would; a column
// that holds no sample of its own (more columns than samples) takes the run
// between the samples on either side. Empty for no samples.
std::vector<WaveformColumn> waveformColumns(const float* samples, int count, int width, int height);

// The runs as one path for a single polyline, which costs far less to draw
// than a line per column: each run is covered from end to end, and the path
// steps to the next column along a row that both runs hold (they overlap,
// since a run reaches the last sample of the column before). Points are
// (column, row) pairs; the path goes one row past each run's bottom, since a
// line leaves out its end pixel.
struct WaveformPoint {
    int x;
    int y;
};
std::vector<WaveformPoint> waveformPath(const std::vector<WaveformColumn>& runs);
