#pragma once

// The design's amplitudes, fitted to the partials' tracks: one time envelope
// (a gain per column, steps of a segment each, faded at the end) times, for
// each partial, a straight line from its start gain to its end gain (faded
// after the pitch curve's last segment), exactly as the engine shapes them.
// Both are passed through the same windows the tracks were measured with,
// so that the fit compares like with like, and fitted by alternating
// non-negative least squares: each partial's two gains for the envelope,
// then the envelope for every partial's gains, and again.

#include <optional>
#include <span>
#include <vector>

class RenderProgress;
struct PartialTrack;

struct EnvelopeFit {
    std::vector<double> timeEnvelope;  // one gain per column, the largest 1
    std::vector<double> startGains;    // one per track, at or above 0
    std::vector<double> endGains;
};

// Where the windows see little of a column (the second's first and last
// milliseconds, under the long windows of low partials), the envelope is
// held near what the sound's short-time loudness asks of it, given the
// partials' lines; elsewhere the tracks decide.
//
// Nor does the envelope change faster than `beatHz`, how far apart the
// strong partials lie: the beats between them that a partial's track
// holds belong to no envelope.
//
// sampleAt[n]: the design sample that sample n of the engine's time axis
// stands for (EngineTime); `sound` is the second itself. Both curves have
// `columns` columns. Nothing when cancelled.
std::optional<EnvelopeFit> fitEnvelopes(const std::vector<PartialTrack>& tracks, std::span<const double> sampleAt,
                                        std::span<const float> sound, double beatHz, int columns,
                                        RenderProgress* progress);
