/*
 * Holds the arithmetic of the sample buffer and the sample clock to fixed values, mostly exact
 * ones, so that a change in rounding shows as a failure. The buffer tests build their own buffers,
 * mostly through one helper that sets every sample to the same value, then apply an operation and
 * compare the samples or the integers it returns. No buffer passes from one test to another, so
 * their order does not matter.
 */
#include "SoundModelFixture.h"

#include "SampleClock.h"
#include "Wave1.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

Wave1 filled(int count, int rate, float value)
{
    Wave1 wave(count, rate);
    std::fill_n(wave.data.get(), count, value);
    return wave;
}

}  // namespace

TEST(Wave1, StartsSilentAndClearKeepsCountAndRate)
{
    Wave1 wave = filled(22050, 22050, 0.0f);
    Wave1 fresh(22050, 22050);
    EXPECT_TRUE(std::all_of(fresh.data.get(), fresh.data.get() + 22050, [](float v) { return v == 0.0f; }));
    // Gives clear something to remove; the buffer held only zeros until here.
    std::fill_n(wave.data.get(), 22050, 0.3f);
    wave.clear();
    EXPECT_EQ(wave.getCount(), 22050);
    EXPECT_EQ(wave.rate, 22050);
    EXPECT_EQ(*std::max_element(wave.data.get(), wave.data.get() + 22050), 0.0f);
}

// A mismatch in either count or rate leaves the sum at 0.25. The values are binary fractions, so
// 0.25 + 0.5 compares exactly with 0.75.
TEST(Wave1, AddSumsOnlyBuffersOfTheSameCountAndRate)
{
    Wave1 sum = filled(100, 22050, 0.25f);
    sum.add(filled(99, 22050, 0.5f));
    sum.add(filled(100, 44100, 0.5f));
    EXPECT_EQ(sum.data[0], 0.25f);
    sum.add(filled(100, 22050, 0.5f));
    EXPECT_EQ(sum.data[0], 0.75f);
    EXPECT_EQ(sum.data[99], 0.75f);
}

TEST(Wave1, CopyFromTakesCountAndSamplesButKeepsItsRate)
{
    Wave1 source = filled(100, 8000, 0.125f);
    // A last sample unlike the rest shows a copy that stops short.
    source.data[99] = -1.0f;
    Wave1 target(22050, 22050);
    EXPECT_EQ(&target.copyFrom(source), &target);
    EXPECT_EQ(target.count, 100);
    EXPECT_EQ(target.rate, 22050);
    EXPECT_EQ(target.data[0], 0.125f);
    EXPECT_EQ(target.data[99], -1.0f);
    EXPECT_EQ(&target.copyFrom(target), &target) << "a copy onto itself keeps the samples";
    EXPECT_EQ(target.data[99], -1.0f);
}

// The gain at step k is from + (to - from) * k / length, so the end value is not reached: 0.5 to
// 1.0 over 4 samples ends at 0.875.
TEST(Wave1, ApplyRampStepsTheGainAndStaysInsideBothBuffers)
{
    Wave1 ones = filled(4, 22050, 1.0f);
    Wave1 out(4, 22050);
    out.applyRamp(0.5f, 1.0f, 4, 0, ones);
    EXPECT_EQ(std::vector<float>(out.data.get(), out.data.get() + 4), (std::vector<float>{0.5f, 0.625f, 0.75f, 0.875f}));
    out.applyRamp(0.0f, 1.0f, 8, 2, ones);  // runs past both ends: only samples 2 and 3
    EXPECT_EQ(out.data[1], 0.625f);
    EXPECT_EQ(out.data[2], 0.0f);
    EXPECT_EQ(out.data[3], 0.125f);
}

// The slope -1/10 becomes -0.10000000149 as a float. Five steps of it, taken in double, give
// 0.4999999925, and ten steps end just below 0 instead of on it.
TEST(Wave1, LerpRoundsTheSlopeToSinglePrecisionFirst)
{
    EXPECT_EQ(Wave1::lerp(0, 1.0f, 10, 0.0f, 0), 1.0);
    EXPECT_EQ(Wave1::lerp(0, 1.0f, 10, 0.0f, 5), 0.4999999925494194);
    EXPECT_EQ(static_cast<float>(Wave1::lerp(0, 1.0f, 10, 0.0f, 5)), 0.5f);
    EXPECT_NEAR(Wave1::lerp(0, 1.0f, 10, 0.0f, 10), -1.49e-8, 1e-10);
    EXPECT_EQ(Wave1::lerp(3, 0.7f, 3, 9.0f, 3), 0.699999988079071) << "equal ends give the flat line, not NaN";
}

