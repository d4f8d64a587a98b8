#pragma once

// Each partial's amplitude over the second: the sound on the engine's time
// axis (PartialPeaks.h) demodulated at the partial's frequency with the
// engine's own phase, and averaged under a Blackman-Harris window long
// enough that its neighbours and its mirror image fall outside the
// window's main lobe. Its phase, which stands still at the right frequency,
// corrects the frequency on the way.

#include <span>
#include <vector>

class RenderProgress;

struct PartialTrack {
    double hz = 0.0;             // the design's frequency, corrected
    int windowLength = 0;        // samples of the window it was measured with
    std::vector<double> amplitude;  // per frame (trackFrameStarts); a steady sine of amplitude a reads a
    std::vector<double> phase;      // per frame, radians, at the corrected frequency
};

// Frames every 37 samples of the engine's time axis (a column of the time
// envelope), or a sixteenth of a long window, which changes no faster; each
// window kept within the second: a window cut short by the second's start
// or end would let the neighbours in. A window's frames start at these samples.
int trackHopFor(int windowLength);
std::vector<int> trackFrameStarts(int windowLength);
// The window a partial gets for the nearest other frequency `clearance` Hz away.
int trackWindowFor(double clearanceHz);
// Blackman-Harris's shape, the same one the tracks are measured with.
std::vector<double> trackWindow(int length);

// A partial to measure: its frequency and how strong it is in the averaged
// spectrum. A neighbour far weaker than a partial does not shorten its
// window: what it adds to the partial's track lies far below the partial.
struct TrackedPartial {
    double hz;
    double decibels;
};
// Neighbours weaker than this do not count.
constexpr double neighbourBelowDecibels = 25.0;

// How far behind the sound the engine's time axis runs, in samples, at
// frames `hop` apart from sample 0 (`frames` of them), as the strong
// partials' phases say together (each partial's own constant phase and
// frequency taken out), and how surely: 0 where no strong partial sounds.
struct TimingError {
    std::vector<double> samples;
    std::vector<double> weights;
};
TimingError timingError(const std::vector<PartialTrack>& tracks, int hop, int frames);

// One track for each partial (in rising frequency). Empty when cancelled;
// progress advances by one for each partial.
std::vector<PartialTrack> measureTracks(std::span<const float> steady, const std::vector<TrackedPartial>& partials,
                                        RenderProgress* progress);
