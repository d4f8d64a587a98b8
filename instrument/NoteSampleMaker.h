#pragma once

// A note of a design made ready for the voice engine: rendered by the
// engine at its own rate and converted once to the output's rate.

#include "NoteRender.h"
#include "NoteSample.h"

#include <memory>

// Null when cancelled through options.progress.
std::unique_ptr<NoteSample> makeNoteSample(const NoteDesign& design, int note, int rate, long designId,
                                           const RenderOptions& options = {});
