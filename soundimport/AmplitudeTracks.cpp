/*
 * Measures how the amplitude and phase of given partials run through a steady sound, and how far
 * the partials' phases jointly drift in time. For each partial, measureTracks picks a window
 * length from the distance to its neighbours, shifts the partial to 0 Hz, sums it under
 * overlapping windows and corrects its frequency from the phase that remains. timingError takes
 * those tracks, turns their phases into time offsets and averages them onto one common frame grid.
 * Both sides rely on trackFrameStarts giving the same frames for the same window length, since a
 * track keeps only its length and not its positions.
 */
#include "AmplitudeTracks.h"

#include "DesignRate.h"
#include "RenderProgress.h"
#include "Spectra.h"
#include "WorkerThreads.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <numbers>
#include <thread>

namespace {

constexpr double radiansPerHzSample = 6.28318 / designRate;
constexpr int shortestWindow = 256;
constexpr int longestWindow = 4096;
// Blackman-Harris's main lobe reaches 4 bins either side.
constexpr double mainLobeBins = 3.0;
// Frames this far below the loudest do not steer the frequency.
constexpr double quietForPhase = 0.1;

// The sound times e^(-i w n), as real and imaginary parts.
struct Demodulated {
    std::vector<double> re, im;
};

// A cosine of amplitude A at omega becomes a constant A/2 plus a part at twice omega, which the
// window must suppress later; that is why measureTracks counts the mirror image as a neighbour.
Demodulated demodulate(std::span<const float> steady, double omega)
{
    const size_t n = steady.size();
    Demodulated z{std::vector<double>(n), std::vector<double>(n)};
    const std::complex<double> step = std::polar(1.0, -omega);
    std::complex<double> turn = 1.0;
    for (size_t k = 0; k < n; ++k) {
        if (k % 1024 == 0)  // exact again now and then, so no error builds up
            turn = std::polar(1.0, -omega * static_cast<double>(k));
        z.re[k] = steady[k] * turn.real();
        z.im[k] = steady[k] * turn.imag();
        turn *= step;
    }
    return z;
}

// Entry j belongs to trackFrameStarts(window.size())[j], and callers pair them by index. The last
// frame reads up to sample designSampleCount - 1, so the sound must be at least that long.
std::vector<std::complex<double>> frameSums(const Demodulated& z, const std::vector<double>& window)
{
    const int length = static_cast<int>(window.size());
    const std::vector<int> starts = trackFrameStarts(length);
    std::vector<std::complex<double>> sums(starts.size());
    for (size_t j = 0; j < starts.size(); ++j) {
        const int first = starts[j];
        double re = 0.0, im = 0.0;
        for (int i = 0; i < length; ++i) {
            re += window[static_cast<size_t>(i)] * z.re[static_cast<size_t>(first + i)];
            im += window[static_cast<size_t>(i)] * z.im[static_cast<size_t>(first + i)];
        }
        sums[static_cast<size_t>(j)] = {re, im};
    }
    return sums;
}

// The frequency error, in radians per sample, that the phase's slope over
// the loud frames shows: the phase unwrapped from loud frame to loud frame
// and fitted by a line, each frame weighed by its power.
double phaseSlope(const std::vector<std::complex<double>>& sums, const std::vector<int>& starts)
{
    double loudest = 0.0;
    for (const auto& s : sums)
        loudest = std::max(loudest, std::abs(s));
    double unwrapped = 0.0, previous = 0.0;
    bool started = false;
    double sw = 0.0, sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
    for (size_t j = 0; j < sums.size(); ++j) {
        const double a = std::abs(sums[j]);
        if (a < quietForPhase * loudest)
            continue;
        const double phase = std::arg(sums[j]);
        // Brings the step to within half a turn: from 3.0 to -3.0 is -6.0, which rounds to -1 turn
        // and becomes about +0.28. A real turn of more than half a circle between two loud frames
        // would be misread.
        double d = started ? phase - previous : phase;
        if (started)
            d -= std::round(d / (2 * std::numbers::pi)) * 2 * std::numbers::pi;
        unwrapped += d;
        previous = phase;
        started = true;
        const double x = static_cast<double>(starts[j]), w = a * a;
        sw += w;
        sx += w * x;
        sy += w * unwrapped;
        sxx += w * x * x;
        sxy += w * x * unwrapped;
    }
    // The spread is zero with a single loud frame or with silence, where no slope can be told; 0
    // then leaves the frequency as it was.
    const double spread = sxx * sw - sx * sx;
    return spread > 0.0 ? (sxy * sw - sx * sy) / spread : 0.0;
}

PartialTrack measureOne(std::span<const float> steady, double hz, int windowLength)
{
    const std::vector<double> window = trackWindow(windowLength);
    double weight = 0.0;
    for (double w : window)
        weight += w;
    PartialTrack track{hz, windowLength, {}, {}};
    std::vector<std::complex<double>> sums = frameSums(demodulate(steady, hz * radiansPerHzSample), window);
    // The phase turns by the frequency's error: correct it, within a bin.
    const double correction = phaseSlope(sums, trackFrameStarts(windowLength)) / radiansPerHzSample;
    const double binHz = static_cast<double>(designRate) / windowLength;
    // A correction of a bin or more is not believed and the given frequency stays. A smaller one
    // is taken, but the sums are made again only above 0.02 bin: one bin is a full turn across the
    // window, so 0.02 bin is about 7 degrees and costs hardly any amplitude.
    if (std::fabs(correction) < binHz) {
        track.hz = hz + correction;
        if (std::fabs(correction) > 0.02 * binHz)
            sums = frameSums(demodulate(steady, track.hz * radiansPerHzSample), window);
    }
    const std::vector<int> starts = trackFrameStarts(windowLength);
    const double turned = (track.hz - hz) * radiansPerHzSample;  // not yet taken out of the sums
    const bool measuredAgain = std::fabs(track.hz - hz) > 0.02 * binHz;
    track.amplitude.resize(sums.size());
    track.phase.resize(sums.size());
    for (size_t j = 0; j < sums.size(); ++j) {
        // Twice, because demodulation leaves half the amplitude at 0 Hz: amplitude 0.5 sums to
        // 0.25 * weight and comes out as 0.5 again.
        track.amplitude[j] = 2.0 * std::abs(sums[j]) / weight;
        // Phases are relative to track.hz. Sums still made at the old frequency have the turn up
        // to the frame's centre taken off here; without it the phase would keep a slope that the
        // corrected frequency already accounts for.
        track.phase[j] = std::arg(sums[j]) - (measuredAgain ? 0.0 : turned * (starts[j] + windowLength / 2));
    }
    return track;
}

// A track's phase unwrapped over its loud frames, its line through them
// taken out, as a time in samples; the weight of each frame, 0 where quiet.
void residualTime(const PartialTrack& track, std::vector<double>& time, std::vector<double>& weight)
{
    const std::vector<int> starts = trackFrameStarts(track.windowLength);
    const double loudest = *std::max_element(track.amplitude.begin(), track.amplitude.end());
    const double omega = track.hz * radiansPerHzSample;
    time.assign(starts.size(), 0.0);
    weight.assign(starts.size(), 0.0);
    double unwrapped = 0.0, previous = 0.0;
    bool started = false;
    double sw = 0.0, sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
    for (size_t j = 0; j < starts.size(); ++j) {
        const double a = track.amplitude[j];
        if (a < quietForPhase * loudest)
            continue;
        double d = started ? track.phase[j] - previous : track.phase[j];
        if (started)
            d -= std::round(d / (2 * std::numbers::pi)) * 2 * std::numbers::pi;
        unwrapped += d;
        previous = track.phase[j];
        started = true;
        time[j] = unwrapped / omega;
        // Phase noise goes as 1 / amplitude and time is phase / omega, so the squared product
        // weighs each frame by how finely it tells time: loud, high partials count most.
        weight[j] = (a * omega) * (a * omega);
        const double x = starts[j];
        sw += weight[j];
        sx += weight[j] * x;
        sy += weight[j] * time[j];
        sxx += weight[j] * x * x;
        sxy += weight[j] * x * time[j];
    }
    const double spread = sxx * sw - sx * sx;
    const double slope = spread > 0.0 ? (sxy * sw - sx * sy) / spread : 0.0;
    const double offset = sw > 0.0 ? (sy - slope * sx) / sw : 0.0;
    for (size_t j = 0; j < starts.size(); ++j)
        time[j] -= offset + slope * starts[j];
}

}  // namespace

