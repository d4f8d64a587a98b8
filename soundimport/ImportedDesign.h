#pragma once

// The fitted numbers made into a design: gains become levels within what a
// level can give (0, or 0.02 to 20, the largest partial at the top), each
// partial's end gain goes into the end envelope's column at its frequency,
// and the curves the panels draw between the partials' columns run on
// straight lines, so that what the panels show is what the design holds.

#include "Curves.h"
#include "Patch.h"

#include <vector>

struct EnvelopeFit;

struct DesignParts {
    double fundamental = 0.0;         // at the pitch curve's ratio 1
    std::vector<double> hz;           // one per partial, rising
    const EnvelopeFit* fit = nullptr;
    std::vector<float> pitchRatios;   // one per column
    PanelHeights heights;
};

// The design, every number as a patch file holds it (six decimals), so that
// the design imported and the one saved are the same.
Patch designFrom(const DesignParts& parts);

// The level whose gain is closest to `gain` in decibels, among 0 and the
// levels 0 to 1 (gains 0.02 to 20): below half of 0.02, silence.
float levelOfGain(double gain);
