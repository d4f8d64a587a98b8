// The panels' arithmetic: strokes, rows and levels, the waveform's columns,
// the scales and the piano strip's keys, without any window.
#include "PanelMath.h"
#include "PanelScales.h"
#include "PianoLayout.h"
#include "SoundMeasures.h"
#include "Wave1.h"
#include "WaveformColumns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

TEST(PanelMath, RowsAndLevelsMapBothWays)
{
    EXPECT_EQ(rowToLevel(0, 104), 1.0f);
    EXPECT_EQ(rowToLevel(104, 104), 0.0f);
    EXPECT_EQ(rowToLevel(52, 104), 0.5f);
    EXPECT_EQ(rowToLevel(1, 3), static_cast<float>(1.0 - 1.0 / 3.0));
    EXPECT_EQ(levelToRow(0.5f, 104), 52);
    EXPECT_EQ(levelToRow(0.5f, 101), 50);  // 50.5 truncated
    EXPECT_EQ(levelToRow(1.0f, 102), 0);
    EXPECT_EQ(levelToRow(0.0f, 102), 102);
}

TEST(PanelMath, StrokePointsAreHeldAtTheEdgesInclusively)
{
    EXPECT_EQ(clampStroke(700, 588), 588);
    EXPECT_EQ(clampStroke(588, 588), 588);
    EXPECT_EQ(clampStroke(-3, 588), 0);
    EXPECT_EQ(clampStroke(17, 588), 17);
}

TEST(PanelMath, SpanLineIsAnchoredAtTheNewPointInSinglePrecision)
{
    const SpanLine line = spanLine(0, 0, 3, 1);
    EXPECT_EQ(line.slope, static_cast<float>(1.0 / 3.0));
    EXPECT_EQ(line.intercept, static_cast<float>(1.0 - 3.0 * static_cast<double>(line.slope)));
    // The row takes the double value, the level the value rounded to float first.
    const double value = 2.0 * static_cast<double>(line.slope) + static_cast<double>(line.intercept);
    EXPECT_EQ(spanRow(line, 2), static_cast<int>(value));
    EXPECT_EQ(spanLevel(line, 2, 7), static_cast<float>(1.0 - static_cast<double>(static_cast<float>(value)) / 7.0));
}

TEST(PanelMath, FillSpanWritesTheHalfOpenRangeInEitherDirection)
{
    std::vector<float> levels(30, -1.0f);
    std::vector<int> rows(30, -1);
    fillSpan(10, 0, 20, 100, 100, levels, rows);
    EXPECT_EQ(levels[9], -1.0f);
    EXPECT_EQ(levels[10], 1.0f);
    EXPECT_EQ(rows[10], 0);
    EXPECT_EQ(rows[15], 50);
    EXPECT_EQ(rows[19], 90);
    EXPECT_EQ(rows[20], -1) << "the right end of a span is never written";

    std::vector<int> back(30, -1);
    fillSpan(20, 100, 10, 0, 100, {}, back);
    EXPECT_EQ(back[10], 0);
    EXPECT_EQ(back[19], 90);
    EXPECT_EQ(back[20], -1);
}

TEST(PanelMath, AStrokesEndWritesTheLastColumnOnlyAfterAMoveToTheRight)
{
    struct Case {
        int x0, y0, x1, y1;
        int written;  // -1: nothing
    };
    const Case cases[] = {
        {10, 0, 20, 100, 20},  // to the right: the span left column 20 out
        {20, 100, 10, 0, -1},  // to the left: the span wrote column 10 itself
        {15, 0, 15, 90, -1},   // straight down: no line
        {25, 0, 30, 0, -1},    // clamped to the width: column 30 does not exist
    };
    for (const Case& c : cases) {
        std::vector<float> levels(30, -1.0f);
        std::vector<int> rows(30, -1);
        fillSpan(c.x0, c.y0, c.x1, c.y1, 100, levels, rows);
        const std::vector<float> spanLevels = levels;
        fillSpanEnd(c.x0, c.y0, c.x1, c.y1, 100, levels, rows);
        for (int column = 0; column < 30; ++column) {
            if (column == c.written) {
                const SpanLine line = spanLine(c.x0, c.y0, c.x1, c.y1);
                EXPECT_EQ(levels[column], spanLevel(line, column, 100)) << "the span's own arithmetic";
                EXPECT_EQ(rows[column], spanRow(line, column));
            } else {
                EXPECT_EQ(levels[column], spanLevels[column]) << c.x0 << "->" << c.x1 << " column " << column;
            }
        }
    }
}

