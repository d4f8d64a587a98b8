/*
 * Turns a sound into a list of partial frequencies and tells how tonal it is. The sound is first
 * resampled onto the engine's time axis by a windowed-sinc kernel. The analyses then take that
 * steady signal, average its power spectrum over long frames and, where peaks matter, compare it
 * in decibels with a local floor. Candidates are picked greedily from the strongest down, so a
 * weak one gives way to a stronger neighbour. The kernel table is the one thing kept between
 * calls; the spectrum is worked out anew in each analysis.
 */
#include "PartialPeaks.h"

#include "Curves.h"
#include "DesignRate.h"
#include "Spectra.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace {

// The engine's angle per second, 6.28318, against a true turn.
constexpr double engineTurn = 6.28318 / (2.0 * std::numbers::pi);
constexpr int frameLength = 8192;
constexpr int hop = 2048;
// Four times the frame, which sets the bins 22050 / 32768 = 0.67 Hz apart; this refines the
// sampling of each peak, not the width of its lobe.
constexpr int fftSize = 32768;
constexpr double lowestHz = 20.0;
constexpr double highestHz = 4990.0;
constexpr double belowStrongest = 70.0;  // dB
constexpr double aboveFloor = 10.0;     // dB
constexpr double floorHalfWidthHz = 300.0;
constexpr double floorPercentile = 0.2;
// A peak this much weaker than one this close to it is taken for its side
// band (a wobble of the strong partial, which the partial's own track
// holds), not for a partial of its own.
constexpr double sidebandBelow = 25.0;  // dB
constexpr double sidebandReachHz = 36.0;

// A Kaiser-windowed sinc, 32 taps: the sound between its samples, from a
// table of the kernel at 1024 steps between two samples.
constexpr int taps = 16;  // either side
constexpr int phases = 1024;

// The window at x, the distance from its centre as a fraction of its half width: 1 at the centre,
// 0 from the edge on. i0 sums the power series of the modified Bessel function of order zero; at
// beta 9 its 29 added terms reach far below double precision.
double kaiser(double x)
{
    constexpr double beta = 9.0;
    auto i0 = [](double v) {
        double sum = 1.0, term = 1.0;
        for (int k = 1; k < 30; ++k) {
            term *= (v / (2.0 * k)) * (v / (2.0 * k));
            sum += term;
        }
        return sum;
    };
    return x >= 1.0 ? 0.0 : i0(beta * std::sqrt(1.0 - x * x)) / i0(beta);
}

const std::vector<double>& interpolationKernel()
{
    // Built on the first call and then shared; the initialisation of a local static is
    // thread-safe.
    static const std::vector<double> table = [] {
        // One row more than there are phases, because the reader blends each row with the next:
        // phase 1023 needs row 1024.
        std::vector<double> kernel(static_cast<size_t>((phases + 1) * 2 * taps));
        for (int phase = 0; phase <= phases; ++phase)
            for (int t = -taps + 1; t <= taps; ++t) {
                const double x = t - static_cast<double>(phase) / phases;
                const double sinc = x == 0.0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
                // Columns 0 to 31 hold t = -15 to 16, the order in which the reader walks the
                // samples.
                kernel[static_cast<size_t>(phase * 2 * taps + t + taps - 1)] = sinc * kaiser(std::fabs(x) / taps);
            }
        return kernel;
    }();
    return table;
}

// The sound at a fractional position. For 100.25 the centre is 100 and the phase 256, and samples
// 85 to 116 are weighted by that row. What remains between two phases is blended linearly. Samples
// outside the sound count as zero.
double between(std::span<const float> sound, double position)
{
    const std::vector<double>& kernel = interpolationKernel();
    const int centre = static_cast<int>(std::floor(position));
    const double fraction = (position - centre) * phases;
    const int phase = static_cast<int>(fraction);
    const double t = fraction - phase;
    const double* a = kernel.data() + static_cast<size_t>(phase * 2 * taps);
    const double* b = a + 2 * taps;
    double sum = 0.0;
    for (int i = 0; i < 2 * taps; ++i) {
        const int k = centre - taps + 1 + i;
        if (k < 0 || k >= static_cast<int>(sound.size()))
            continue;
        sum += sound[static_cast<size_t>(k)] * (a[i] * (1.0 - t) + b[i] * t);
    }
    return sum;
}

std::vector<double> averagedPower(std::span<const float> steady)
{
    // (22050 + 4096) / 2048 + 1 = 13 frames. The last is centred on sample 24576 and still reaches
    // back into the sound; a further one would hold only padding.
    const int frames = (designSampleCount + frameLength / 2) / hop + 1;
    const std::vector<double> magnitudes = magnitudeFrames(steady, blackmanHarrisWindow(frameLength), hop, frames, fftSize);
    const int bins = fftSize / 2 + 1;
    std::vector<double> power(static_cast<size_t>(bins), 0.0);
    for (int j = 0; j < frames; ++j)
        for (int b = 0; b < bins; ++b) {
            const double m = magnitudes[static_cast<size_t>(j) * bins + static_cast<size_t>(b)];
            power[static_cast<size_t>(b)] += m * m / frames;
        }
    return power;
}

