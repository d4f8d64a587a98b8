/*
 * Checks the renderer sample by sample, mostly with exact equality, against closed formulas or the
 * plain reference rendering. The curves, the partial list, mixWave and outWave are shared state,
 * so a test first creates the curves it needs, then fills the list, and only then renders. Buffers
 * are often filled with a non-zero value beforehand, to prove that a render really overwrites or
 * clears them. Many sample positions follow from 22050 samples over 588 columns: 37 per column,
 * 21756 in whole columns and a tail of 294.
 */
#include "SoundModelFixture.h"

#include "ReferenceRender.h"
#include "SampleClock.h"

#include <algorithm>
#include <cmath>
#include <random>

using RenderTest = SoundModelTest;

namespace {

float highest(const Wave1& wave)
{
    return *std::max_element(wave.data.get(), wave.data.get() + wave.count);
}

bool allFinite(const Wave1& wave)
{
    return std::all_of(wave.data.get(), wave.data.get() + wave.count, [](float v) { return std::isfinite(v); });
}

// Fills the columns that already exist, so the curves must have been created first; an empty curve
// would stay empty.
void drawRandomCurves(std::mt19937& random)
{
    std::uniform_real_distribution<float> level(0.0f, 1.0f), ratio(0.97908f, 1.01995f);
    for (float& v : envAmp)
        v = level(random);
    for (float& v : pitchRatio)
        v = ratio(random);
    for (float& v : timeEnv)
        v = level(random);
}

}  // namespace

TEST_F(RenderTest, APartialOnResetCurvesIsASineAtTheGainOfItsLevelThenFades)
{
    createAllCurves(588);
    Wave1 wave(22050, 22050);
    renderPartial(wave, 440.0f, 0.5f);

    SampleClock clock(22050);
    // 588 * 37 = 21756 samples lie in whole columns and have a constant gain here. The 294 after
    // them are the fading tail.
    for (int k = 0; k < 21756; ++k, clock.tick()) {
        const float expected = static_cast<float>(std::sin(1.0 * clock.angle() * 440.0) * 0.6324555278f);
        ASSERT_EQ(wave.data[k], expected) << "sample " << k;
    }
    // The tail fades from the last gain toward 0 at one past the end.
    const float last = wave.data[22049];
    // The fade takes 295 steps from sample 21755 to 22050, so the last sample has at most 1/295 of
    // the gain, just under this bound.
    EXPECT_LT(std::fabs(last), 0.6324555278f / 294.0f);
}

TEST_F(RenderTest, MatchesThePlainSampleBySampleRenderingForEveryShapeOfCurve)
{
    // Segment lengths that leave a tail, divide evenly, are a single column,
    // or have fewer samples than columns.
    for (int width : {588, 441, 1, 30000}) {
        SCOPED_TRACE(width);
        createAllCurves(width);
        std::mt19937 random(width);
        drawRandomCurves(random);
        // The two draws in one call may run in either order, but both renderings read the same
        // list, so the comparison does not depend on it.
        for (int partial = 0; partial < 5; ++partial)
            partials.append(std::uniform_real_distribution<float>(0.0f, 1.0f)(random),
                            std::uniform_real_distribution<float>(0.0f, 5000.0f)(random));
        partials.append(0.8f, 9000.0f);  // beyond the axis: the last column's end level

        for (int threads : {1, 2, 3}) {
            renderThreadCount = threads;
            Wave1 reference(22050, 22050), rendered(22050, 22050);
            referenceRenderAll(reference, partials);
            renderAll(rendered, partials);
            ASSERT_TRUE(std::equal(rendered.data.get(), rendered.data.get() + 22050, reference.data.get()))
                << threads << " threads";
        }
        partials.clear();
    }
}

