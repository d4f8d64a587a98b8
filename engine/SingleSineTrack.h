#pragma once

// What the single-precision sine (SingleSine.h) reads of a render's track,
// made once for every partial of the render: each block's anchor (the
// track at the block's first sample), each sample's step of the track from
// its anchor in single precision, and each block's largest step. Blocks
// count from the render's first sample, whatever part of it is rendered.

#include <vector>

struct SineStretch;

class SingleSineTrack {
public:
    // For samples [first, count) of the track `scale`.
    SingleSineTrack(const double* scale, int first, int count);

    // Gives a stretch from sample `begin` on what it reads of this.
    void lend(SineStretch& stretch, int begin) const;

private:
    std::vector<float> steps;
    std::vector<double> anchors;
    std::vector<float> blockSteps;
};
