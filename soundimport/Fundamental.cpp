#include "PartialPeaks.h"
#include "WeightedPercentile.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double lowestFundamentalHz = 25.0;
constexpr int candidatesFromEachPeak = 12;
constexpr int peaksTried = 10;
constexpr int harmonicsCounted = 12;
// How far a partial may lie from a harmonic, relative to it.
constexpr double tolerance = 0.03;
// Peaks more than 40 dB below the strongest neither make nor break a series;
// only those within 30 dB count as the harmonics a series should have.
constexpr double strongWithinDecibels = 40.0;
constexpr double presentWithinDecibels = 30.0;
// Nor may a partial stray from its harmonic by more than this share of the
// fundamental, or a low candidate would find a harmonic near any partial.
constexpr double toleranceOfFundamental = 0.15;
// A series must explain this share of the energy to be a pitch: peaks that
// fall anywhere fall near a harmonic by chance a third of the time.
constexpr double pitchedShare = 0.75;

double amplitudeOf(const Peak& peak, double strongest)
{
    return std::pow(10.0, (peak.decibels - strongest) / 20.0);
}

// The harmonic number a peak stands on for `f0`, or 0 for none.
int harmonicOf(const Peak& peak, double f0)
{
    const double n = std::round(peak.hz / f0);
    const bool near = std::fabs(peak.hz / (n * f0) - 1.0) < tolerance &&
                      std::fabs(peak.hz - n * f0) < toleranceOfFundamental * f0;
    return n >= 1.0 && near ? static_cast<int>(n) : 0;
}

struct Score {
    double explained = 0.0;  // share of the strong peaks' energy on the series
    double value = 0.0;
};

// The share of the energy on the series times the share of its first
// harmonics, up to the highest strong one, that are there: a fundamental
// far below the partials explains them all, but misses most of its own.
Score scoreOf(const std::vector<Peak>& peaks, double f0, double strongest)
{
    double total = 0.0, onSeries = 0.0, highest = 0.0;
    std::vector<bool> present(harmonicsCounted + 1, false);
    for (const Peak& peak : peaks) {
        if (peak.decibels < strongest - strongWithinDecibels)
            continue;
        const double a = amplitudeOf(peak, strongest);
        const bool strong = peak.decibels >= strongest - presentWithinDecibels;
        total += a * a;
        if (const int n = harmonicOf(peak, f0)) {
            onSeries += a * a;
            if (strong)
                highest = std::max(highest, peak.hz);
            if (n <= harmonicsCounted && strong)
                present[static_cast<size_t>(n)] = true;
        }
    }
    const int expected = std::clamp(static_cast<int>(highest / f0 + 0.5), 1, harmonicsCounted);
    const int found = static_cast<int>(std::count(present.begin() + 1, present.begin() + expected + 1, true));
    Score score;
    score.explained = total > 0.0 ? onSeries / total : 0.0;
    score.value = score.explained * found / expected;
    return score;
}

// The fundamental of the series from its lowest harmonics: the median of
// what each says (its frequency over its number), weighed by its amplitude.
// The low harmonics make the pitch heard; higher ones drift sharp on a stiff
// string. The median rather than the first harmonic alone: where reeds or
// strings are tuned apart, the strongest of them may own the first harmonic
// while the others hold the rest.
double refined(const std::vector<Peak>& peaks, double f0, double strongest)
{
    constexpr int lowHarmonics = 6;
    std::vector<double> says, weights;
    for (const Peak& peak : peaks) {
        const int n = harmonicOf(peak, f0);
        if (peak.decibels < strongest - presentWithinDecibels || n < 1 || n > lowHarmonics)
            continue;
        says.push_back(peak.hz / n);
        weights.push_back(amplitudeOf(peak, strongest));
    }
    return says.empty() ? f0 : weightedPercentile(says, weights, 0.5);
}

}  // namespace

Fundamental findFundamental(const std::vector<Peak>& peaks)
{
    Fundamental fundamental;
    if (peaks.empty())
        return fundamental;
    std::vector<Peak> byStrength = peaks;
    std::sort(byStrength.begin(), byStrength.end(), [](const Peak& a, const Peak& b) { return a.decibels > b.decibels; });
    const double strongest = byStrength.front().decibels;
    double bestHz = byStrength.front().hz;
    Score best;
    for (size_t p = 0; p < std::min<size_t>(byStrength.size(), peaksTried); ++p)
        for (int n = 1; n <= candidatesFromEachPeak; ++n) {
            const double f0 = byStrength[p].hz / n;
            if (f0 < lowestFundamentalHz)
                break;
            const Score score = scoreOf(peaks, f0, strongest);
            // Nearly equal scores go to the higher pitch: its series is the plainer one.
            const bool better = score.value > best.value * 1.02 ||
                                (score.value >= best.value * 0.98 && f0 > bestHz && score.value > 0.0);
            if (better) {
                best = score;
                bestHz = f0;
            }
        }
    fundamental.pitched = best.explained >= pitchedShare;
    fundamental.hz = fundamental.pitched ? refined(peaks, bestHz, strongest) : byStrength.front().hz;
    return fundamental;
}
