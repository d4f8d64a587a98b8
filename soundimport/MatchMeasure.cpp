/*
 * Scores how near a render's short-time spectrum comes to a sound's. Both signals go through the
 * same transform, so their magnitudes line up bin for bin. One pass gathers the sums for the best
 * gain, a second measures what that gain leaves over, and the decibel distance then reuses the
 * same gain on the low bins.
 */
#include "MatchMeasure.h"

#include "DesignRate.h"
#include "Spectra.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int frameLength = 1024;
constexpr int hop = 256;
constexpr double floorDecibels = -80.0;
constexpr double lsdTopHz = 5000.0;

std::vector<double> stftMagnitudes(std::span<const float> samples)
{
    const std::span<const float> second = samples.first(std::min<size_t>(samples.size(), designSampleCount));
    // 22050 / 256 gives 86 whole hops, so 87 frames, however short the input is.
    const int frames = 1 + designSampleCount / hop;
    return magnitudeFrames(second, hannWindow(frameLength), hop, frames, frameLength);
}

}  // namespace

int SoundMatch::percent() const
{
    return static_cast<int>(std::lround(std::max(0.0, 1.0 - spectralConvergence) * 100.0));
}

SoundMatch measureMatch(std::span<const float> sound, std::span<const float> render)
{
    const std::vector<double> x = stftMagnitudes(sound);
    const std::vector<double> y = stftMagnitudes(render);
    double xy = 0.0, yy = 0.0, xx = 0.0, largest = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
        xy += x[i] * y[i];
        yy += y[i] * y[i];
        xx += x[i] * x[i];
        largest = std::max(largest, x[i]);
    }
    SoundMatch match;
    // A silent sound keeps the defaults, 0 percent, and the division by xx below is never reached.
    if (xx == 0.0)
        return match;
    // Setting the derivative of the squared error to zero gives xy / yy: x = (2, 4), y = (1, 2)
    // make 10 / 5 = 2. A silent render gets 0, which leaves a convergence of 1.
    match.gain = yy > 0.0 ? xy / yy : 0.0;
    double error = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
        error += (x[i] - match.gain * y[i]) * (x[i] - match.gain * y[i]);
    match.spectralConvergence = std::sqrt(error / xx);

    const int bins = frameLength / 2 + 1;
    const int frames = static_cast<int>(x.size()) / bins;
    // The floor is a ten-thousandth of the sound's peak and serves both signals, so a bin where
    // both lie below it adds nothing.
    const double floor = largest * std::pow(10.0, floorDecibels / 20.0);
    auto decibels = [floor](double magnitude) { return 20.0 * std::log10(std::max(magnitude, floor)); };
    int lowBins = 0;
    // Bins are 21.53 Hz apart, so bins 0 to 232 count, 233 in all.
    while (lowBins < bins && lowBins * static_cast<double>(designRate) / frameLength < lsdTopHz)
        ++lowBins;
    double sum = 0.0;
    for (int j = 0; j < frames; ++j) {
        double squares = 0.0;
        for (int b = 0; b < lowBins; ++b) {
            const size_t i = static_cast<size_t>(j) * bins + static_cast<size_t>(b);
            const double d = decibels(x[i]) - decibels(match.gain * y[i]);
            squares += d * d;
        }
        sum += std::sqrt(squares / lowBins);
    }
    match.logSpectralDistance = sum / frames;
    return match;
}
