// Strokes on the four panels through synthesised mouse events: what each
// press, drag and release writes, and what it rebuilds and repaints.
#include "GuiHarness.h"

#include "CommandIds.h"
#include "Env.h"
#include "FD.h"
#include "PanelMath.h"
#include "Pitch.h"
#include "SoundModel.h"
#include "TD.h"
#include "Tonalis1View.h"

#include <gtest/gtest.h>

#include <wx/uiaction.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

// Declared first, so it runs while no series has been built yet.
TEST(BeforeCreate, AStrokeUpdatesItsCurveAndTheFormRepaints)
{
    CTonalis1View* view = formView();
    ASSERT_EQ(formWindow, static_cast<wxWindow*>(view->formWindow())) << "the form takes refreshes from the start";
    const int wavePaints = view->wavePanel->paintCount();
    stroke(view->envPanel, {{40, 0}, {50, 0}});
    EXPECT_EQ(envAmp[45], 1.0f);
    EXPECT_TRUE(waitUntil([&] { return view->wavePanel->paintCount() > wavePaints; }));
}

TEST(BeforeCreate, ARightClickAddsAPartialToAListWithoutFundamental)
{
    CTonalis1View* view = formView();
    partials.clear();
    rightClick(view->spectrumPanel, 0, 51);
    ASSERT_EQ(partials.count(), 1);
    EXPECT_EQ(partials.head->freq, 0.0f);
    EXPECT_TRUE(partials.isHarmonic(0.0f)) << "0 Hz counts as a multiple and is drawn red";
}

// Each test starts from the 220 Hz series, every curve at its reset value.
class PanelStroke : public testing::Test {
protected:
    void SetUp() override
    {
        dialogs().clear();
        createSound("220");
        ASSERT_EQ(partials.count(), 22);
        view = formView();
        width = view->envPanel->curveWidth();
        ASSERT_EQ(width, 588);
    }

    CTonalis1View* view = nullptr;
    int width = 0;
};

TEST_F(PanelStroke, EveryPanelIs588ColumnsWideWithTheTemplatesHeights)
{
    const std::pair<CurvePanel*, int> panels[] = {
        {view->wavePanel, 101}, {view->spectrumPanel, 102}, {view->envPanel, 104}, {view->pitchPanel, 100}};
    for (const auto& [panel, height] : panels) {
        EXPECT_EQ(panel->curveWidth(), 588);
        EXPECT_EQ(panel->curveHeight(), height);
    }
    EXPECT_EQ(specCount, 588);
    EXPECT_EQ(envCount, 588);
    EXPECT_EQ(pitchCount, 588);
    EXPECT_EQ(timeCount, 588);
    EXPECT_EQ(specY.size(), 588u);
}

TEST_F(PanelStroke, ADragOffTheRightEdgeIsClampedAndTheLastColumnWritten)
{
    stroke(view->envPanel, {{580, 52}, {700, 0}});
    // The span runs from (580, 52) to the clamped (588, 0).
    const SpanLine line = spanLine(580, 52, 588, 0);
    EXPECT_EQ(envAmp[587], spanLevel(line, 587, 104));
    EXPECT_GT(envAmp[587], 0.9f);
    EXPECT_EQ(envAmp.size(), 588u) << "column 588 does not exist and is never written";
}

TEST_F(PanelStroke, DragsAboveAndBelowThePanelAreHeldAtTheTopAndBottomRows)
{
    stroke(view->envPanel, {{100, 52}, {200, -40}, {300, 500}});
    EXPECT_EQ(envAmp[199], spanLevel(spanLine(100, 52, 200, 0), 199, 104));
    EXPECT_EQ(envAmp[200], spanLevel(spanLine(200, 0, 300, 104), 200, 104)) << "held at the top edge";
    EXPECT_NEAR(envAmp[200], 1.0f, 1e-5);
    EXPECT_EQ(envAmp[299], spanLevel(spanLine(200, 0, 300, 104), 299, 104));
    EXPECT_NEAR(envAmp[299], 0.01f, 1e-4) << "headed for the bottom edge";

    stroke(view->pitchPanel, {{10, 50}, {20, 900}, {30, 900}});
    EXPECT_EQ(pitchY[25], 100) << "below the bottom edge: row height";
    EXPECT_EQ(pitchRatio[25], rowToRatio(100, 100));
    EXPECT_NEAR(pitchRatio[25], 0.97908, 1e-5);
}

