#pragma once

// A block of 16-bit mono samples brought to another rate, for a device that
// will not play the block's own (a JACK server runs at its own rate, 48,000
// Hz say, and the design's second is 22,050 Hz). Converted by libsoxr at its
// very-high quality, rounded to 16 bits and held within full scale. Where the
// device takes the block's rate, the block plays as it is, sample for sample.

#include <cstdint>
#include <span>
#include <vector>

// `looped`: the block plays round and round, so its end leads into its
// start; the conversion sees it so and the seam stays as smooth as the rest.
std::vector<std::int16_t> convertBlock(std::span<const std::int16_t> block, int fromRate, int toRate,
                                       bool looped = false);