// The spectrum's floor at every bin: a low percentile of the bins around it.
std::vector<double> floorOf(const std::vector<double>& decibels, double binHz)
{
    const int bins = static_cast<int>(decibels.size());
    // About 445 bins either side, much wider than a single partial's peak, so that the peak hardly
    // lifts its own floor.
    const int half = static_cast<int>(floorHalfWidthHz / binHz);
    const int step = 32;
    std::vector<double> coarse;
    std::vector<double> window;
    // Running one step past the end gives the last bin a right-hand neighbour: bin 16384 reads
    // coarse values 512 and 513.
    for (int centre = 0; centre < bins + step; centre += step) {
        window.assign(decibels.begin() + std::clamp(centre - half, 0, bins), decibels.begin() + std::clamp(centre + half, 0, bins));
        if (window.empty()) {
            coarse.push_back(coarse.empty() ? -300.0 : coarse.back());
            continue;
        }
        // Of a full window of 890 bins this is index 177 in rising order; nth_element places that
        // one value without sorting the rest.
        auto at = window.begin() + static_cast<long>(floorPercentile * static_cast<double>(window.size() - 1));
        std::nth_element(window.begin(), at, window.end());
        coarse.push_back(*at);
    }
    std::vector<double> floor(static_cast<size_t>(bins));
    for (int b = 0; b < bins; ++b) {
        const int i = b / step;
        // Bin 40 lies a quarter of the way from coarse value 1 to coarse value 2.
        const double t = static_cast<double>(b % step) / step;
        floor[static_cast<size_t>(b)] = coarse[static_cast<size_t>(i)] * (1.0 - t) + coarse[static_cast<size_t>(i + 1)] * t;
    }
    return floor;
}

// The local maxima of the averaged spectrum that stand `clearance` dB above
// its floor, each placed between bins by a parabola.
std::vector<Peak> peaksAbove(const std::vector<double>& decibels, const std::vector<double>& floor, double clearance)
{
    const double binHz = static_cast<double>(designRate) / fftSize;
    // 14 bins, about 9.4 Hz: a maximum must be the highest that far to both sides.
    const int radius = static_cast<int>(10.0 / binHz);
    std::vector<Peak> candidates;
    // A partial of f Hz appears in the spectrum at f * engineTurn, so the upper limit is scaled
    // here and each result divided back below.
    const int first = static_cast<int>(lowestHz / binHz), last = static_cast<int>(highestHz * engineTurn / binHz);
    for (int b = std::max(first, 1); b <= last && b + 1 < static_cast<int>(decibels.size()); ++b) {
        const double level = decibels[static_cast<size_t>(b)];
        if (level < floor[static_cast<size_t>(b)] + clearance)
            continue;
        bool highest = true;
        for (int d = -radius; d <= radius && highest; ++d) {
            const int other = std::clamp(b + d, 0, static_cast<int>(decibels.size()) - 1);
            // Equal levels are allowed on the left but not on the right, so a short plateau yields
            // one candidate, its last bin, and not several.
            highest = d == 0 || (d < 0 ? decibels[static_cast<size_t>(other)] <= level : decibels[static_cast<size_t>(other)] < level);
        }
        if (!highest)
            continue;
        const double a = decibels[static_cast<size_t>(b - 1)], c = decibels[static_cast<size_t>(b + 1)];
        const double curvature = a - 2.0 * level + c;
        // The vertex of the parabola through three bins. Levels 10, 12, 11 give curvature -3 and
        // offset 0.17, so the peak lies a sixth of a bin to the right at 12.04 dB.
        const double offset = curvature < 0.0 ? std::clamp(0.5 * (a - c) / curvature, -0.5, 0.5) : 0.0;
        candidates.push_back({(b + offset) * binHz / engineTurn, level - 0.25 * (a - c) * offset});
    }
    return candidates;
}

}  // namespace

// Inverts the sine track: for each evenly spaced angle it finds the fractional sample where the
// track reaches it, and reads the sound there. The track must not fall, since k only moves
// forward, which keeps the whole search to one pass.
EngineTime onEngineTime(std::span<const float> sound, std::span<const double> sineScale)
{
    const int n = designSampleCount;
    const double perSample = 6.28318 / designRate;
    EngineTime steady;
    steady.samples.assign(static_cast<size_t>(n), 0.0f);
    // Where the track ends before the wanted angle, these defaults stay: silence, and a position
    // just past the last sample.
    steady.sampleAt.assign(static_cast<size_t>(n), static_cast<double>(n));
    size_t k = 0;
    for (int j = 0; j < n; ++j) {
        const double wanted = j * perSample;
        while (k + 1 < sineScale.size() && sineScale[k + 1] <= wanted)
            ++k;
        if (k + 1 >= sineScale.size())
            break;
        const double step = sineScale[k + 1] - sineScale[k];
        // With the wanted angle a quarter of the way from entry 40 to entry 41, the position is
        // 40.25. A flat step would divide by zero, hence the guard.
        const double position = static_cast<double>(k) + (step > 0.0 ? (wanted - sineScale[k]) / step : 0.0);
        steady.sampleAt[static_cast<size_t>(j)] = position;
        steady.samples[static_cast<size_t>(j)] = static_cast<float>(between(sound, position));
    }
    return steady;
}

