// The form's finer points: keys, the dialogs' names, scrolling, the readouts
// in the status bar and the exact pixels the panels draw.
#include "GuiHarness.h"

#include "CommandIds.h"
#include "Env.h"
#include "FD.h"
#include "MainFrm.h"
#include "PanelMath.h"
#include "Patch.h"
#include "Pitch.h"
#include "SoundModel.h"
#include "TD.h"
#include "Tonalis1View.h"

#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/menu.h>
#include <wx/scrolwin.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/uiaction.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

// What a panel draws, into an image of its size.
wxImage picture(CurvePanel* panel)
{
    // The bitmap takes the panel's client size, so image coordinates equal panel coordinates and a
    // test can look up a pixel at the column and row it drew on.
    wxBitmap bitmap(panel->GetClientSize());
    {
        // The memory DC lives only in this inner scope: its end releases the bitmap, which must
        // not still be selected into a DC when it is converted.
        wxMemoryDC dc(bitmap);
        panel->drawPanel(dc);
    }
    return bitmap.ConvertToImage();
}

// A picture to compare a panel's with: the panel's empty frame, as its own
// paint starts, and in it what `drawInside` draws in the given rectangle.
wxImage referencePicture(CurvePanel* panel, const std::function<void(wxDC&, const wxRect&)>& drawInside)
{
    wxBitmap bitmap(panel->GetClientSize());
    {
        wxMemoryDC dc(bitmap);
        // Crisp drawing, the black pen and the white brush are set before the frame, since
        // whatever drawInside leaves alone has to match the panel's own frame pixel for pixel.
        drawCrisply(dc);
        dc.SetPen(*wxBLACK_PEN);
        dc.SetBrush(*wxWHITE_BRUSH);
        const wxRect rect = panel->paintedRect();
        dc.DrawRectangle(rect);
        drawInside(dc, rect);
    }
    return bitmap.ConvertToImage();
}

// Leaves alpha out; wxColour is opaque by default, so the result compares directly with the
// panels' colour constants. The point must lie inside the image.
wxColour pixel(const wxImage& image, int x, int y)
{
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

}  // namespace

// Run on its own, with a patch file named on the command line (see CMakeLists).
TEST(CommandLine, AFileNamedAtStartOpensWholeAsFileOpenOpensIt)
{
    if (startFile().empty())
        GTEST_SKIP() << "needs a patch file named on the command line";
    CTonalis1View* view = formView();
    std::ifstream in(startFile().fn_str().data(), std::ios::binary);
    // Read whole and in binary, because the check below compares the design's text with the file
    // byte by byte.
    const std::string file{std::istreambuf_iterator<char>(in), {}};
    const std::string atStart = formatPatch(capturePatch(view->pitch));
    EXPECT_EQ(atStart, file) << "every curve of the file, not only its partials";
    // Copied by value: File Open below renders into outWave again, and a mere pointer would
    // compare the new sound with itself.
    const std::vector<float> soundAtStart(outWave.data.get(), outWave.data.get() + outWave.count);
    EXPECT_NE(*std::max_element(soundAtStart.begin(), soundAtStart.end()), 0.0f);
    EXPECT_EQ(mainFrame()->GetTitle(), startFile() + " - Tonalis1");
    EXPECT_EQ(controlText(IDC_MESSAGE), "") << "no prompt to type a pitch over an open design";
    EXPECT_EQ(controlText(IDC_PARTIAL_COUNT), wxString::Format("%d", partials.count()));
    EXPECT_GT(partials.count(), 0);

    // The second opening goes through the menu, with the dialog answered from filePaths; equal
    // patch text and equal samples show that both ways load alike.
    dialogs().filePaths = {startFile()};
    runCommand(ID_FILE_OPEN);
    EXPECT_EQ(formatPatch(capturePatch(view->pitch)), atStart);
    EXPECT_TRUE(std::equal(soundAtStart.begin(), soundAtStart.end(), outWave.data.get()));

    // Strokes repaint the form although no Create came first.
    const int wavePaints = view->wavePanel->paintCount();
    // The repaint arrives through the event loop, so the count is noted before the stroke and
    // polled afterwards.
    stroke(view->pitchPanel, {{10, 10}});
    EXPECT_TRUE(waitUntil([&] { return view->wavePanel->paintCount() > wavePaints; }));
}

