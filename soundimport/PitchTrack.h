#pragma once

// The pitch curve of a sound: how far its pitch moves over the second,
// measured by aligning the log-frequency spectra of its frames with one
// another, and the design's pitch curve whose render (the engine's one-pole
// smoothing of the curve, and its time axis) moves the pitch that way.

#include <span>
#include <vector>

struct PitchShifts {
    static constexpr int hop = 256;  // frames centred on samples 0, hop, 2 hop, ...
    std::vector<double> cents;       // each frame's pitch against the sound's typical pitch
    std::vector<double> weights;     // how much each frame says: 0 for silence
};

PitchShifts measurePitchShifts(std::span<const float> sound);

// Whether the pitch moves by more than a few cents anywhere it sounds.
bool pitchMoves(const PitchShifts& shifts);

// The pitch ratios of a curve of `columns` whose render follows the shifts
// as closely as the curve's smoothing lets it, each within what the pitch
// panel draws (rowToRatio of its bottom and top rows).
std::vector<float> fitPitchCurve(const PitchShifts& shifts, int columns);

// The curve again, corrected by how far the sound's partials run ahead of
// the engine's time axis the curve makes (`lead`, in samples, at the
// shifts' frames, with how sure each frame is): their phases tell the
// pitch more finely than the spectra.
std::vector<float> refinePitchCurve(const std::vector<float>& curve, const std::vector<double>& lead,
                                    const std::vector<double>& weights);

// The ratio of a partial's heard frequency to its own at every sample of the
// second, for a curve of ratios (one per column): the engine's smoothing of
// the curve, in double precision, and the running time that multiplies the
// ratio, so that a changing ratio moves the pitch by its change times the
// time. A ratio that rises towards a steady pitch lies below the pitch heard.
std::vector<double> instantaneousRatio(const std::vector<double>& curve);

// The lowest and highest ratio the pitch panel draws.
constexpr float lowestPitchRatio = 0.979079f;   // 2^(0.0285 - 0.059)
constexpr float highestPitchRatio = 1.019951f;  // 2^0.0285
// The row of the pitch panel (`height` pixels) that draws `ratio`.
int pitchRowOf(float ratio, int height);