TEST_F(RenderTest, TheRatioJumpsToTheLastColumnAndHoldsThroughTheTail)
{
    createAllCurves(588);
    std::fill(pitchRatio.begin(), pitchRatio.end(), 1.0f);
    // Smoothing takes only 0.0003 of the target per sample, so the ramp in column 586 moves the
    // ratio by about 0.0001. The rest of the step to 1.01995 comes at once, on the first sample of
    // column 587.
    pitchRatio[587] = 1.01995f;
    Wave1 wave(22050, 22050), reference(22050, 22050);
    renderPartial(wave, 1000.0f, 1.0f);
    referenceRenderPartial(reference, 1000.0f, 1.0f);
    EXPECT_TRUE(std::equal(wave.data.get(), wave.data.get() + 22050, reference.data.get()));
}

TEST_F(RenderTest, FewerSamplesThanColumnsGiveSilence)
{
    // 100 / 588 leaves 0 samples per column, so the whole buffer is tail and fades from a last
    // gain that was never raised above 0.
    createAllCurves(588);
    Wave1 wave(100, 22050);
    std::fill_n(wave.data.get(), 100, 0.5f);
    renderPartial(wave, 440.0f, 1.0f);
    EXPECT_EQ(highest(wave), 0.0f);
    EXPECT_EQ(*std::min_element(wave.data.get(), wave.data.get() + 100), 0.0f);
}

TEST_F(RenderTest, MissingCurvesLeaveTheBufferSilentOrUnchanged)
{
    Wave1 wave(22050, 22050);
    std::fill_n(wave.data.get(), 22050, 0.5f);
    renderPartial(wave, 440.0f, 0.5f);
    EXPECT_EQ(highest(wave), 0.0f) << "no pitch or envelope curve yet: silence";

    std::fill_n(wave.data.get(), 22050, 0.5f);
    applyTimeEnvelope(outWave, wave);
    EXPECT_EQ(highest(outWave), 0.0f) << "no time curve yet: the buffer is left as it was";
}

TEST_F(RenderTest, NormaliseScalesByTheLevelsAndLimitsOnlyThePositivePeak)
{
    createAllCurves(588);
    partials.append(0.5f, 440.0f);
    Wave1 single(22050, 22050), reference(22050, 22050);
    renderAll(single, partials);
    renderPartial(reference, 440.0f, 0.5f);
    EXPECT_TRUE(std::equal(single.data.get(), single.data.get() + 22050, reference.data.get()))
        << "one partial at 0.5: sum and max 0.5, below the 0.9 limit";

    partials.append(1.0f, 0.0f);  // sum 1.5 and max 1: the mix is divided by 1.5
    Wave1 wave(3, 22050);
    // normalise takes its levels from the partial list, not from the buffer, so a value set by
    // hand is enough: 0.75 / 1.5 = 0.5, which is below the limit.
    wave.data[0] = 0.75f;
    normalise(wave);
    EXPECT_EQ(wave.data[0], 0.5f);

    partials.clear();
    partials.append(1.0f, 0.0f);  // sum and max 1: only the limit acts
    struct Case {
        float peak;
        float lowest;
        float expectedPeak;
        float expectedLowest;
    };
    // A peak of 1.8 is scaled by 0.5 to reach 0.9, which takes -3 to -1.5. A peak of exactly 0.9
    // changes nothing, even beside a -5.
    for (Case c : {Case{1.8f, -3.0f, 0.9f, -1.5f}, Case{0.9f, -5.0f, 0.9f, -5.0f}}) {
        wave.data[0] = c.peak;
        wave.data[1] = c.lowest;
        normalise(wave);
        EXPECT_EQ(wave.data[0], c.expectedPeak) << c.peak;
        EXPECT_EQ(wave.data[1], c.expectedLowest) << c.peak;
    }
}

TEST_F(RenderTest, ASumOfLevelsOfZeroGivesExactSilence)
{
    createAllCurves(588);
    mixWave.data[5] = 0.7f;
    renderAll(mixWave, partials);  // empty list
    EXPECT_EQ(highest(mixWave), 0.0f);
    partials.append(0.0f, 440.0f);
    partials.append(0.0f, 880.0f);
    std::fill(envAmp.begin(), envAmp.end(), 1.0f);  // they would grow to gain 20
    regenerate();
    EXPECT_EQ(highest(mixWave), 0.0f);
    EXPECT_EQ(*std::min_element(mixWave.data.get(), mixWave.data.get() + 22050), 0.0f);
    EXPECT_EQ(highest(outWave), 0.0f);
}

