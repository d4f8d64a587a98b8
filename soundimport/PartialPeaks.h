#pragma once

// Where a sound's partials lie: the sound moved onto the engine's own time
// axis, where every partial of a design stands still in frequency whatever
// its pitch curve, and the peaks of its averaged Blackman-Harris spectrum
// there, each placed between bins by a parabola; and the fundamental they
// make.

#include <span>
#include <vector>

// The sound read at the instants where the design's sine argument (the
// track of PartialRenderer's sineScaleTrack, per hertz of a partial) has
// reached 6.28318 n / 22050: a partial of f Hz there is a steady sine of f
// Hz exactly as the design means it, drift of the running time and pitch
// curve undone. sampleAt[n] is the design sample each one was read at.
struct EngineTime {
    std::vector<float> samples;
    std::vector<double> sampleAt;
};
EngineTime onEngineTime(std::span<const float> sound, std::span<const double> sineScale);

struct Peak {
    double hz;        // the design's frequency
    double decibels;  // the averaged power there
};

// The peaks that stand clear of the spectrum's floor, from 20 Hz to below
// 5 kHz, within 70 dB of the strongest, at least `separationHz` apart and
// each in a column of its own on an end envelope of `columns` (which holds
// one end level per column), and not a side band of a far stronger peak
// close by, at most `count` of them, the strongest chosen; in rising
// frequency.
std::vector<Peak> findPeaks(std::span<const float> steady, int count, double separationHz, int columns);

// The share of the sound's energy at or above 5 kHz, which no design holds.
double shareAbove5k(std::span<const float> steady);

// The share of the sound's energy from 20 Hz to 5 kHz that stands clear of
// its spectrum's floor, as a partial must: most of a tone's, little of a
// noise's.
double shareInPartials(std::span<const float> steady);

struct Fundamental {
    double hz = 0.0;
    // Whether the partials form a harmonic series: else the fundamental is
    // the strongest partial's frequency.
    bool pitched = false;
};
Fundamental findFundamental(const std::vector<Peak>& peaks);
