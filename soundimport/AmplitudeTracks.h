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
};

// Frames every trackHop samples of the engine's time axis, each window
// kept within the second: a window cut short by the second's start or end
// would let the neighbours in. A window's frames start at these samples.
constexpr int trackHop = 37;
std::vector<int> trackFrameStarts(int windowLength);
// The window a partial gets for the nearest other frequency `clearance` Hz away.
int trackWindowFor(double clearanceHz);
// Blackman-Harris's shape, the same one the tracks are measured with.
std::vector<double> trackWindow(int length);

// One track for each frequency (in rising order). Empty when cancelled;
// progress advances by one for each partial.
std::vector<PartialTrack> measureTracks(std::span<const float> steady, const std::vector<double>& hz,
                                        RenderProgress* progress);