// GoogleTest builds a new fixture for each test, and the initialiser fetches the view before SetUp
// runs startAfresh. The window and the global sound model are shared by the tests, so each has to
// begin from that reset state.
class FormDetails : public testing::Test {
protected:
    void SetUp() override { startAfresh(); }
    CTonalis1View* view = formView();
};

TEST_F(FormDetails, EnterInThePitchBoxRunsCreate)
{
    auto* pitchBox = dynamic_cast<wxTextCtrl*>(formControl(IDC_PITCH));
    focusTheWindow();
    pitchBox->SetFocus();
    // ChangeValue sets the text without sending a text event, so the Return key alone can set off
    // Create.
    pitchBox->ChangeValue("440");
    pitchBox->SetInsertionPointEnd();
    wxUIActionSimulator keys;
    keys.Char(WXK_RETURN);
    // The series keeps the multiples below 5000 Hz: 11 times 440 is 4840, while 12 times 440 is
    // 5280.
    EXPECT_TRUE(waitUntil([] { return partials.count() == 11; }));
    EXPECT_EQ(controlText(IDC_PARTIAL_COUNT), "11");
}

TEST_F(FormDetails, EnterElsewhereOnTheFormLeavesTheDesignAlone)
{
    // A click on Create, then strokes on the panels (which never take the
    // focus): Enter must not build a new series over the drawing.
    createSound("2500");
    // The box now says 440 while the design is the single partial of 2500 Hz, so a Create that ran
    // by mistake would show as a count of 11 instead of 1.
    dynamic_cast<wxTextCtrl*>(formControl(IDC_PITCH))->ChangeValue("440");
    focusTheWindow();
    wxUIActionSimulator keys;
    for (int id : {static_cast<int>(IDC_CREATE), static_cast<int>(IDC_PLAY), static_cast<int>(IDC_PARTIAL_COUNT)}) {
        formControl(id)->SetFocus();
        // The simulated key goes to whichever window has the focus, so the test stops unless the
        // focus has really moved.
        ASSERT_TRUE(waitUntil([&] { return wxWindow::FindFocus() == formControl(id); }));
        for (int key : {static_cast<int>(WXK_RETURN), static_cast<int>(WXK_NUMPAD_ENTER)}) {
            keys.Char(key);
            // Nothing is meant to happen, so there is nothing to wait for. A condition that never
            // holds lets events run until the time limit, which gives a wrongly handled key the
            // chance to act.
            waitUntil([] { return false; }, 150);
            EXPECT_EQ(partials.count(), 1) << "Enter " << key << " with the focus on " << id;
        }
    }
}

TEST_F(FormDetails, UndoAndRedoAnswerTheirKeysAndShowOnTheToolbar)
{
    createSound("220");
    stroke(view->envPanel, {{100, 0}});
    ASSERT_EQ(envAmp[100], 1.0f);
    wxToolBar* tools = mainFrame()->GetToolBar();
    // Enabled states follow from update events, normally sent at idle time; asking for them here
    // makes the toolbar reflect the stroke before it is checked.
    mainFrame()->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_TRUE(tools->GetToolEnabled(ID_EDIT_UNDO));
    EXPECT_FALSE(tools->GetToolEnabled(ID_EDIT_REDO));

    focusTheWindow();
    formControl(IDC_CREATE)->SetFocus();
    wxUIActionSimulator keys;
    struct Case {
        int key;
        int modifiers;
        float expected;
    };
    // The cases form a chain, each starting from the state the last one left: undo takes column
    // 100 from 1.0 back to 0.5, redo sets 1.0 again, then the other two keys repeat the pair.
    const Case cases[] = {
        {'Z', wxMOD_CONTROL, 0.5f},
        {'Y', wxMOD_CONTROL, 1.0f},
        {WXK_BACK, wxMOD_ALT, 0.5f},
        {'Z', wxMOD_CONTROL | wxMOD_SHIFT, 1.0f},
    };
    for (const Case& c : cases) {
        keys.Char(c.key, c.modifiers);
        EXPECT_TRUE(waitUntil([&] { return envAmp[100] == c.expected; })) << c.key << " with " << c.modifiers;
    }
    mainFrame()->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    // The last key was a redo, so the stroke is in place again and can be undone.
    EXPECT_TRUE(tools->GetToolEnabled(ID_EDIT_UNDO));
}

