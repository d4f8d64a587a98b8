/*
 * Converts a whole sound in one soxr call, sized beforehand from the ratio of the rates; equal
 * rates skip the library and return an exact copy.
 */
#include "Resampler.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include <soxr.h>

std::vector<float> resampleSound(std::span<const float> samples, int fromRate, int toRate)
{
    if (fromRate == toRate)
        return {samples.begin(), samples.end()};
    const double ratio = static_cast<double>(toRate) / fromRate;
    std::vector<float> converted(static_cast<size_t>(std::lround(static_cast<double>(samples.size()) * ratio)));
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_VHQ, 0);
    size_t produced = 0;
    const soxr_error_t error = soxr_oneshot(fromRate, toRate, 1, samples.data(), samples.size(), nullptr,
                                            converted.data(), converted.size(), &produced, &io, &quality, nullptr);
    if (error != nullptr)
        throw std::runtime_error(std::string("the sound could not be converted: ") + error);
    // soxr reports how many samples it wrote; without this trim, a shorter result would end in the
    // zeros the vector was filled with.
    converted.resize(produced);
    return converted;
}
