#pragma once

// What a held note goes on with once its second is over: every kept
// partial at its end gain and at the pitch curve's last ratio, times the
// time envelope's last column and the mix's normalisation, in phase with
// the held second's last samples. It is stationary, so it is kept as a loop
// that repeats without a seam: each partial makes a whole number of cycles
// in the loop's length, its frequency moved to the nearest such one. The
// length is chosen so that the move is smallest: for a harmonic design it
// is a whole number of periods of the fundamental to within a few
// thousandths of a cent; for an inharmonic one, the length between a
// quarter of a second and a second whose worst partial moves least.
//
// A sampler plays the same loop from the same samples (loop points in a
// SoundFont or an SFZ map), so the live instrument and the exports sustain
// alike.

#include "NoteRender.h"

#include <vector>

struct SustainLoop {
    // The loop's `length` samples, then the first `guard` of them again, so
    // that a player reading a few samples past the loop's end (an
    // interpolator, a sampler's release) finds the repetition there.
    std::vector<float> samples;
    int length = 0;  // 0: the sustain is silence, and a held note ends with its second
    // How far the loop moves the partials that count (above -60 dB of the
    // strongest, at 20 Hz or more), at most, in cents.
    double largestMoveCents = 0.0;
};

// Whether a held note goes on sounding after its second: the time
// envelope's last column and some kept partial's end level are above
// silence.
bool sustains(const NoteDesign& design, const std::vector<PartialTone>& tones);

// The loop that follows the held second `note` of `design` (rendered with
// SoundEnding::hold at `rate`).
SustainLoop sustainLoopOf(const NoteDesign& design, const RenderedNote& note, int rate, int guard);