TEST(PanelMath, FillSpanWritesNothingForAVerticalMoveOrOutsideTheCurve)
{
    std::vector<float> levels(5, -1.0f);
    fillSpan(2, 0, 2, 9, 10, levels, {});
    EXPECT_EQ(levels, std::vector<float>(5, -1.0f));
    // Clamped to the width, a stroke reaches one past the last column.
    fillSpan(3, 0, 5, 0, 10, levels, {});
    EXPECT_EQ(levels[3], 1.0f);
    EXPECT_EQ(levels[4], 1.0f);
    fillSpan(-4, 10, 1, 10, 10, levels, {});
    EXPECT_EQ(levels[0], 0.0f);
}

TEST(PanelMath, ColumnsBecomeFrequencies)
{
    EXPECT_EQ(columnToFrequency(51, 588), static_cast<float>(255000.0f / 588.0));
    EXPECT_NEAR(columnToFrequency(51, 588), 433.67, 0.005);
    EXPECT_EQ(columnToFrequency(0, 588), 0.0f);
    EXPECT_EQ(columnToFrequency(588, 588), 5000.0f);
}

TEST(PanelMath, SamplesSpreadOverTheWaveformPanel)
{
    EXPECT_EQ(sampleToColumn(0, 588, 22050), 0);
    EXPECT_EQ(sampleToColumn(22049, 588, 22050), 587);
    EXPECT_EQ(sampleToColumn(38, 588, 22050), 1);  // 588/22050 * 38 = 1.0133
    EXPECT_EQ(sampleToRow(1.0f, 101), 0);
    EXPECT_EQ(sampleToRow(-1.0f, 101), 101);
    EXPECT_EQ(sampleToRow(0.0f, 101), 50);
    EXPECT_EQ(sampleToRow(2.0f, 100), -50) << "beyond full scale lands outside the panel";
}

TEST(PanelMath, APressWritesTheDistanceFromTheCentreLine)
{
    EXPECT_EQ(pressToTimeGain(50, 100), 0.0f);
    EXPECT_EQ(pressToTimeGain(0, 100), 0.5f);
    EXPECT_EQ(pressToTimeGain(100, 100), 0.5f);
    EXPECT_EQ(pressToTimeGain(25, 100), 0.25f);
    EXPECT_EQ(pressToTimeGain(50, 101), static_cast<float>(0.5 / 101.0)) << "the halving is real, not integer";
}

TEST(PanelMath, PitchRowsBecomeRatiosAroundAThirdOfASemitone)
{
    EXPECT_EQ(rowToRatio(0, 100), static_cast<float>(std::pow(2.0, 0.0285)));
    EXPECT_NEAR(rowToRatio(0, 100), 1.01995, 1e-5);
    EXPECT_NEAR(rowToRatio(100, 100), 0.97908, 1e-5);
    EXPECT_NEAR(rowToRatio(50, 100), 0.999307, 1e-6) << "the centre of an even height is not exactly 1";
    EXPECT_EQ(rowToRatio(50, 101), static_cast<float>(std::pow(2.0, 0.0285 - 50 * 0.059 / 101)));
}