TEST_F(RenderTest, AbsurdLevelsAndRatiosStillGiveFiniteSamples)
{
    createAllCurves(588);
    partials.append(500.0f, 440.0f);  // a gain of 10^1500 overflows
    partials.append(0.5f, 660.0f);
    partials.append(-3.0f, 100.0f);
    envAmp[100] = 1e30f;
    // Both values fit in a float, but their difference of 6e38 does not, so interpolating between
    // these columns in float would overflow.
    pitchRatio[10] = 3e38f;
    pitchRatio[11] = -3e38f;
    regenerate();
    EXPECT_TRUE(allFinite(mixWave));
    EXPECT_TRUE(allFinite(outWave));
    EXPECT_NEAR(highest(mixWave), 0.9, 1e-6) << "the loudest partial is brought back to the limit";
}

TEST_F(RenderTest, TimeEnvelopeHoldsEachColumnsGainThenFadesToZero)
{
    createAllCurves(588);  // 37 samples per column; the fade runs from 21755 to 22049
    Wave1 ones(22050, 22050);
    std::fill_n(ones.data.get(), 22050, 1.0f);
    timeEnv[2] = 0.0f;
    timeEnv[3] = 0.25f;
    applyTimeEnvelope(outWave, ones);
    // Column 2 covers samples 74 to 110, as 2 * 37 = 74, so the checks sit on both sides of each
    // column edge.
    EXPECT_EQ(outWave.data[73], 1.0f);
    EXPECT_EQ(outWave.data[74], 0.0f);
    EXPECT_EQ(outWave.data[110], 0.0f);
    EXPECT_EQ(outWave.data[111], 0.25f);
    EXPECT_EQ(outWave.data[21755], 1.0f) << "the fade starts at the last segment sample itself";
    EXPECT_EQ(outWave.data[21756], static_cast<float>(Wave1::lerp(21755, 1.0f, 22049, 0.0f, 21756)));
    EXPECT_EQ(outWave.data[22049], 0.0f);

    timeEnv[587] = 0.0f;
    applyTimeEnvelope(outWave, ones);
    // 587 * 37 = 21719 is where the last column starts. The fade then begins from its gain of 0
    // and has nothing left to lower.
    EXPECT_EQ(outWave.data[21718], 1.0f);
    EXPECT_EQ(*std::max_element(outWave.data.get() + 21719, outWave.data.get() + 22050), 0.0f)
        << "a silent last column silences everything after its first sample";
}

TEST_F(RenderTest, TimeEnvelopeWithMoreColumnsThanSamplesOnlyFades)
{
    createTimeCurve(200);
    Wave1 ones(100, 22050), out(100, 22050);
    std::fill_n(ones.data.get(), 100, 1.0f);
    applyTimeEnvelope(out, ones);
    // With no whole column the fade starts one sample before the buffer, at -1, so sample 0
    // already has 0.99 of its value.
    EXPECT_EQ(out.data[0], static_cast<float>(Wave1::lerp(-1, 1.0f, 99, 0.0f, 0)));
    EXPECT_EQ(out.data[99], 0.0f);
}

TEST_F(RenderTest, CreateLeavesOutWaveEqualToTheMixAndRegenerateAppliesTheEnvelope)
{
    createAllCurves(588);
    makeHarmonics(220.0f, nullptr);
    renderAll(mixWave, partials);
    outWave.copyFrom(mixWave);
    EXPECT_TRUE(std::equal(outWave.data.get(), outWave.data.get() + 22050, mixWave.data.get()));
    // The partials' own tail ends one past the buffer, so the mix is not yet 0 here. The time
    // envelope ends on the last sample, which is how the two are told apart below.
    EXPECT_NE(mixWave.data[22049], 0.0f);

    const std::vector<float> mixed = samples(mixWave);
    regenerate();
    EXPECT_EQ(samples(mixWave), mixed) << "regenerate clears first, so the result does not pile up";
    EXPECT_EQ(outWave.data[22049], 0.0f);
    EXPECT_EQ(outWave.data[100], mixWave.data[100]);
}
