#include "Resampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

TEST(Resampler, KeepsPitchLengthAndTimeAtEveryCommonRate)
{
    // A 1 kHz sine at 22050 Hz becomes the same sine at the new rate, in
    // step with the original: no delay, within the conversion's precision.
    std::vector<float> sine(22050);
    for (size_t k = 0; k < sine.size(); ++k)
        sine[k] = 0.5f * static_cast<float>(std::sin(2 * std::numbers::pi * 1000.0 * k / 22050.0));
    for (int rate : {22050, 44100, 48000, 88200, 96000}) {
        const std::vector<float> converted = resampleSound(sine, 22050, rate);
        ASSERT_EQ(converted.size(), static_cast<size_t>(rate)) << rate;
        double worst = 0.0;
        for (int k = rate / 10; k < rate * 9 / 10; ++k)  // away from the edges, where the sine starts and stops
            worst = std::max(worst, std::fabs(converted[k] - 0.5 * std::sin(2 * std::numbers::pi * 1000.0 * k / rate)));
        EXPECT_LT(worst, 1e-6) << rate;
    }
}
