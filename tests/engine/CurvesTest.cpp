/*
 * Checks how the global curves are created, filled and reset, and how a frequency is mapped to a
 * curve column. The curve tests call the create and reset functions and then read the shared
 * vectors and counts directly, while the column test passes plain values and touches no curve.
 */
#include "SoundModelFixture.h"

#include "SoundModel.h"

#include <algorithm>

using CurvesTest = SoundModelTest;

TEST_F(CurvesTest, ResetBeforeAnyCurveExistsChangesNothing)
{
    resetCurves(102, 100);
    EXPECT_EQ(specCount + envCount + pitchCount + timeCount, 0);
    EXPECT_TRUE(specAmp.empty() && specY.empty() && envAmp.empty() && pitchY.empty() && pitchRatio.empty() &&
                timeEnv.empty());
}

TEST_F(CurvesTest, CreationFillsInitialValuesWithTruncatedHalfHeights)
{
    createSpectrumCurve(300);
    // createSpectrumCurve is given no height, so the 52 expected in specY can come only from the
    // 105 passed here.
    createEnvelopeCurves(300, 105);  // odd: (105 - 1) / 2
    createPitchCurves(300, 101);
    createTimeCurve(300);
    EXPECT_EQ(specY.size(), 300u) << "specY follows the spectrum panel's width";
    EXPECT_TRUE(std::all_of(specY.begin(), specY.end(), [](int row) { return row == 52; }));
    EXPECT_TRUE(std::all_of(pitchY.begin(), pitchY.end(), [](int row) { return row == 50; }));
    EXPECT_TRUE(std::all_of(specAmp.begin(), specAmp.end(), [](float v) { return v == 0.5f; }));
    EXPECT_TRUE(std::all_of(envAmp.begin(), envAmp.end(), [](float v) { return v == 0.5f; }));
    EXPECT_TRUE(std::all_of(pitchRatio.begin(), pitchRatio.end(), [](float v) { return v == 1.0f; }));
    EXPECT_TRUE(std::all_of(timeEnv.begin(), timeEnv.end(), [](float v) { return v == 1.0f; }));
}

TEST_F(CurvesTest, ResetWritesResetValuesWithTheSpectrumPanelsHeightAndAnExactRatioOfOne)
{
    createAllCurves(588);  // specY starts at the envelope panel's half height, 52
    specAmp[3] = envAmp[4] = timeEnv[5] = 0.1f;
    pitchRatio[6] = 1.01f;
    pitchY[6] = specY[7] = 0;
    // Reset takes the spectrum and pitch heights: 102 gives row 51 and 100 gives row 50, so the
    // whole of specY leaves 52.
    resetCurves(102, 100);
    EXPECT_EQ(specY[0], 51);
    EXPECT_EQ(specY[7], 51);
    EXPECT_EQ(pitchY[6], 50);
    EXPECT_EQ(specAmp[3], 0.5f);
    EXPECT_EQ(envAmp[4], 0.5f);
    EXPECT_EQ(timeEnv[5], 1.0f);
    EXPECT_EQ(pitchRatio[6], 1.0f);
    EXPECT_EQ(specCount, 588);
}

TEST(FrequencyToColumn, MapsZeroTo5000HzOntoTheColumnsWithTruncation)
{
    struct Case {
        float f;
        int n;
        int column;
    };
    // 440 Hz gives 440 * 588 / 5000 = 51.7, cut to 51. Truncation goes towards zero, so -5 Hz
    // (-0.59) gives 0 and -10 Hz (-1.18) gives -1. The result isn't limited to the curve: 5000 Hz
    // gives 588, one past the last column.
    for (Case c : {Case{0.0f, 588, 0}, Case{0.0f, 1, 0}, Case{4999.0f, 588, 587}, Case{2500.0f, 588, 294},
                   Case{440.0f, 588, 51}, Case{5000.0f, 588, 588}, Case{-5.0f, 588, 0}, Case{-10.0f, 588, -1},
                   Case{3e38f, 588, 2147483647}})
        EXPECT_EQ(frequencyToColumn(c.f, c.n), c.column) << c.f << " Hz on " << c.n;
}
