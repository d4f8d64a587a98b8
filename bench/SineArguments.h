#pragma once

// The sine arguments of a render of the harmonic series that "Create" makes
// (reset curves, 22050 samples): for each partial in list order, its
// frequency times the render's shared track. The yardstick loops compute
// exactly these sines, so a render is measured against the same work.

#include <span>
#include <vector>

struct SeriesArguments {
    std::vector<double> track;  // ratio * angle, one per sample
    std::vector<float> freqs;   // one per partial
};

SeriesArguments seriesArguments(float pitch);

// The sum of std::sin over every argument, on one thread.
double stdSinLoop(const SeriesArguments& series);
// The sum of libmvec's eight-lane sine over every argument, the partials
// shared out among `threads` threads. Needs AVX-512F.
double libmvecLoop(const SeriesArguments& series, int threads);
// Whether this build and processor can run libmvecLoop.
bool libmvecLoopSupported();
