#pragma once

// Partials that a partial found hides: a second string or reed a few hertz
// from it, which the analysis's windows take for one partial whose track
// beats, and which the spectrum of the whole second tells apart. Each
// companion stands in an end envelope column of its own and within a few
// decibels of the partial it was found beside; the strong partial moves to
// its own peak there, and the two share what the fit gave it, by their
// peaks' heights.

#include "EnvelopeFit.h"

#include <span>
#include <vector>

struct Peak;

struct PartialSet {
    std::vector<double> hz;  // rising
    EnvelopeFit fit;         // one start and one end gain per frequency
};

// The partials and their fit with the companions among them, at most
// `most` partials in all; as given when there is none. `steady` is the
// second on the engine's time axis, `peaks` the partials' own.
PartialSet withCompanions(std::span<const float> steady, const std::vector<Peak>& peaks, const PartialSet& found,
                          int columns, int most);
