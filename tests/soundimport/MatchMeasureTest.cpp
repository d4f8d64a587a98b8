// SC and LSD5K as the figures of Import Sound take them: a 1024-point Hann
// STFT, hop 256, centred frames; the render scaled by its best gain first.

#include "DesignRate.h"
#include "MatchMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

// Steady sines {hz, amplitude}, faded in and out over 0.1 s, so that no
// frame hears a click spread over every bin.
std::vector<float> sines(std::initializer_list<std::pair<double, double>> partials)
{
    constexpr int fade = designRate / 10;
    std::vector<float> samples(designSampleCount);
    for (int k = 0; k < designSampleCount; ++k) {
        double sum = 0.0;
        for (const auto& [hz, amplitude] : partials)
            sum += amplitude * std::sin(2.0 * std::numbers::pi * hz * k / designRate);
        const int edge = std::min(k, designSampleCount - 1 - k);
        const double gain = edge < fade ? 0.5 - 0.5 * std::cos(std::numbers::pi * edge / fade) : 1.0;
        samples[static_cast<size_t>(k)] = static_cast<float>(sum * gain);
    }
    return samples;
}

}  // namespace

TEST(Match, TheSameSoundAtAnyLevelMatchesWholly)
{
    const std::vector<float> sound = sines({{440.0, 0.5}, {1320.0, 0.2}});
    std::vector<float> louder = sound;
    for (float& s : louder)
        s *= 3.0f;
    const SoundMatch match = measureMatch(sound, louder);
    EXPECT_NEAR(match.spectralConvergence, 0.0, 1e-6);
    EXPECT_NEAR(match.logSpectralDistance, 0.0, 1e-3);
    EXPECT_NEAR(match.gain, 1.0 / 3.0, 1e-6);
    EXPECT_EQ(match.percent(), 100);
}

TEST(Match, ScIsTheShareOfTheMagnitudesMissedAfterTheBestGain)
{
    // A render with an extra partial at half the sound's level, far from it:
    // the best gain is 1 / 1.25, which leaves 0.2 of the sound's magnitudes
    // unmatched and 0.8 of the extra's, itself half of the sound's.
    const SoundMatch match = measureMatch(sines({{440.0, 1.0}}), sines({{440.0, 1.0}, {3000.0, 0.5}}));
    EXPECT_NEAR(match.gain, 0.8, 0.002);
    EXPECT_NEAR(match.spectralConvergence, std::sqrt(0.2 * 0.2 + 0.4 * 0.4), 0.003);
    EXPECT_EQ(match.percent(), 55);
    EXPECT_NEAR(measureMatch(sines({{440.0, 1.0}}), std::vector<float>(designSampleCount, 0.0f)).spectralConvergence,
                1.0, 1e-9);
}

TEST(Match, Lsd5kHearsOnlyTheBinsBelow5kHz)
{
    // Weak partials above, so that the best gain stays near 1.
    const std::vector<float> sound = sines({{440.0, 0.5}, {7000.0, 0.02}});
    const SoundMatch elsewhereAbove = measureMatch(sound, sines({{440.0, 0.5}, {9000.0, 0.02}}));
    EXPECT_LT(elsewhereAbove.logSpectralDistance, 0.05);
    EXPECT_GT(elsewhereAbove.spectralConvergence, 0.05);
    // Below, a partial the render lacks costs its bins' distance down to the
    // floor, 80 dB below the loudest bin.
    const SoundMatch missingBelow = measureMatch(sines({{440.0, 0.5}, {2000.0, 0.5}}), sines({{440.0, 0.5}}));
    EXPECT_GT(missingBelow.logSpectralDistance, 5.0);
}