TEST_F(PanelStroke, AStrokeWritesEveryColumnFromItsFirstPointToItsLastInEveryPanel)
{
    // Each panel's curve as a row or a level, read back at one column.
    struct Panel {
        CurvePanel* panel;
        std::function<double(int)> read;
    };
    const Panel panels[] = {
        {view->pitchPanel, [](int c) { return pitchY[c]; }},
        {view->spectrumPanel, [](int c) { return specY[c]; }},
        {view->envPanel, [](int c) { return envAmp[c]; }},
        {view->wavePanel, [](int c) { return timeEnv[c]; }},
    };
    struct Case {
        int from, to;
    };
    const Case cases[] = {{10, 20}, {20, 10}, {570, 587}};
    for (const Panel& p : panels) {
        for (const Case& c : cases) {
            resetCurves(102, 100);
            const double untouched = p.read(300);
            stroke(p.panel, {{c.from, 10}, {c.to, 10}});
            for (int column = std::min(c.from, c.to) - 1; column <= std::min(std::max(c.from, c.to) + 1, 587); ++column) {
                const bool written = column >= std::min(c.from, c.to) && column <= std::max(c.from, c.to);
                EXPECT_EQ(p.read(column) != untouched, written)
                    << p.panel->GetName() << " " << c.from << "->" << c.to << " column " << column;
            }
        }
    }
}

TEST_F(PanelStroke, AFadeDrawnToTheLastPixelStaysFadedToTheEnd)
{
    // Across the whole waveform panel, from the top edge down to the row of
    // gain 0.014; the release comes over the panel's last column.
    press(view->wavePanel, 0, 0);
    for (int x = 50; x < 587; x += 50)
        drag(view->wavePanel, x, x * 100 / 587);
    drag(view->wavePanel, 587, 100);
    release(view->wavePanel, 587, 100);
    const std::vector<std::int16_t> sent = outWave.toPcm16(32767);
    int loudestEnd = 0;
    for (size_t k = sent.size() * 980 / 1000; k < sent.size(); ++k)
        loudestEnd = std::max(loudestEnd, std::abs(static_cast<int>(sent[k])));
    int loudestStart = 0;
    for (size_t k = 0; k < sent.size() / 50; ++k)
        loudestStart = std::max(loudestStart, std::abs(static_cast<int>(sent[k])));
    EXPECT_LT(loudestEnd, loudestStart / 50) << "the last 20 ms of what Play sends";
}

TEST_F(PanelStroke, AVerticalMoveWritesNoColumnButMovesTheStrokesRow)
{
    press(view->pitchPanel, 50, 30);
    drag(view->pitchPanel, 50, 80);
    EXPECT_EQ(pitchY[50], 30) << "only the press wrote column 50";
    EXPECT_EQ(pitchY[49], 50);
    EXPECT_EQ(pitchY[51], 50);
    drag(view->pitchPanel, 60, 80);
    release(view->pitchPanel, 60, 80);
    for (int column = 50; column < 60; ++column)
        EXPECT_EQ(pitchY[column], 80) << "the span starts from the moved row, column " << column;
}

TEST_F(PanelStroke, MovesWithoutTheButtonOrWithoutThePressChangeNothing)
{
    drag(view->envPanel, 100, 0);  // the button is down but no press reached this panel
    drag(view->envPanel, 200, 0);
    EXPECT_EQ(envAmp[150], 0.5f);

    press(view->envPanel, 100, 52);
    sendMouse(view->envPanel, wxEVT_MOTION, 200, 0, false);  // button up
    EXPECT_EQ(envAmp[150], 0.5f);
    release(view->envPanel, 200, 0);
    EXPECT_FALSE(view->envPanel->HasCapture());
}

