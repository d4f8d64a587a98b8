#pragma once

// The pitch of a pure tone in a stretch of sound, from its upward zero
// crossings, each placed between its two samples by a straight line: the
// whole cycles between the first and the last crossing over the time
// between them. Accurate to a small fraction of a cent for a sine of many
// samples per cycle over a few cycles.

#include <cmath>
#include <cstddef>
#include <vector>

namespace pitch {

// Hz of the tone in samples [begin, end) at `rate`; 0 with fewer than two crossings.
inline double frequencyOf(const std::vector<float>& sound, std::size_t begin, std::size_t end, int rate)
{
    double first = -1.0, last = -1.0;
    int cycles = 0;
    for (std::size_t k = begin + 1; k < end && k < sound.size(); ++k) {
        if (!(sound[k - 1] < 0.0f && sound[k] >= 0.0f))
            continue;
        const double at = static_cast<double>(k - 1) + sound[k - 1] / (static_cast<double>(sound[k - 1]) - sound[k]);
        if (first < 0.0)
            first = at;
        else
            ++cycles;
        last = at;
    }
    return cycles > 0 ? cycles * static_cast<double>(rate) / (last - first) : 0.0;
}

inline double cents(double hz, double reference)
{
    return 1200.0 * std::log2(hz / reference);
}

}  // namespace pitch