// Above zero the gain is 20 * 10^(3 * (level - 1)): level 0.5 gives 20 * 10^-1.5 = 0.632. The
// curve itself would reach 0.02 at level 0, so silence is a case of its own.
TEST(Wave1, LevelToGainSpans60dBWithExactSilenceAtZero)
{
    EXPECT_EQ(Wave1::levelToGain(0.0f), 0.0);
    EXPECT_EQ(Wave1::levelToGain(1.0f), 20.0);
    EXPECT_EQ(static_cast<float>(Wave1::levelToGain(0.5f)), 0.6324555278f);
    EXPECT_NEAR(Wave1::levelToGain(1e-6f), 0.0200001, 1e-7);
}

// The rounding error of each addition stays in the sum, so half a second reads 0.500023. Computing
// k / rate instead would fail here.
TEST(SampleClock, RunsInSinglePrecisionByRepeatedAddition)
{
    SampleClock clock(22050);
    for (int k = 0; k < 11025; ++k)
        clock.tick();
    EXPECT_EQ(clock.time(), 0.500022828578949f);
    for (int k = 0; k < 11025; ++k)
        clock.tick();
    EXPECT_EQ(clock.time(), 1.0001071691513062f);
}

TEST(Wave1, Pcm16TruncatesTheExactProductAndSaturates)
{
    struct Case {
        int peak;
        float sample;
        std::int16_t pcm;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // 32767 * -1.0000305 is about -32767.99997, which truncates to -32767; a single-precision
    // product would round to -32768 first.
    const Case cases[] = {
        {32767, 1.0f, 32767},    {32767, -1.0f, -32767}, {32767, 0.5f, 16383},     {32767, -0.5f, -16383},
        {32767, 0.0f, 0},        {40000, 1.0f, 32767},   {-40000, 1.0f, 32767},    {-32768, 0.5f, -16384},
        {-100, 1.0f, -100},      {32767, 1.0000001f, 32767}, {32767, 0.99999994f, 32766},
        {32767, 0.9999f, 32763}, {32767, -1.0000305f, -32767},
        // A mix dipping below -1.0 (only its positive peak is limited) once
        // wrapped round to a full-scale click of the other sign.
        {32767, -1.0001f, -32768}, {32767, -2.0f, -32768}, {32767, 2.0f, 32767},  {32767, 3e38f, 32767},
        {32767, -3e38f, -32768},   {32767, -inf, -32768},  {32767, inf, 32767},   {-32768, -1.0f, 32767},
        {32767, std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) {
        Wave1 wave = filled(1, 22050, c.sample);
        EXPECT_EQ(wave.toPcm16(c.peak)[0], c.pcm) << "peak " << c.peak << ", sample " << c.sample;
    }
    // A peak outside the 16-bit range becomes positive full scale whatever its sign, which is why
    // -40000 above gives 32767.
    EXPECT_EQ(Wave1::limitPeak(-32768), -32768);
    EXPECT_EQ(Wave1::limitPeak(-32769), 32767);
}

TEST(Wave1, Pcm24IsTheSameConversionAtItsOwnFullScale)
{
    struct Case {
        float sample;
        std::int32_t pcm;
    };
    // 3e-7 * 8388607 is about 2.52 and truncates towards zero to 2, or to -2 for the negative
    // sample.
    const Case cases[] = {
        {1.0f, 8388607},    {-1.0f, -8388607},   {0.5f, 4194303},  {-0.5f, -4194303}, {0.0f, 0},
        {3e-7f, 2},         {-3e-7f, -2},        {1.5f, 8388607},  {-1.0001f, -8388608},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(filled(1, 22050, c.sample).toPcm24()[0], c.pcm) << "sample " << c.sample;
}

TEST(Wave1, InRangeSamplesKeepTheExactTruncatedProductBitForBit)
{
    // Every sample a mix can hold between -1 and 1 at a step of 2^-16, plus
    // the floats next to the ends: the 16-bit output of today, unchanged.
    std::vector<float> samples;
    // Each step of 1/65536 is exact in a float, so the inputs carry no rounding of their own.
    for (int i = -65536; i <= 65536; ++i)
        samples.push_back(static_cast<float>(i) / 65536.0f);
    samples.push_back(std::nextafter(1.0f, 0.0f));
    samples.push_back(std::nextafter(-1.0f, 0.0f));
    Wave1 wave(static_cast<int>(samples.size()), 22050);
    std::copy(samples.begin(), samples.end(), wave.data.get());
    const std::vector<std::int16_t> pcm16 = wave.toPcm16(32767);
    const std::vector<std::int32_t> pcm24 = wave.toPcm24();
    for (size_t i = 0; i < samples.size(); ++i) {
        ASSERT_EQ(pcm16[i], static_cast<std::int16_t>(std::trunc(32767.0 * samples[i]))) << samples[i];
        ASSERT_EQ(pcm24[i], static_cast<std::int32_t>(std::trunc(8388607.0 * samples[i]))) << samples[i];
    }
}
