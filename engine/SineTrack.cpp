#include "SineTrack.h"

#include "Line.h"
#include "Numeric.h"
#include "SampleClock.h"

#include <algorithm>
#include <cstdint>

namespace {

// One-pole smoothing of the pitch ratio, per sample at the design's rate.
constexpr double ratioFollow = 0.0003;
constexpr double ratioKeep = 0.9997;

// The pitch ratio at each of n samples at the design's own rate: each
// column's ratio followed through the one-pole smoothing, the ratio held at
// the last column's own from its first sample.
std::vector<float> designRatioTrack(int n, std::span<const float> pitchRatio)
{
    std::vector<float> ratios(static_cast<size_t>(n), 0.0f);
    const int columns = static_cast<int>(pitchRatio.size());
    const int segment = n / columns;
    const int tailStart = segment * columns;
    float ratio = 0.0f;
    float previous = pitchRatio[0];
    for (int i = 0; i < columns; ++i) {
        const bool last = i == columns - 1;
        const Line target = last ? Line{} : lineThrough(segment * i, pitchRatio[i], segment * (i + 1), pitchRatio[i + 1]);
        for (int j = 0; j < segment; ++j) {
            const int k = segment * i + j;
            ratio = last ? pitchRatio[i] : toFloat(target.at(k) * ratioFollow + static_cast<double>(previous) * ratioKeep);
            ratios[static_cast<size_t>(k)] = ratio;
            previous = ratio;
        }
    }
    for (int k = tailStart; k < n; ++k)  // the ratio stays where the last segment left it
        ratios[static_cast<size_t>(k)] = ratio;
    return ratios;
}

// The design's ratio track read at sample k of `rate`: at its instant, on
// the straight line between the design-rate samples around it.
float ratioAt(const std::vector<float>& ratios, int k, int rate)
{
    const double position = static_cast<double>(k) * RunningTime::clockRate / rate;
    const auto before = static_cast<size_t>(position);
    const double between = position - static_cast<double>(before);
    if (before + 1 >= ratios.size())
        return ratios.empty() ? 0.0f : ratios.back();
    if (between == 0.0)
        return ratios[before];
    return toFloat(ratios[before] + between * (static_cast<double>(ratios[before + 1]) - ratios[before]));
}

}  // namespace

std::vector<double> sineScaleTrack(int n, int rate, std::span<const float> pitchRatio)
{
    const auto designCount = static_cast<int>((static_cast<std::int64_t>(n) * RunningTime::clockRate + rate / 2) / rate);
    const std::vector<float> ratios = designRatioTrack(std::max(designCount, 1), pitchRatio);
    const RunningTime time(n, rate);
    std::vector<double> scale(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
        scale[static_cast<size_t>(k)] = static_cast<double>(ratioAt(ratios, k, rate)) * time.angleAt(k);
    return scale;
}