TEST_F(PanelStroke, AReleaseWithoutPressStillRecomputesAndRefreshes)
{
    ASSERT_EQ(pitchRatio[0], 1.0f);
    const int spectrumPaints = view->spectrumPanel->paintCount();
    release(view->pitchPanel, 5, 5);
    for (int column : {0, 300, 587})
        EXPECT_NEAR(pitchRatio[column], 0.999307, 1e-6) << "the untouched centre row converts too";
    EXPECT_TRUE(waitUntil([&] { return view->spectrumPanel->paintCount() > spectrumPaints; }))
        << "the posted release makes the form repaint every panel";
}

TEST_F(PanelStroke, ASpectrumStrokeSetsEveryPartialsLevelAtRelease)
{
    // Along the top edge over the left half: partials there go to level 1,
    // the others take the curve's reset value 0.5.
    stroke(view->spectrumPanel, {{0, 0}, {294, 0}});
    for (const Harmonic* p = partials.head; p != nullptr; p = p->next) {
        const int column = frequencyToColumn(p->freq, 588);
        EXPECT_EQ(p->amp, column < 294 ? 1.0f : 0.5f) << p->freq;
    }
    EXPECT_EQ(specY[100], 0);
    EXPECT_EQ(specY[400], 51) << "specY keeps the reset row of the spectrum panel";
}

TEST_F(PanelStroke, APressAloneWritesItsColumnAndTheReleaseAppliesTheCurve)
{
    const int column = frequencyToColumn(440.0f, 588);
    ASSERT_EQ(column, 51);
    stroke(view->spectrumPanel, {{column, 102}});
    EXPECT_EQ(specAmp[column], 0.0f);
    EXPECT_EQ(specY[column], 102);
    for (const Harmonic* p = partials.head; p != nullptr; p = p->next) {
        if (p->freq == 440.0f) {
            EXPECT_EQ(p->amp, 0.0f);
        }
    }
}

TEST_F(PanelStroke, RightClicksInsertAPartialOnceAndRecordTheLevel)
{
    const float freq = columnToFrequency(51, 588);
    const int curveColumn = frequencyToColumn(freq, 588);
    EXPECT_TRUE(curveColumn == 51 || curveColumn == 50);

    rightClick(view->spectrumPanel, 51, 51);
    ASSERT_EQ(partials.count(), 23);
    EXPECT_EQ(specAmp[curveColumn], rowToLevel(51, 102));
    EXPECT_FALSE(partials.isHarmonic(freq)) << "433.67 Hz is drawn green";

    rightClick(view->spectrumPanel, 51, 0);
    EXPECT_EQ(partials.count(), 23) << "the same column gives exactly the same frequency";
    EXPECT_EQ(specAmp[curveColumn], 1.0f) << "yet the curve takes the new level";
    for (const Harmonic* p = partials.head; p != nullptr; p = p->next) {
        if (p->freq == freq) {
            EXPECT_EQ(p->amp, rowToLevel(51, 102)) << "the partial keeps its first level until a release";
        }
    }

    // A right double click is not a right click.
    sendMouse(view->spectrumPanel, wxEVT_RIGHT_DCLICK, 300, 10, false);
    EXPECT_EQ(partials.count(), 23);
}

TEST_F(PanelStroke, AWaveformPressOnTheCentreRowSilencesItsSegment)
{
    const int segment = outWave.getCount() / timeCount;
    press(view->wavePanel, 100, 50);
    EXPECT_EQ(timeEnv[100], pressToTimeGain(50, 101));
    release(view->wavePanel, 100, 50);
    press(view->wavePanel, 200, 50);
    // A drag writes 1 - y / h where a press writes the distance from the centre.
    drag(view->wavePanel, 210, 0);
    release(view->wavePanel, 210, 0);
    EXPECT_EQ(timeEnv[205], spanLevel(spanLine(200, 50, 210, 0), 205, 101));

    resetCurves(102, 100);
    press(view->wavePanel, 100, 50);  // row 50 of 101: a gain of 0.5/101
    timeEnv[100] = 0.0f;
    release(view->wavePanel, 100, 50);
    bool silent = true;
    for (int k = segment * 100; k < segment * 101; ++k)
        silent = silent && outWave.data[k] == 0.0f;
    EXPECT_TRUE(silent);
    EXPECT_NE(outWave.data[segment * 99], 0.0f);
}