TEST_F(FormDetails, TheFileDialogsHaveTheirNamesAndOpenTakesAnExistingNameAsTyped)
{
    createSound("2500");
    const std::filesystem::path bare = scratchFile("bare");
    dialogs().filePaths = {wxString(bare.string())};
    runCommand(ID_FILE_SAVE_AS);  // saved as bare.tnw
    // The rename gives a name without extension that exists on disk. The file holds one partial,
    // so the 22 partials of the 220 Hz design made next cannot be mistaken for it.
    std::filesystem::rename(bare.string() + ".tnw", bare);

    createSound("220");
    // Forgets the first Save As, so the titles compared below come only from the Open and Save
    // that follow.
    dialogs().clear();
    dialogs().filePaths = {wxString(bare.string())};
    runCommand(ID_FILE_OPEN);
    EXPECT_EQ(partials.count(), 1) << "a file without extension opens as named";
    dialogs().filePaths = {""};
    runCommand(ID_FILE_SAVE);
    EXPECT_EQ(dialogs().titles, (std::vector<wxString>{"Open", "Tonalis1", "Save As"})) << "between them, the question";
}

TEST_F(FormDetails, AWindowSmallerThanTheFormScrollsIt)
{
    wxScrolledWindow* form = view->formWindow();
    // Both sizes are noted before shrinking: the virtual size must not follow the window, and the
    // shared frame has to get its old size back at the end.
    const wxSize fitted = mainFrame()->GetClientSize();
    const wxSize whole = form->GetVirtualSize();
    mainFrame()->SetClientSize(400, 300);
    EXPECT_TRUE(waitUntil([&] { return form->GetClientSize().y < 300; }));
    EXPECT_EQ(form->GetVirtualSize(), whole);
    // The children of a scrolled window move with it, so a smaller y of the panel proves that the
    // form scrolled down.
    const wxPoint before = view->pitchPanel->GetPosition();
    form->Scroll(0, 30);
    pumpEvents();
    EXPECT_LT(view->pitchPanel->GetPosition().y, before.y) << "the lower panels come into view";
    form->Scroll(0, 0);
    mainFrame()->SetClientSize(fitted);
    waitUntil([&] { return mainFrame()->GetClientSize() == fitted; });
}

TEST_F(FormDetails, TheStatusBarReadsOutWhereTheMouseIsOverAPanel)
{
    // A position may lie just past the panel's last row: y 104 on the envelope panel, which is 104
    // high, is level 0 and reads as minus infinity.
    struct Case {
        CurvePanel* panel;
        int x, y;
        const char* shown;
    };
    // Columns spread over a width of 588: column 350 of the 5000 Hz axis is 350 * 5000 / 588 =
    // 2976.2 Hz, 9 cents above F#7 at 2959.96 Hz. On the waveform, column 294 is half a second,
    // and row 50 of 101 leaves a level of 51 / 101 = 0.505, or -5.9 dB.
    const Case cases[] = {
        {view->spectrumPanel, 350, 51, "2976.2 Hz  F#7 +9 ct   \u22124.0 dB"},
        {view->envPanel, 51, 0, "433.7 Hz  A4 \u221225 ct   +26.0 dB"},
        {view->envPanel, 0, 104, "0.0 Hz   \u2212\u221e dB"},
        {view->spectrumPanel, 0, 101, "0.0 Hz   \u221233.4 dB"},  // the lowest row inside: not silence
        {view->pitchPanel, 100, 0, "168 ms   +34.2 ct"},
        {view->pitchPanel, 0, 100, "0 ms   \u221236.6 ct"},
        {view->wavePanel, 294, 0, "500 ms   0.0 dB"},
        {view->wavePanel, 587, 50, "998 ms   \u22125.9 dB"},
    };
    wxStatusBar* status = mainFrame()->GetStatusBar();
    for (const Case& c : cases) {
        sendMouse(c.panel, wxEVT_MOTION, c.x, c.y, false);
        EXPECT_EQ(status->GetStatusText(0), wxString::FromUTF8(c.shown)) << c.x << ", " << c.y;
    }
    // x 700 lies outside the panel's 588 columns, as it would when the mouse has left; the readout
    // must then give the pane back.
    sendMouse(view->wavePanel, wxEVT_LEAVE_WINDOW, 700, 50, false);
    EXPECT_EQ(status->GetStatusText(0), "Ready");
}

