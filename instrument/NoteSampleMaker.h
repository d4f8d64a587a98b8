#pragma once

// A note of a design made ready for the voice engine: rendered at the
// output's rate, held when the design sustains, with its sustain loop.

#include "NoteRender.h"
#include "NoteSample.h"

#include <memory>

// Samples of the loop written once more after its end, for players that
// read a little ahead of where they are.
constexpr int sustainGuardSamples = 64;

// Null when cancelled through options.progress.
std::unique_ptr<NoteSample> makeNoteSample(NoteRenderer& renderer, int note, long designId,
                                           const RenderOptions& options = {});
// One note of a design, for a caller that makes just one.
std::unique_ptr<NoteSample> makeNoteSample(const NoteDesign& design, int note, int rate, long designId,
                                           const RenderOptions& options = {});