// The manual's words on the waveform panel's edges, measured on what Play
// sends: a stroke along a row, between 0.1 s and 0.9 s, against the sound
// as Create made it.
TEST_F(PanelStroke, TheWaveformPanelsEdgesGiveFullLevelMinus40dBAndSilenceBelow)
{
    auto loudest = [](const std::vector<std::int16_t>& sent) {
        int peak = 0;
        for (size_t k = sent.size() / 10; k < sent.size() * 9 / 10; ++k)
            peak = std::max(peak, std::abs(static_cast<int>(sent[k])));
        return peak;
    };
    const double created = loudest(outWave.toPcm16(32767));
    struct Case {
        int row;
        double decibels;  // -1000: silence
    };
    const Case cases[] = {{0, 0.0}, {100, -40.1}, {300, -1000}};  // 300: below the panel, held at row 101
    for (const Case& c : cases) {
        // A press lands inside the panel; the drag then leaves it.
        stroke(view->wavePanel, {{0, std::min(c.row, 100)}, {0, c.row}, {587, c.row}});
        const int peak = loudest(outWave.toPcm16(32767));
        if (c.decibels < -999) {
            EXPECT_EQ(peak, 0) << "row " << c.row;
        } else {
            EXPECT_NEAR(20.0 * std::log10(peak / created), c.decibels, 0.2) << "row " << c.row;
        }
    }
}

TEST_F(PanelStroke, AQuickSecondPressIsStillAPress)
{
    // GTK reports a second press at the same spot as a double click.
    stroke(view->envPanel, {{30, 0}});
    envAmp[30] = 0.25f;
    sendMouse(view->envPanel, wxEVT_LEFT_DCLICK, 30, 0, true);
    release(view->envPanel, 30, 0);
    EXPECT_EQ(envAmp[30], 1.0f);
}

TEST_F(PanelStroke, ThePitchPressNeverStoresANegativeRow)
{
    stroke(view->pitchPanel, {{70, -12}});
    EXPECT_EQ(pitchY[70], 12);
}

// Real input through the X server: a few drags as a person makes them.
class RealMouse : public PanelStroke {
protected:
    // The pointer leaves the panels, so their readouts leave the status bar.
    void TearDown() override
    {
        wxUIActionSimulator().MouseMove(1, 1);
        waitUntil([] { return false; }, 100);
    }

    void dragAcross(CurvePanel* panel, wxPoint from, wxPoint to)
    {
        wxUIActionSimulator mouse;
        mouse.MouseMove(panel->ClientToScreen(from));
        pumpEvents();
        mouse.MouseDown();
        pumpEvents();
        for (int step = 1; step <= 8; ++step) {
            mouse.MouseMove(panel->ClientToScreen(from + (to - from) * step / 8));
            pumpEvents();
        }
        mouse.MouseUp();
        waitUntil([&] { return !panel->HasCapture(); }, 2000);
        pumpEvents();
    }
};

TEST_F(RealMouse, DragsDrawTheEnvelopeAndThePitchCurve)
{
    dragAcross(view->envPanel, wxPoint(100, 10), wxPoint(300, 10));
    EXPECT_TRUE(waitUntil([] { return envAmp[200] == rowToLevel(10, 104); }));
    EXPECT_EQ(envAmp[400], 0.5f);

    dragAcross(view->pitchPanel, wxPoint(300, 90), wxPoint(500, 90));
    EXPECT_TRUE(waitUntil([] { return pitchY[400] == 90 && pitchRatio[400] == rowToRatio(90, 100); }));
}

TEST_F(RealMouse, ASecondQuickClickAtTheSameSpotIsAPress)
{
    wxUIActionSimulator mouse;
    mouse.MouseMove(view->wavePanel->ClientToScreen(wxPoint(300, 25)));
    pumpEvents();
    mouse.MouseClick();
    waitUntil([] { return timeEnv[300] != 1.0f; });
    timeEnv[300] = 0.9f;
    mouse.MouseClick();
    EXPECT_TRUE(waitUntil([] { return timeEnv[300] == pressToTimeGain(25, 101); }));
}