std::vector<Peak> findPeaks(std::span<const float> steady, int count, double separationHz, int columns)
{
    const std::vector<double> power = averagedPower(steady);
    const double binHz = static_cast<double>(designRate) / fftSize;
    std::vector<double> decibels(power.size());
    const double strongestPower = *std::max_element(power.begin(), power.end());
    // The tiny lower bound keeps the logarithm finite for empty bins and for silence.
    for (size_t b = 0; b < power.size(); ++b)
        decibels[b] = 10.0 * std::log10(std::max(power[b], strongestPower * 1e-30 + 1e-300));
    const std::vector<double> floor = floorOf(decibels, binHz);
    const double loudest = *std::max_element(decibels.begin(), decibels.end());
    std::vector<Peak> candidates = peaksAbove(decibels, floor, aboveFloor);
    // A noise has no peak clear of its floor: its strongest maxima stand for it.
    if (candidates.empty())
        candidates = peaksAbove(decibels, floor, -std::numeric_limits<double>::infinity());
    // Silence ends here: its spectrum is flat, and no bin rises above those to its right.
    if (candidates.empty())
        return {};
    // The order matters twice: a peak is tested only against stronger or equal ones, and the first
    // one too weak can end the loop.
    std::sort(candidates.begin(), candidates.end(), [](const Peak& a, const Peak& b) { return a.decibels > b.decibels; });
    std::vector<Peak> chosen;
    for (const Peak& peak : candidates) {
        // Within 70 dB of the loudest of the whole spectrum, above 5 kHz too:
        // below a sound that lies all above, nothing is a partial.
        if (static_cast<int>(chosen.size()) >= count || peak.decibels < loudest - belowStrongest)
            break;
        const int column = frequencyToColumn(static_cast<float>(peak.hz), columns);
        const bool apart = std::all_of(chosen.begin(), chosen.end(), [&](const Peak& other) {
            // Beside a peak of -10 dB at 440 Hz, one of -40 dB at 460 Hz is dropped as 30 dB
            // weaker within 36 Hz; at -30 dB this test would let it pass.
            const double distance = std::fabs(other.hz - peak.hz);
            return distance >= separationHz && frequencyToColumn(static_cast<float>(other.hz), columns) != column &&
                   !(distance < sidebandReachHz && other.decibels - peak.decibels > sidebandBelow);
        });
        // The parabola can push a peak of the last bin over the limit, so the refined frequency is
        // tested again.
        if (apart && peak.hz < highestHz)
            chosen.push_back(peak);
    }
    std::sort(chosen.begin(), chosen.end(), [](const Peak& a, const Peak& b) { return a.hz < b.hz; });
    return chosen;
}

double shareAbove5k(std::span<const float> steady)
{
    const std::vector<double> power = averagedPower(steady);
    const double binHz = static_cast<double>(designRate) / fftSize;
    double above = 0.0, total = 0.0;
    for (size_t b = 0; b < power.size(); ++b) {
        total += power[b];
        if (static_cast<double>(b) * binHz >= 5000.0)
            above += power[b];
    }
    return total > 0.0 ? above / total : 0.0;
}

// Weighs bins, not peaks: the flanks of a partial count too as long as they stay 10 dB above the
// floor. Silence gives 0.
double shareInPartials(std::span<const float> steady)
{
    const std::vector<double> power = averagedPower(steady);
    const double binHz = static_cast<double>(designRate) / fftSize;
    const double strongestPower = *std::max_element(power.begin(), power.end());
    std::vector<double> decibels(power.size());
    for (size_t b = 0; b < power.size(); ++b)
        decibels[b] = 10.0 * std::log10(std::max(power[b], strongestPower * 1e-30 + 1e-300));
    // Taken over the whole spectrum before the range is cut, so that bins just under 5 kHz have
    // neighbours on both sides.
    const std::vector<double> floor = floorOf(decibels, binHz);
    double clear = 0.0, total = 0.0;
    for (size_t b = 0; b < power.size(); ++b) {
        const double hz = static_cast<double>(b) * binHz;
        if (hz < lowestHz || hz >= 5000.0)
            continue;
        total += power[b];
        if (decibels[b] >= floor[b] + aboveFloor)
            clear += power[b];
    }
    return total > 0.0 ? clear / total : 0.0;
}
