#pragma once

// A design's own sound, rendered from a copy of it (a Patch) rather than
// from the window's globals: the same samples regenerate() (SoundModel.h)
// makes of the same design, for the renderer, which holds no window state.

#include "PartialRenderer.h"

class Wave1;
struct Patch;

// A design's sound is one second at 22050 Hz.
constexpr int designSampleRate = 22050;
constexpr int designSampleCount = 22050;

// The design's normalised mix, before the time envelope, as designSampleCount
// samples at designSampleRate.
void renderDesignMix(const Patch& design, Wave1& mix, const RenderOptions& options = {});
