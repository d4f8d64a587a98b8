#pragma once

// A design's own sound, rendered from a copy of it (a Patch) rather than
// from the window's globals: the same samples regenerate() (SoundModel.h)
// makes of the same design, for the renderer, which holds no window state.

#include "DesignRate.h"
#include "PartialRenderer.h"

class Wave1;
struct Patch;


// The design's normalised mix, before the time envelope, as designSampleCount
// samples at designRate.
void renderDesignMix(const Patch& design, Wave1& mix, const RenderOptions& options = {});
