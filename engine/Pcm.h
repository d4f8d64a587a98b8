#pragma once

// Turning samples into the integers of a sound device or a sound file.

#include <cstdint>

// The full scale of 24-bit samples: a sample of 1.0 becomes this.
constexpr std::int32_t pcm24Peak = 8388607;

// x truncated toward zero and held within lowest..highest; NaN gives 0. A
// mix may dip below -1.0 (only its positive peak is limited), and wrapping
// such a sample round would turn it into a full-scale click of the other sign.
std::int32_t truncateAndSaturate(double x, std::int32_t lowest, std::int32_t highest);