TimingError timingError(const std::vector<PartialTrack>& tracks, int hop, int frames)
{
    TimingError error{std::vector<double>(static_cast<size_t>(frames), 0.0), std::vector<double>(static_cast<size_t>(frames), 0.0)};
    std::vector<double> time, weight;
    for (const PartialTrack& track : tracks) {
        residualTime(track, time, weight);
        const std::vector<int> starts = trackFrameStarts(track.windowLength);
        // Onto the common frames, on straight lines between the track's own.
        size_t j = 0;
        for (int f = 0; f < frames; ++f) {
            // Frame f is centred on sample f * hop; this is where a window of the track's length
            // with that centre would start, so tracks of different window lengths line up.
            const double at = static_cast<double>(f) * hop - track.windowLength / 2.0;
            while (j + 1 < starts.size() && starts[j + 1] <= at)
                ++j;
            const size_t next = std::min(j + 1, starts.size() - 1);
            const double span = starts[next] - starts[j];
            const double t = span > 0.0 ? std::clamp((at - starts[j]) / span, 0.0, 1.0) : 0.0;
            // Both neighbours must be loud, as a quiet frame's time means nothing. Common frames
            // that no track covers keep sample and weight 0.
            if (weight[j] <= 0.0 || weight[next] <= 0.0)
                continue;
            const double w = weight[j] * (1.0 - t) + weight[next] * t;
            error.samples[static_cast<size_t>(f)] += w * (time[j] * (1.0 - t) + time[next] * t);
            error.weights[static_cast<size_t>(f)] += w;
        }
    }
    for (int f = 0; f < frames; ++f)
        if (error.weights[static_cast<size_t>(f)] > 0.0)
            error.samples[static_cast<size_t>(f)] /= error.weights[static_cast<size_t>(f)];
    return error;
}

