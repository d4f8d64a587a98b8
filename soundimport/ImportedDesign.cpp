#include "ImportedDesign.h"

#include "EnvelopeFit.h"
#include "Numeric.h"
#include "PitchTrack.h"
#include "WeightedPercentile.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

constexpr double largestGain = 20.0;
constexpr double smallestGain = 0.02;
// The smallest level a patch file writes: its gain is 0.02 to five places.
constexpr float smallestLevel = 0.000001f;

int columnOf(double hz, int columns)
{
    return clampColumn(frequencyToColumn(static_cast<float>(hz), columns), columns);
}

// A curve of `columns` levels through the given columns' levels, on straight
// lines between them and level beyond the first and the last.
std::vector<float> curveThrough(const std::vector<std::pair<int, float>>& points, int columns)
{
    std::vector<float> curve(static_cast<size_t>(columns), initialLevel);
    if (points.empty())
        return curve;
    for (int c = 0; c < columns; ++c) {
        auto after = std::lower_bound(points.begin(), points.end(), c,
                                      [](const std::pair<int, float>& p, int column) { return p.first < column; });
        if (after == points.begin())
            curve[static_cast<size_t>(c)] = points.front().second;
        else if (after == points.end())
            curve[static_cast<size_t>(c)] = points.back().second;
        else {
            const auto before = after - 1;
            const double t = static_cast<double>(c - before->first) / (after->first - before->first);
            curve[static_cast<size_t>(c)] = static_cast<float>(before->second + t * (after->second - before->second));
        }
    }
    return curve;
}

// How loud the fitted design is in each column: the time envelope times
// the partials' lines there, together.
std::vector<double> loudnessOf(const EnvelopeFit& fit)
{
    const size_t columns = fit.timeEnvelope.size();
    std::vector<double> loudness(columns);
    for (size_t c = 0; c < columns; ++c) {
        const double t = (static_cast<double>(c) + 0.5) / static_cast<double>(columns);
        double power = 0.0;
        for (size_t p = 0; p < fit.startGains.size(); ++p) {
            const double gain = fit.startGains[p] + (fit.endGains[p] - fit.startGains[p]) * t;
            power += gain * gain;
        }
        loudness[c] = fit.timeEnvelope[c] * std::sqrt(power);
    }
    return loudness;
}

// The pitch the curve makes heard while the sound is loud, as a ratio: the
// median of the heard ratio in stretches of 512 samples (the phase it
// advances by there), each weighed by the design's loudness. Not the curve's
// own columns: a curve that scoops up to a pitch still rises towards it
// while the pitch heard is already there. Nor the time envelope alone as the
// weight: where the partials' lines rise, it falls while the sound does not.
double typicalRatio(const std::vector<float>& ratios, const std::vector<double>& loudness)
{
    constexpr size_t stretch = 512;
    const std::vector<double> heard = instantaneousRatio(std::vector<double>(ratios.begin(), ratios.end()));
    const size_t segment = heard.size() / ratios.size();
    std::vector<double> stretches, weights;
    for (size_t k = 0; k + stretch <= heard.size(); k += stretch) {
        const auto first = heard.begin() + static_cast<std::ptrdiff_t>(k);
        stretches.push_back(std::accumulate(first, first + stretch, 0.0) / stretch);
        weights.push_back(loudness[std::min((k + stretch / 2) / segment, loudness.size() - 1)]);
    }
    return stretches.empty() ? 1.0 : weightedPercentile(stretches, weights, 0.5);
}

int rowOfLevel(float level, int height)
{
    return truncateToInt(height - static_cast<double>(height) * level);
}

}  // namespace

float levelOfGain(double gain)
{
    if (!(gain >= 0.5 * smallestGain))
        return 0.0f;
    if (gain <= smallestGain)
        return smallestLevel;
    return std::clamp(static_cast<float>(std::log10(gain / smallestGain) / 3.0), smallestLevel, 1.0f);
}

Patch designFrom(const DesignParts& parts)
{
    const EnvelopeFit& fit = *parts.fit;
    const int columns = static_cast<int>(fit.timeEnvelope.size());
    double loudest = 0.0;
    for (size_t p = 0; p < parts.hz.size(); ++p)
        loudest = std::max({loudest, fit.startGains[p], fit.endGains[p]});
    const double scale = loudest > 0.0 ? largestGain / loudest : 0.0;

    Patch design = curvesAsCreated(columns, parts.heights);
    // The fundamental is the pitch the sound is heard at, the curve's ratio
    // included, so that a note of the design sounds at the note's pitch.
    design.pitch = static_cast<float>(parts.fundamental * typicalRatio(parts.pitchRatios, loudnessOf(fit)));
    std::vector<std::pair<int, float>> starts, ends;
    size_t strongest = 0;
    for (size_t p = 0; p < parts.hz.size(); ++p) {
        const float start = levelOfGain(fit.startGains[p] * scale);
        const float end = levelOfGain(fit.endGains[p] * scale);
        if (start == 0.0f && end == 0.0f)
            continue;
        if (fit.startGains[p] > fit.startGains[strongest])
            strongest = design.partials.size();
        design.partials.push_back({start, static_cast<float>(parts.hz[p])});
        starts.emplace_back(columnOf(parts.hz[p], columns), start);
        ends.emplace_back(columnOf(parts.hz[p], columns), end);
    }
    // The mix is scaled by the sum of the start levels: with every partial
    // starting silent it would be silence, so one starts just above.
    const bool allSilentAtStart = std::all_of(design.partials.begin(), design.partials.end(),
                                              [](const Partial& p) { return p.amp == 0.0f; });
    if (allSilentAtStart && !design.partials.empty()) {
        design.partials[std::min(strongest, design.partials.size() - 1)].amp = smallestLevel;
    }
    const std::vector<float> spectrum = curveThrough(starts, columns);
    const std::vector<float> envelope = curveThrough(ends, columns);
    for (int c = 0; c < columns; ++c) {
        const float level = spectrum[static_cast<size_t>(c)];
        design.spectrum[static_cast<size_t>(c)] = {rowOfLevel(level, parts.heights.spectrum), level};
        design.envelope[static_cast<size_t>(c)] = envelope[static_cast<size_t>(c)];
        const float ratio = parts.pitchRatios[static_cast<size_t>(c)];
        design.pitchCurve[static_cast<size_t>(c)] = {ratio == 1.0f ? middleRow(parts.heights.pitch) : pitchRowOf(ratio, parts.heights.pitch), ratio};
        design.timeEnvelope[static_cast<size_t>(c)] = static_cast<float>(std::clamp(fit.timeEnvelope[static_cast<size_t>(c)], 0.0, 1.0));
    }
    // Every number as the file writes it.
    return parsePatch(formatPatch(design), "the imported design");
}
