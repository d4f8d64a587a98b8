/*
 * The constructor fills the tables once and lend only hands out pointers into them, so this object
 * must outlive every stretch it has served.
 */
#include "SingleSineTrack.h"

#include "SineKernels.h"
#include "SingleSine.h"

#include <algorithm>
#include <cmath>

SingleSineTrack::SingleSineTrack(const double* scale, int first, int count)
    : steps(static_cast<size_t>(std::max(count, 0)), 0.0f),
      anchors(static_cast<size_t>((std::max(count, 0) + singleBlock - 1) / singleBlock), 0.0),
      blockSteps(anchors.size(), 0.0f)
{
    for (size_t j = 0; j < anchors.size(); ++j)
        anchors[j] = scale[j * singleBlock];
    for (int k = std::max(first, 0); k < count; ++k) {
        const int block = k / singleBlock;
        // Subtracted in double before narrowing, so that the float keeps the small difference
        // rather than a rounded track value.
        const auto step = static_cast<float>(scale[k] - anchors[static_cast<size_t>(block)]);
        steps[static_cast<size_t>(k)] = step;
        float& largest = blockSteps[static_cast<size_t>(block)];
        largest = std::max(largest, std::fabs(step));
    }
}

void SingleSineTrack::lend(SineStretch& stretch, int begin) const
{
    stretch.steps = steps.data() + begin;
    // With blocks of 16 samples, begin 35 is position 3 of block 2.
    stretch.blockPosition = begin % singleBlock;
    stretch.anchors = anchors.data() + begin / singleBlock;
    stretch.blockSteps = blockSteps.data() + begin / singleBlock;
}
