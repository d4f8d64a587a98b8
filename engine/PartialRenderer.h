#pragma once

// Renders partials from explicit inputs, reading no part of the global
// design: the partials and the two curves come as spans, so a worker thread
// can render a snapshot while the window goes on changing the live design.
// (The only shared state it touches is the sine variant chosen at start-up
// and the slow-path counters, both atomic; see VectorSine.h.)

#include "Partial.h"

#include <span>

class RenderProgress;
class Wave1;

struct RenderOptions {
    // Threads to render on; 0 means one per processor core. The samples are
    // the same bit for bit whatever the number, and whatever number of them
    // the system lets start.
    int threads = 0;
    // Checked often enough that a cancel stops the render within a few
    // milliseconds, and advanced so that a status bar can show a percentage.
    // May be null.
    RenderProgress* progress = nullptr;
};

// Adds every partial's rendering to target's samples, in span order, each
// sample rounded to single precision after each addition, without
// normalising: the same samples as Wave1::renderAll before its normalise,
// given the same partials and curves. target's count and rate shape the
// sound. With an empty curve, or no sample, nothing is added.
// Returns false when cancelled through options.progress; target's samples
// are then unspecified.
bool renderPartials(Wave1& target, std::span<const Partial> partials, std::span<const float> pitchRatio,
                    std::span<const float> envAmp, const RenderOptions& options = {});

// Overwrites target with one partial: Wave1::renderPartial on explicit
// curves. With an empty curve or no sample, target becomes silence.
void renderPartialOver(Wave1& target, Partial partial, std::span<const float> pitchRatio,
                       std::span<const float> envAmp);
