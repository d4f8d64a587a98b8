#pragma once

// The design's gains and time envelope refined against what the match
// measures (MatchMeasure.h): the misfit of the render's short-time
// magnitudes against the sound's, which the fit of the partials' tracks
// (EnvelopeFit.h) only comes near. Each round gives the sound's magnitudes
// the render's own phases and moves the design's numbers toward the render
// that comes closest to those in the least-squares sense: a step of every
// partial's two gains at once, then the envelope on its knots. The squared
// misfit of those is never less than that of the magnitudes, and the two
// agree where the round starts, so no round can measure worse than the one
// before (but for the least of the rounding); the best round is kept.

#include "EnvelopeFit.h"

#include <optional>
#include <span>
#include <vector>

class RenderProgress;

struct MagnitudeFitParts {
    std::span<const float> sound;       // the second
    std::span<const double> hz;         // one per gain of the fit
    std::span<const float> pitchRatios;  // one per column
    double gapHz = 1000.0;              // how far apart the strong partials typically lie
};

struct RefinedFit {
    EnvelopeFit fit;
    double spectralConvergence = 1.0;  // of the render the fit makes, as the measure would have it
};

// The fit after the rounds, or the best of those on the way; nothing when
// cancelled.
std::optional<RefinedFit> refineByMagnitudes(const MagnitudeFitParts& parts, const EnvelopeFit& start,
                                             RenderProgress* progress);
