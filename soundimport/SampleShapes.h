#pragma once

// How the engine shapes each sample of a design's one second: the column
// of the time envelope it lies in, the envelope's own fade there, and how
// much of a partial's start gain and of its end gain its line holds there
// (both lines fade after the curves' last segment).

#include <vector>

struct SampleShape {
    int column;
    double envelope;
    double start;
    double end;
};

// One per design sample, for curves of `columns` columns.
std::vector<SampleShape> sampleShapes(int columns);