TEST_F(FormDetails, EveryPartialOfASeriesIsDrawnRed)
{
    createSound("261.6");
    rightClick(view->spectrumPanel, 77, 30);  // between two harmonics
    // Column 77 stands for 77 * 5000 / 588 = 654.8 Hz, between the harmonics at 523.2 and 784.8
    // Hz. The exact comparison below works only while the click stores the very float this
    // function returns.
    const float clicked = columnToFrequency(77, 588);
    const wxImage image = picture(view->spectrumPanel);
    // The row just above the bottom border. Each line runs from its level down to the foot of the
    // panel, so its colour can be read here without knowing the level.
    const int bottom = view->spectrumPanel->GetClientSize().y - 2;
    for (const Harmonic* p = partials.head; p != nullptr; p = p->next) {
        const int column = frequencyToColumn(p->freq, 588);
        const wxColour expected = p->freq == clicked ? otherGreen : harmonicRed;
        EXPECT_EQ(pixel(image, column, bottom), expected) << p->freq << " Hz";
    }
}

TEST_F(FormDetails, TheSpectrumShowsExactlyWhatALinePerPartialWouldDraw)
{
    // Many partials sharing columns, in no order, some beyond the axis or the levels.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> frequency(-200.0f, 5600.0f), level(-0.2f, 1.2f);
    partials.clear();
    partials.fundamental = 97.0f;
    // One partial in three is a multiple of 97 Hz, up to 49 * 97 = 4753, and one in seven has
    // level 0. With 3000 partials on 588 columns many lines overlap, so the order of drawing
    // decides colours.
    for (int i = 0; i < 3000; ++i) {
        const float f = i % 3 == 0 ? 97.0f * static_cast<float>(i % 50) : frequency(random);
        partials.append(i % 7 == 0 ? 0.0f : level(random), f);
    }
    CFD* panel = view->spectrumPanel;
    const wxImage fast = picture(panel);
    // Draws in list order, a later line over an earlier one; the panel has to give the same result
    // where red and green share a column.
    const wxImage plain = referencePicture(panel, [&](wxDC& dc, const wxRect& rect) {
        for (const Harmonic* p = partials.head; p != nullptr; p = p->next) {
            dc.SetPen(solidPen(1, partials.isHarmonic(p->freq) ? harmonicRed : otherGreen));
            const int x = frequencyToColumn(p->freq, rect.width);
            dc.DrawLine(x, levelToRow(p->amp, rect.height), x, rect.height);
        }
    });
    // Asserted first, because memcmp reads three bytes per pixel of both images and would run past
    // the end of a smaller one.
    ASSERT_EQ(fast.GetSize(), plain.GetSize());
    EXPECT_EQ(std::memcmp(fast.GetData(), plain.GetData(), 3 * fast.GetWidth() * fast.GetHeight()), 0);
    partials.clear();
}

TEST_F(FormDetails, PanelsDrawOnlyTheirOwnColoursWithoutAntialiasing)
{
    createSound("220");
    rightClick(view->spectrumPanel, 77, 30);
    stroke(view->spectrumPanel, {{0, 10}, {587, 90}});
    stroke(view->pitchPanel, {{0, 0}, {587, 100}});
    stroke(view->envPanel, {{0, 90}, {587, 3}});
    stroke(view->wavePanel, {{0, 20}, {587, 80}});
    // A blended edge pixel would have a colour between two of these, so one outside the set gives
    // antialiasing away.
    const std::set<unsigned long> allowed = {wxWHITE->GetRGB(),         wxBLACK->GetRGB(),  harmonicRed.GetRGB(),
                                             otherGreen.GetRGB(),       lineBlue.GetRGB(),  referenceGrey.GetRGB(),
                                             envelopeOrange.GetRGB()};
    for (CurvePanel* panel : {static_cast<CurvePanel*>(view->wavePanel), static_cast<CurvePanel*>(view->spectrumPanel),
                              static_cast<CurvePanel*>(view->envPanel), static_cast<CurvePanel*>(view->pitchPanel)}) {
        const wxImage image = picture(panel);
        // A set keeps each colour once, so a foreign colour is reported once per panel and not for
        // each pixel that has it.
        std::set<unsigned long> seen;
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
                seen.insert(pixel(image, x, y).GetRGB());
        for (unsigned long colour : seen)
            EXPECT_TRUE(allowed.count(colour)) << panel->GetName() << ": colour " << std::hex << colour;
    }
}

