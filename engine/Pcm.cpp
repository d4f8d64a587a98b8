// The integer conversions of Wave1, kept apart from the synthesis.

#include "Pcm.h"

#include "Wave1.h"


std::int32_t truncateAndSaturate(double x, std::int32_t lowest, std::int32_t highest)
{
    // Holding x within the ends before truncating gives what truncating
    // first and holding the result would (the ends are whole numbers), with
    // no branch, so that the conversion loops below run on vectors.
    const double held = x < lowest ? lowest : (x > highest ? highest : x);
    return held == held ? static_cast<std::int32_t>(held) : 0;  // NaN stays NaN above
}

int Wave1::limitPeak(int peak)
{
    return (peak > 32767 || peak < -32768) ? 32767 : peak;
}

std::vector<std::int16_t> Wave1::toPcm16(int peak) const
{
    const double scale = limitPeak(peak);
    std::vector<std::int16_t> block(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)  // the product is exact: 16 bits times 24
        block[i] = static_cast<std::int16_t>(truncateAndSaturate(scale * data[i], -32768, 32767));
    return block;
}

std::vector<std::int32_t> Wave1::toPcm24() const
{
    std::vector<std::int32_t> block(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)  // the product is exact: 23 bits times 24
        block[i] = truncateAndSaturate(static_cast<double>(pcm24Peak) * data[i], -pcm24Peak - 1, pcm24Peak);
    return block;
}
