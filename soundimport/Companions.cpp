/*
 * Searches one long spectrum of the second for strong partials that are really two. The spectrum
 * is computed once; around each strong partial its maxima are listed, the highest is taken as the
 * partial and the next strong enough as its companion. A set of occupied envelope columns is
 * carried from partial to partial, so what one claims is closed to those after it. Partials are
 * served in rising frequency, so when room runs out under `most`, the higher ones go without.
 */
#include "Companions.h"

#include "Curves.h"
#include "DesignRate.h"
#include "Numeric.h"
#include "PartialPeaks.h"
#include "Spectra.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace {

// The whole second under one Hann window, read every twelfth of a hertz.
constexpr int fftSize = 1 << 18;
// Nearer than this to a partial, the analysis took a companion for the
// partial itself (its separation of partials); nearer than `nearestHz`,
// not even the whole second tells the two apart.
constexpr double reachHz = 12.0;
constexpr double nearestHz = 1.5;
// A companion is nearly as strong as its partial, which is strong itself.
constexpr double companionWithin = 6.0;  // dB
constexpr double partialWithin = 30.0;   // dB of the strongest

struct SpectralPeak {
    double hz;
    double decibels;
};

// The levels are not normalised for the window or the length, so only differences between them
// mean anything.
std::vector<double> decibelsOfSecond(std::span<const float> steady)
{
    const std::vector<double> window = hannWindow(static_cast<int>(steady.size()));
    // The zeros after the sound space the bins more finely but do not separate closer frequencies.
    std::vector<double> frame(fftSize, 0.0);
    for (size_t i = 0; i < steady.size() && i < frame.size(); ++i)
        frame[i] = steady[i] * window[i];
    RealFft fft(fftSize);
    std::vector<std::complex<double>> bins(static_cast<size_t>(fft.bins()));
    fft.transform(frame, bins);
    std::vector<double> decibels(bins.size());
    // The tiny addend keeps a silent bin finite, at -6000 dB.
    for (size_t b = 0; b < bins.size(); ++b)
        decibels[b] = 20.0 * std::log10(std::abs(bins[b]) + 1e-300);
    return decibels;
}

// The spectrum's maxima from `lowHz` to `highHz`, each placed between bins by a parabola.
std::vector<SpectralPeak> maximaBetween(const std::vector<double>& decibels, double lowHz, double highHz)
{
    const double binHz = static_cast<double>(designRate) / fftSize;
    // Bin 0 and the last bin are left out, as each maximum is compared with both its neighbours.
    const size_t first = static_cast<size_t>(std::max(1.0, std::ceil(lowHz / binHz)));
    const size_t last = std::min(decibels.size() - 2, static_cast<size_t>(highHz / binHz));
    std::vector<SpectralPeak> maxima;
    for (size_t b = first; b <= last; ++b) {
        const double a = decibels[b - 1], m = decibels[b], c = decibels[b + 1];
        // Strict on one side only, so two equal bins count once: 1, 5, 5, 1 gives a single peak,
        // which the parabola puts halfway between them.
        if (!(m > a && m >= c))
            continue;
        const double curve = a - 2.0 * m + c;
        const double shift = curve < 0.0 ? 0.5 * (a - c) / curve : 0.0;
        maxima.push_back({(static_cast<double>(b) + shift) * binHz, m - 0.25 * (a - c) * shift});
    }
    return maxima;
}

int columnOf(double hz, int columns)
{
    return clampColumn(frequencyToColumn(static_cast<float>(hz), columns), columns);
}

// A frequency with its gains, so that sorting cannot part them.
struct Entry {
    double hz, start, end;
};

}  // namespace

// Needs `found.hz` rising, with a gain pair for each frequency and `peaks` in the same order.
// Partials beyond the end of `peaks` are kept but not searched.
PartialSet withCompanions(std::span<const float> steady, const std::vector<Peak>& peaks, const PartialSet& found,
                          int columns, int most)
{
    const std::vector<double> decibels = decibelsOfSecond(steady);
    double strongest = -1e300;
    for (const Peak& peak : peaks)
        strongest = std::max(strongest, peak.decibels);
    std::set<int> taken;
    for (double hz : found.hz)
        taken.insert(columnOf(hz, columns));
    std::vector<Entry> entries;
    for (size_t p = 0; p < found.hz.size(); ++p)
        entries.push_back({found.hz[p], found.fit.startGains[p], found.fit.endGains[p]});
    // Fixed before the loop, so companions appended to the entries are not searched in turn.
    const size_t count = entries.size();
    for (size_t p = 0; p < count && p < peaks.size() && static_cast<int>(entries.size()) < most; ++p) {
        if (peaks[p].decibels < strongest - partialWithin)
            continue;
        const double hz = found.hz[p];
        // Neighbours split the ground halfway: with partials at 440 and 450 Hz, the first looks up
        // to 445 and the second from there.
        const double lower = p > 0 ? std::max(hz - reachHz, 0.5 * (found.hz[p - 1] + hz)) : hz - reachHz;
        const double upper = p + 1 < count ? std::min(hz + reachHz, 0.5 * (found.hz[p + 1] + hz)) : hz + reachHz;
        const std::vector<SpectralPeak> maxima = maximaBetween(decibels, lower, upper);
        if (maxima.size() < 2)
            continue;
        // The partial's own peak: the highest of those around it.
        const SpectralPeak own = *std::max_element(maxima.begin(), maxima.end(),
                                                   [](const SpectralPeak& a, const SpectralPeak& b) { return a.decibels < b.decibels; });
        const int ownColumn = columnOf(own.hz, columns);
        // Moving there would put two partials in one column.
        if (ownColumn != columnOf(hz, columns) && taken.count(ownColumn) != 0)
            continue;
        const SpectralPeak* best = nullptr;
        for (const SpectralPeak& other : maxima)
            if (std::fabs(other.hz - own.hz) >= nearestHz && other.decibels >= own.decibels - companionWithin &&
                taken.count(columnOf(other.hz, columns)) == 0 && columnOf(other.hz, columns) != ownColumn &&
                (best == nullptr || other.decibels > best->decibels))
                best = &other;
        if (best == nullptr)
            continue;
        // The shares' squares add up to 1, which keeps the power: a companion 6 dB lower gets
        // about 0.45 of the gains and the partial 0.89.
        const double a = std::pow(10.0, own.decibels / 20.0), b = std::pow(10.0, best->decibels / 20.0);
        const double ownShare = a / std::hypot(a, b), companionShare = b / std::hypot(a, b);
        // Erased before the insertions, since the partial's new column is often its old one.
        taken.erase(columnOf(hz, columns));
        taken.insert(ownColumn);
        taken.insert(columnOf(best->hz, columns));
        // A copy, because the next line overwrites the gains the companion still needs.
        const Entry partial = entries[p];
        entries[p] = {own.hz, partial.start * ownShare, partial.end * ownShare};
        entries.push_back({best->hz, partial.start * companionShare, partial.end * companionShare});
    }
    // Companions were appended at the end, and the set must rise in frequency.
    std::sort(entries.begin(), entries.end(), [](const Entry& x, const Entry& y) { return x.hz < y.hz; });
    // The rest of the fit is carried over; only the gains are rebuilt, in the sorted order.
    PartialSet set{{}, found.fit};
    set.fit.startGains.clear();
    set.fit.endGains.clear();
    for (const Entry& entry : entries) {
        set.hz.push_back(entry.hz);
        set.fit.startGains.push_back(entry.start);
        set.fit.endGains.push_back(entry.end);
    }
    return set;
}