int trackHopFor(int windowLength)
{
    // The floor of 37 holds for windows of 256 and 512 (16 and 32 otherwise); 1024 gives 64 and
    // 4096 gives 256.
    return std::max(37, windowLength / 16);
}

std::vector<int> trackFrameStarts(int windowLength)
{
    std::vector<int> starts;
    for (int centre = 0; centre <= designSampleCount; centre += trackHopFor(windowLength)) {
        // Windows are pushed inside the sound at both ends, and the equal starts this gives are
        // kept once. With a window of 256, centres 0 to 111 all start at 0 and the next, 148, at
        // 20, so frames are not evenly spaced and users must go by the starts, not the index. The
        // window must not be longer than designSampleCount.
        const int first = std::clamp(centre - windowLength / 2, 0, designSampleCount - windowLength);
        if (starts.empty() || starts.back() != first)
            starts.push_back(first);
    }
    return starts;
}

int trackWindowFor(double clearanceHz)
{
    // Closer neighbours need a longer window. Clearances below 1 Hz count as 1 Hz, which keeps the
    // division finite for equal frequencies. A wanted 1000 samples gives 1024; a wanted 5000 stops
    // at 4096, and the neighbours are then not fully parted.
    const double wanted = mainLobeBins * designRate / std::max(clearanceHz, 1.0);
    int length = shortestWindow;
    while (length < wanted && length < longestWindow)
        length *= 2;
    return length;
}

std::vector<double> trackWindow(int length)
{
    return blackmanHarrisWindow(length);
}

std::vector<PartialTrack> measureTracks(std::span<const float> steady, const std::vector<TrackedPartial>& partials,
                                        RenderProgress* progress)
{
    std::vector<PartialTrack> tracks(partials.size());
    // Each worker claims the next index and writes only that entry of tracks, so no lock is needed
    // and the results keep the order of partials.
    std::atomic<size_t> next{0};
    std::atomic<bool> cancelled{false};
    runOnThreads(usableCores(), [&] {
        for (size_t p = next++; p < partials.size(); p = next++) {
            if (progress != nullptr && progress->cancelled()) {
                cancelled = true;
                return;
            }
            // The nearest neighbour that counts, and the partial's mirror image below 0 Hz.
            double clearance = 2.0 * partials[p].hz;
            // Neighbours quieter than the partial by more than neighbourBelowDecibels are passed
            // over. A partial at 200 Hz starts with 400 Hz of clearance from its image at -200 Hz;
            // a strong one at 260 Hz cuts that to 60.
            for (const TrackedPartial& other : partials)
                if (&other != &partials[p] && other.decibels >= partials[p].decibels - neighbourBelowDecibels)
                    clearance = std::min(clearance, std::fabs(other.hz - partials[p].hz));
            tracks[p] = measureOne(steady, partials[p].hz, trackWindowFor(clearance));
            if (progress != nullptr)
                progress->advance(1);
        }
    });
    // Tracks not yet measured would be left blank, so a cancelled run gives none at all. A cancel
    // that comes after the last partial was claimed goes unnoticed here, and the full result is
    // returned.
    if (cancelled)
        return {};
    return tracks;
}
