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
    std::vector<float> samples;
    const std::size_t wrap = looped ? wrapSamples : 0;
    samples.reserve(block.size() + 2 * wrap);
    for (std::size_t k = 0; k < block.size() + 2 * wrap; ++k) {
        // Before the block, its end; after it, its start (round and round
        // for a block shorter than the wrap).
        const std::size_t at = (k + block.size() - wrap % block.size()) % block.size();
        samples.push_back(block[looped ? at : k]);
    }
    const std::vector<float> converted = resampleSound(samples, fromRate, toRate);
    const double ratio = static_cast<double>(toRate) / fromRate;
    const auto skip = static_cast<std::size_t>(std::lround(static_cast<double>(wrap) * ratio));
    const auto length = static_cast<std::size_t>(std::lround(static_cast<double>(block.size()) * ratio));
    std::vector<std::int16_t> pcm;
    pcm.reserve(length);
    for (std::size_t k = skip; k < skip + length && k < converted.size(); ++k)
        pcm.push_back(toPcm16(converted[k]));
    return pcm;
}
