/*
 * Tabulates a SampleClock's drifting time once, so that later reads at any rate only interpolate
 * between neighbouring ticks.
 */
#include "SampleClock.h"

#include <cmath>

RunningTime::RunningTime(int count, int rate) : rate(rate)
{
    // One tick past the rounded-up end, because at reads ticks[tick + 1].
    const double last = std::ceil(static_cast<double>(std::max(count, 1)) * clockRate / rate) + 1;
    SampleClock clock(clockRate);
    ticks.reserve(static_cast<size_t>(last) + 1);
    for (int j = 0; j <= static_cast<int>(last); ++j) {
        ticks.push_back(clock.time());
        clock.tick();
    }
}

double RunningTime::at(int k) const
{
    const double position = static_cast<double>(k) * clockRate / rate;
    const auto tick = static_cast<size_t>(position);
    const double between = position - static_cast<double>(tick);
    if (between == 0.0)
        return ticks[tick];
    return ticks[tick] + between * (static_cast<double>(ticks[tick + 1]) - ticks[tick]);
}

double RunningTime::settledStep() const
{
    // Starting inside the settled range, one float addition shows the rounded growth a tick really
    // makes.
    const float before = 0.75f;
    const float after = toFloat(static_cast<double>(before) + toFloat(1.0 / clockRate));
    return (static_cast<double>(after) - before) * clockRate / rate;
}
