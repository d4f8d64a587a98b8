#pragma once

// Measures that tests take of a sound, on its samples as they are.

#include "Wave1.h"

#include <algorithm>
#include <cmath>
#include <span>

inline std::span<const float> samplesOf(const Wave1& wave)
{
    return {wave.data.get(), static_cast<std::size_t>(wave.count)};
}

// The largest magnitude of samples [begin, end).
inline float peakLevel(const Wave1& wave, int begin, int end)
{
    float largest = 0.0f;
    for (int k = begin; k < end; ++k)
        largest = std::max(largest, std::fabs(wave.data[k]));
    return largest;
}

// The root mean square of `count` samples from `from` on (those that exist).
inline double rmsLevel(std::span<const float> samples, std::size_t from, std::size_t count)
{
    const std::size_t end = std::min(samples.size(), from + count);
    if (end <= from)
        return 0.0;
    double sum = 0.0;
    for (std::size_t k = from; k < end; ++k)
        sum += static_cast<double>(samples[k]) * samples[k];
    return std::sqrt(sum / static_cast<double>(end - from));
}

// A ratio of two levels in decibels.
inline double decibels(double ratio)
{
    return 20.0 * std::log10(ratio);
}

// Upward zero crossings per second over samples [begin, end) at `rate`,
// each crossing placed between its two samples by a straight line.
inline double crossingRate(std::span<const float> samples, int rate, int begin, int end)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (int k = begin + 1; k < end; ++k)
        if (samples[k - 1] < 0.0f && samples[k] >= 0.0f) {
            const double at = k - 1 + samples[k - 1] / (static_cast<double>(samples[k - 1]) - samples[k]);
            if (first < 0.0)
                first = at;
            else
                ++crossings;
            last = at;
        }
    return crossings * static_cast<double>(rate) / (last - first);
}

// How far a frequency lies from a reference, in cents.
inline double cents(double hz, double reference)
{
    return 1200.0 * std::log2(hz / reference);
}