TEST(WaveformColumns, EachColumnRunsFromItsHighestToItsLowestSampleAndJoinsTheOneBefore)
{
    // Eight samples over four columns of a panel 100 rows high: rows 0 (1.0), 50 (0.0), 100 (-1.0).
    const float samples[] = {1.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.5f, 0.5f};
    const std::vector<WaveformColumn> runs = waveformColumns(samples, 8, 4, 100);
    ASSERT_EQ(runs.size(), 4u);
    const WaveformColumn expected[] = {
        {0, 50},    // its own two samples
        {50, 50},   // flat, and the column before ended on the centre row too
        {50, 100},  // from the centre before down to the trough
        {25, 50},   // from 0.0 before up to 0.5
    };
    for (size_t x = 0; x < 4; ++x) {
        EXPECT_EQ(runs[x].top, expected[x].top) << x;
        EXPECT_EQ(runs[x].bottom, expected[x].bottom) << x;
    }
    EXPECT_TRUE(waveformColumns(samples, 0, 4, 100).empty());
    EXPECT_TRUE(waveformColumns(nullptr, 8, 4, 100).empty());
}

TEST(WaveformColumns, ASoundOfFewerSamplesThanColumnsStillDrawsEveryColumnBetweenThem)
{
    const float samples[] = {1.0f, -1.0f};
    const std::vector<WaveformColumn> runs = waveformColumns(samples, 2, 6, 100);
    ASSERT_EQ(runs.size(), 4u) << "up to the last sample's column, 3";
    EXPECT_EQ(runs[0].top, 0);
    EXPECT_EQ(runs[0].bottom, 0);
    for (size_t x = 1; x < 4; ++x) {
        EXPECT_EQ(runs[x].top, 0) << x;
        EXPECT_EQ(runs[x].bottom, 100) << x;
    }
}

namespace {
// The row or column among [0, limit] whose value lies nearest `target`.
template <typename Value>
int nearestTo(double target, int limit, Value value)
{
    int best = 0;
    for (int i = 1; i <= limit; ++i)
        if (std::fabs(value(i) - target) < std::fabs(value(best) - target))
            best = i;
    return best;
}

}  // namespace

// The marks stand where the status bar's readout names their values.
TEST(PanelScales, EveryMarkStandsWhereTheReadoutNamesItsValue)
{
    const int columns = 588, samples = 22050, rate = 22050;
    const double kHz[] = {0, 1000, 2000, 3000, 4000, 5000};
    const std::vector<AxisTick> frequencies = frequencyTicks(columns);
    ASSERT_EQ(frequencies.size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        // The column whose stretch of the axis holds the frequency.
        EXPECT_LE(columnToFrequency(frequencies[i].at, columns), kHz[i]) << frequencies[i].label;
        EXPECT_GT(columnToFrequency(frequencies[i].at + 1, columns), kHz[i]) << frequencies[i].label;
    }
    EXPECT_EQ(frequencies.back().at, 588);
    EXPECT_EQ(frequencies.back().label, "5 kHz");

    const double quarters[] = {0, 0.25, 0.5, 0.75, 1.0};
    const std::vector<AxisTick> wave = waveformTimeTicks(columns);
    const std::vector<AxisTick> pitch = pitchTimeTicks(columns, samples, rate);
    ASSERT_EQ(wave.size(), 5u);
    ASSERT_EQ(pitch.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        // The readouts' own arithmetic (Readout.cpp): linear for the waveform,
        // whole segments of samples / columns for the pitch curve.
        EXPECT_EQ(wave[i].at, nearestTo(quarters[i], 700, [&](int x) { return 1.0 * x * samples / columns / rate; }));
        EXPECT_EQ(pitch[i].at, nearestTo(quarters[i], 700, [&](int x) { return 1.0 * x * (samples / columns) / rate; }));
    }
    EXPECT_EQ(wave.back().at, 588);
    EXPECT_EQ(pitch.back().at, 596) << "the pitch curve's columns end 13 ms before the second does";

    auto check = [](const std::vector<AxisTick>& ticks, const std::vector<double>& values, int height, auto valueOfRow) {
        ASSERT_EQ(ticks.size(), values.size());
        for (size_t i = 0; i < ticks.size(); ++i)
            EXPECT_EQ(ticks[i].at, nearestTo(values[i], height, valueOfRow)) << ticks[i].label;
    };
    check(levelTicks(102), {20, 0, -20}, 102, [](int y) { return decibels(Wave1::levelToGain(rowToLevel(y, 102))); });
    check(envelopeTicks(101), {0, -6, -20}, 101, [](int y) { return decibels(1.0 - y / 101.0); });
    check(centsTicks(100), {25, 0, -25}, 100, [](int y) { return 1200.0 * std::log2(rowToRatio(y, 100)); });
    EXPECT_EQ(levelTicks(102)[2].label, "\u221220 dB");
    EXPECT_EQ(centsTicks(100)[0].label, "+25 ct");
}

