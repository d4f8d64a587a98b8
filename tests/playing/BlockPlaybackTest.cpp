// Play and Loop through a JACK server that runs at another rate than the
// design's 22,050 Hz (scripts/with-jack.sh runs these at 22,050, 44,100 and
// 48,000 Hz): the block is heard at its own pitch and level, whole, and a
// loop goes round without a gap, converted to the server's rate where the
// server will not take the block's.

#include "JackRecorder.h"
#include "LoopPlayer.h"
#include "Playback.h"
#include "SoundMeasures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

constexpr int blockRate = 22050;
constexpr double toneLevel = 0.5;

// A sine at half of full scale, `count` samples at 22,050 Hz.
std::vector<std::int16_t> toneBlock(double hz, int count)
{
    std::vector<std::int16_t> block(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k)
        block[static_cast<std::size_t>(k)] =
            static_cast<std::int16_t>(std::lround(toneLevel * 32767.0 * std::sin(2.0 * M_PI * hz * k / blockRate)));
    return block;
}

// How far samples [from, from + count) of a take stray from the best sine
// at `hz` there, relative to that sine: a gap, a click or a jump in phase
// shows at once.
double strayFromSine(const std::vector<float>& take, int rate, double hz, std::size_t from, std::size_t count)
{
    double ss = 0.0, cc = 0.0, sc = 0.0, xs = 0.0, xc = 0.0;
    for (std::size_t k = from; k < from + count; ++k) {
        const double phase = 2.0 * M_PI * hz * static_cast<double>(k) / rate;
        const double s = std::sin(phase), c = std::cos(phase);
        ss += s * s, cc += c * c, sc += s * c, xs += take[k] * s, xc += take[k] * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (xs * cc - xc * sc) / det, b = (xc * ss - xs * sc) / det;
    double misfit = 0.0, tone = 0.0;
    for (std::size_t k = from; k < from + count; ++k) {
        const double phase = 2.0 * M_PI * hz * static_cast<double>(k) / rate;
        const double fitted = a * std::sin(phase) + b * std::cos(phase);
        misfit += (take[k] - fitted) * (take[k] - fitted);
        tone += fitted * fitted;
    }
    return std::sqrt(misfit / tone);
}

std::size_t firstSound(const std::vector<float>& take)
{
    std::size_t k = 0;
    while (k < take.size() && std::fabs(take[k]) < 0.01f)
        ++k;
    return k;
}

class BlockPlayback : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(recorder.connected());
        ASSERT_TRUE(recorder.connect("system:monitor_1", recorder.inputName()));
        rate = recorder.rate();
    }

    JackRecorder recorder{"tonalis1 test block recorder"};
    int rate = 0;
};

}  // namespace

TEST_F(BlockPlayback, PlayIsHeardWholeAtItsPitchAndLevel)
{
    constexpr double toneHz = 441.0;
    const std::vector<std::int16_t> block = toneBlock(toneHz, blockRate);
    recorder.start(static_cast<std::size_t>(rate) * 2);
    bool played = false;
    std::thread playing([&] { played = playPcm16(block.data(), static_cast<int>(block.size()), blockRate); });
    playing.join();
    ASSERT_TRUE(recorder.finish());
    EXPECT_TRUE(played);
    const std::vector<float>& take = recorder.take();
    const std::size_t onset = firstSound(take);
    ASSERT_LT(onset + static_cast<std::size_t>(rate), take.size()) << "the second was heard whole";
    const int from = static_cast<int>(onset) + rate / 10, to = static_cast<int>(onset) + rate * 9 / 10;
    EXPECT_NEAR(cents(crossingRate(take, rate, from, to), toneHz), 0.0, 1.0);
    EXPECT_NEAR(decibels(rmsLevel(take, static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)) /
                         (toneLevel / std::sqrt(2.0))), 0.0, 0.1);
    EXPECT_GT(rmsLevel(take, onset + static_cast<std::size_t>(rate) * 99 / 100, static_cast<std::size_t>(rate / 100)), 0.3)
        << "its last hundredth of a second too";
}

// Half a second of 440 Hz is 220 whole cycles: round and round, one
// unbroken sine, seams and all.
TEST_F(BlockPlayback, LoopGoesRoundWithoutAGap)
{
    constexpr double toneHz = 440.0;
    LoopPlayer loop;
    ASSERT_TRUE(loop.start(toneBlock(toneHz, blockRate / 2), blockRate));
    recorder.waitFrames(static_cast<std::size_t>(rate / 2));
    recorder.start(static_cast<std::size_t>(rate) * 5 / 2);
    ASSERT_TRUE(recorder.finish());
    loop.stop();
    ASSERT_FALSE(recorder.hadLateCycle()) << "a late cycle would leave a gap of its own";
    const std::vector<float>& take = recorder.take();
    const std::size_t hundredth = static_cast<std::size_t>(rate / 100);
    for (std::size_t k = 0; k + hundredth <= take.size(); k += hundredth)
        ASSERT_LT(strayFromSine(take, rate, toneHz, k, hundredth), 0.001) << "at frame " << k;
    EXPECT_NEAR(decibels(rmsLevel(take, 0, take.size()) / (toneLevel / std::sqrt(2.0))), 0.0, 0.1);
}
