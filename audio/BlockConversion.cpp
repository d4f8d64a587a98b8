#include "BlockConversion.h"

#include "Resampler.h"

#include <algorithm>
#include <cmath>

namespace {

// Samples of the block's other end put before and after it when it loops:
// more than the converter's filter reaches (a few milliseconds).
constexpr std::size_t wrapSamples = 4096;

std::int16_t toPcm16(float sample)
{
    return static_cast<std::int16_t>(std::clamp(std::lround(sample), -32768L, 32767L));
}

}  // namespace

std::vector<std::int16_t> convertBlock(std::span<const std::int16_t> block, int fromRate, int toRate, bool looped)
{
    if (fromRate == toRate || block.empty())
        return {block.begin(), block.end()};
    // A looped block is converted with its end before it and its start
    // after it (round and round for a block shorter than the wrap).
    const std::size_t n = block.size();
    const std::size_t wrap = looped ? wrapSamples : 0;
    std::vector<float> samples;
    samples.reserve(n + 2 * wrap);
    for (std::size_t k = 0; k < n + 2 * wrap; ++k)
        samples.push_back(block[(k + n - wrap % n) % n]);
    const std::vector<float> converted = resampleSound(samples, fromRate, toRate);
    const double ratio = static_cast<double>(toRate) / fromRate;
    const auto skip = static_cast<std::size_t>(std::lround(static_cast<double>(wrap) * ratio));
    const auto length = static_cast<std::size_t>(std::lround(static_cast<double>(n) * ratio));
    std::vector<std::int16_t> pcm;
    pcm.reserve(length);
    for (std::size_t k = skip; k < skip + length && k < converted.size(); ++k)
        pcm.push_back(toPcm16(converted[k]));
    return pcm;
}