TEST(PianoLayout, KeysTileTheStripAndBlackKeysLieOverTheGaps)
{
    const PianoLayout piano{36, 5, 588, 56};
    EXPECT_EQ(piano.lastNote(), 95);
    int right = 0;
    for (int note = 36; note <= 95; ++note) {
        const PianoKey key = piano.key(note);
        EXPECT_EQ(key.black, isBlackKey(note)) << note;
        if (key.black) {
            EXPECT_LT(key.left, right) << "over the white key to its left, note " << note;
            EXPECT_EQ(key.bottom, 56 * 2 / 3);
            EXPECT_EQ(piano.noteAt((key.left + key.right) / 2, 5), note);
        } else {
            EXPECT_EQ(key.left, right) << "white keys side by side, note " << note;
            right = key.right;
            EXPECT_EQ(piano.noteAt(key.left + 1, 55), note) << "below the black keys";
        }
    }
    EXPECT_EQ(right, 588);
    EXPECT_EQ(piano.noteAt(-1, 10), -1);
    EXPECT_EQ(piano.noteAt(588, 10), -1);
    EXPECT_EQ(piano.noteAt(10, 56), -1);
}

// The strip's view follows the computer keys' two octaves: it stays while
// they show, else starts at the C below them, kept within MIDI's notes.
TEST(PianoLayout, TheViewMovesByOctavesOnlyToShowTheKeysRange)
{
    struct Case {
        int first, low, high, shown;
    };
    const Case cases[] = {
        {36, 48, 71, 36},    // C3-B4 on C2-B6: stays
        {36, 72, 95, 36},    // C5-B6: its top is B6
        {36, 84, 107, 60},   // C6-B7: as high as the view goes, C4-B8
        {60, 72, 95, 60},    // back down, still in view: stays
        {60, 24, 47, 24},    // C1-B2: from C1
        {36, 0, 23, 0},      // C-1-B0
        {36, 108, 127, 60},  // C8-G9: the top of MIDI lies above B8
        {36, 61, 61, 36},    // one key
    };
    for (const Case& c : cases)
        EXPECT_EQ(firstNoteShowing(c.first, 5, c.low, c.high), c.shown) << c.low << "-" << c.high << " on " << c.first;
}

TEST(WaveformColumns, ThePathCoversEachRunAndStepsAlongARowBothRunsHold)
{
    // Each run reaches a row of the one before, as waveformColumns makes them.
    const std::vector<WaveformColumn> runs = {{10, 20}, {18, 30}, {5, 19}};
    const std::vector<WaveformPoint> path = waveformPath(runs);
    ASSERT_FALSE(path.empty());
    for (size_t i = 1; i < path.size(); ++i) {
        const WaveformPoint from = path[i - 1], to = path[i];
        if (from.x == to.x)
            continue;  // along a column: within its run, checked below
        EXPECT_EQ(to.x, from.x + 1);
        EXPECT_EQ(from.y, to.y) << "a step between columns is level";
        for (const WaveformPoint point : {from, to}) {
            const WaveformColumn& run = runs[static_cast<size_t>(point.x)];
            EXPECT_GE(point.y, run.top);
            EXPECT_LE(point.y, run.bottom);
        }
    }
    for (size_t x = 0; x < runs.size(); ++x) {
        int top = 1000, bottom = -1;
        for (const WaveformPoint point : path)
            if (point.x == static_cast<int>(x)) {
                top = std::min(top, point.y);
                bottom = std::max(bottom, point.y);
            }
        EXPECT_EQ(top, runs[x].top);
        EXPECT_EQ(bottom, runs[x].bottom + 1) << "one past the bottom, which a line leaves out";
    }
}