TEST_F(FormDetails, TheWaveformPanelAlwaysDrawsTheTimeEnvelopeOverTheSound)
{
    createSound("220");
    CTD* panel = view->wavePanel;
    const int h = panel->curveHeight();
    // Down, then up again: a V whose every column must show in orange.
    stroke(panel, {{0, 10}, {300, 90}, {587, 30}});
    ASSERT_TRUE(waitUntil([&] { return !view->isRendering(); }));
    const wxImage image = picture(panel);
    int missing = 0;
    // Columns 0 and 587 belong to the frame and are left out. timeEnv has a value per column; a
    // hit one row above or below also counts, and the clamps keep the lookup inside the panel at
    // the highest and lowest levels.
    for (int x = 1; x < 587; ++x) {
        const int row = levelToRow(timeEnv[x], h);
        bool orange = false;
        for (int y = std::max(row - 1, 0); y <= std::min(row + 1, h - 1); ++y)
            orange = orange || pixel(image, x, y) == envelopeOrange;
        if (!orange)
            ++missing;
    }
    EXPECT_EQ(missing, 0) << "columns whose envelope row shows no orange";

    // Still there after the sound is made anew: Create draws the flat envelope.
    createSound("330");
    const wxImage flat = picture(panel);
    EXPECT_EQ(pixel(flat, 300, levelToRow(1.0f, h)), envelopeOrange) << "full level, along the top edge";
}

TEST_F(FormDetails, TheWaveformIsOneRunPerColumnWithinAPixelOfALineThroughEverySample)
{
    // The pitches give very different curves: 55 Hz has 90 partials below 5000 Hz, 220 Hz has 22
    // and 4000 Hz just one.
    for (const char* pitch : {"220", "55", "4000"}) {
        startAfresh();
        createSound(pitch);
        ASSERT_TRUE(waitUntil([&] { return !view->isRendering(); }, 20000));
        CTD* panel = view->wavePanel;
        const wxImage runs = picture(panel);
        // The picture as a line through every sample drew it.
        const wxImage line = referencePicture(panel, [&](wxDC& dc, const wxRect& rect) {
            std::vector<wxPoint> points;
            for (int j = 0; j < outWave.getCount(); ++j) {
                const wxPoint point(sampleToColumn(j, rect.width, outWave.getCount()),
                                    sampleToRow(outWave.data[j], rect.height));
                // Neighbouring samples often land on the same pixel; dropping such repeats
                // shortens the list without changing the line.
                if (points.empty() || point != points.back())
                    points.push_back(point);
            }
            dc.SetPen(solidPen(1, lineBlue));
            dc.DrawLines(static_cast<int>(points.size()), points.data());
        });
        // Each blue pixel of one picture has a blue pixel of the other within
        // a pixel of it, sideways or up and down.
        auto strays = [](const wxImage& from, const wxImage& in) {
            int count = 0;
            // The outermost columns and rows are skipped, so the neighbours one pixel away still
            // lie inside the image.
            for (int x = 1; x < from.GetWidth() - 1; ++x)
                for (int y = 1; y < from.GetHeight() - 1; ++y) {
                    if (pixel(from, x, y) != lineBlue)
                        continue;
                    bool near = false;
                    for (int dx = -1; dx <= 1 && !near; ++dx)
                        for (int dy = -1; dy <= 1 && !near; ++dy)
                            near = pixel(in, x + dx, y + dy) == lineBlue;
                    count += near ? 0 : 1;
                }
            return count;
        };
        // Both directions are needed: a picture without any blue has no strays of its own and
        // would pass the first check, but the line's pixels would then stray in the second.
        EXPECT_EQ(strays(runs, line), 0) << pitch << " Hz: drawn by the runs only";
        EXPECT_EQ(strays(line, runs), 0) << pitch << " Hz: drawn by the line only";
    }
}
