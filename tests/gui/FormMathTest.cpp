// The form's conversions and layout, without any window: dialog units, the
// fields' text, the Open dialog's names, the form's layout and the printed
// header.
#include "DesignFiles.h"
#include "DialogUnits.h"
#include "Exchange.h"
#include "FormLayout.h"
#include "FormPrintout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

TEST(DialogUnits, EdgesConvertSeparatelyWithHalvesAwayFromZero)
{
    // 13 * 6 / 4 is 19.5 and becomes 20; its negative becomes -20 and not -19.
    EXPECT_EQ(mulDiv(13, 6, 4), 20);    // 19.5
    EXPECT_EQ(mulDiv(-13, 6, 4), -20);
    EXPECT_EQ(mulDiv(134, 13, 8), 218); // 217.75
    struct Case {
        int x, y, w, h;
        PixelRect pixels;
    };
    // The four panels of the form: every one is 588 pixels wide.
    const Case cases[] = {
        {13, 72, 392, 62, {20, 117, 588, 101}},
        {13, 140, 392, 63, {20, 228, 588, 102}},
        {13, 219, 392, 64, {20, 356, 588, 104}},
        {13, 289, 392, 62, {20, 470, 588, 100}},
    };
    // Width and height are distances between converted edges, not converted sizes. The fourth
    // panel runs from 289 to 351 units, 469.6 and 570.4 pixels, which round to 470 and 570: 100
    // high. The first is also 62 units high, but its edges fall on 117 and 218: 101.
    for (const Case& c : cases) {
        const PixelRect r = dialogRectToPixels(c.x, c.y, c.w, c.h);
        EXPECT_EQ(r.x, c.pixels.x);
        EXPECT_EQ(r.y, c.pixels.y);
        EXPECT_EQ(r.width, c.pixels.width);
        EXPECT_EQ(r.height, c.pixels.height) << c.y;
    }
}

TEST(DialogUnits, OnlyPairsMarkedAsDialogUnitsAreConverted)
{
    int a = 0, b = 0;
    EXPECT_TRUE(parseDialogPair("13,140d", a, b));
    EXPECT_EQ(a, 13);
    EXPECT_EQ(b, 140);
    EXPECT_TRUE(parseDialogPair(" 7 , 63d", a, b));
    // The d has to come last and follow two numbers. What a and b hold after a refusal is not
    // checked.
    EXPECT_FALSE(parseDialogPair("16,16", a, b));
    EXPECT_FALSE(parseDialogPair("16,16dx", a, b));
    EXPECT_FALSE(parseDialogPair("d", a, b));
}

TEST(Exchange, PitchShowsSixSignificantDigits)
{
    EXPECT_EQ(formatReal(220.0f), "220");
    // Six digits hide the rounding of a float: 261.6f is stored as about 261.600006.
    EXPECT_EQ(formatReal(261.6f), "261.6");
    EXPECT_EQ(formatReal(0.0f), "0");
    EXPECT_EQ(formatReal(1234567.0f), "1.23457e+06");
    EXPECT_EQ(formatReal(0.5f), "0.5");
}

TEST(Exchange, OnlyOneNumberWithBlanksAroundItIsRead)
{
    // The result is an optional, so comparing it with a number also fails when nothing was read.
    EXPECT_EQ(readReal(" 261.6\t"), 261.6f);
    EXPECT_EQ(readReal("+5"), 5.0f);
    EXPECT_EQ(readReal("1e3"), 1000.0f);
    EXPECT_EQ(readReal("-3"), -3.0f);
    EXPECT_EQ(readReal("1e60"), INFINITY) << "a huge pitch is a number, which the pitch check then refuses";
    for (const char* bad : {"", "   ", "abc", "12abc", "1 2", "--1", "+-1", "1,5"})
        EXPECT_FALSE(readReal(bad).has_value()) << '"' << bad << '"';
    EXPECT_EQ(readInteger(" 22 "), 22);
    EXPECT_EQ(readInteger("-7"), -7);
    // An integer too large for its type is refused, whereas a real number too large becomes
    // infinity.
    for (const char* bad : {"", "2.5", "x", "99999999999", "1e3"})
        EXPECT_FALSE(readInteger(bad).has_value()) << '"' << bad << '"';
}

TEST(DesignFiles, TheOpenDialogTakesAnExistingNameAsTypedAndGivesOthersTheExtension)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tonalis1-open-names";
    std::filesystem::create_directories(folder);
    // The temporary stream closes the file at the end of this statement, so it is complete on disk
    // before the name is looked up.
    std::ofstream(folder / "bare") << "x";
    EXPECT_EQ(patchPathToOpen((folder / "bare").string()), (folder / "bare").string());
    EXPECT_EQ(patchPathToOpen((folder / "missing").string()), (folder / "missing.tnw").string());
    // song.tnw does not exist either, yet a name that already has the extension does not get it
    // twice.
    EXPECT_EQ(patchPathToOpen((folder / "song.tnw").string()), (folder / "song.tnw").string());
    std::filesystem::remove_all(folder);
}

TEST(FormLayout, PanelsStackWithTheirMarksAroundThemAndFramesAroundThePairs)
{
    PanelMarks marks;
    marks.title = wxSize(150, 14);
    marks.axis = wxSize(620, 20);
    // The distance from the ruler's left edge to its column 0: for a panel at 20 the ruler has to
    // start at 16.
    marks.axisOrigin = 4;
    marks.scale = wxSize(45, 101);
    FormLayout layout(20, 100);
    layout.beginGroup();
    const PanelPlace first = layout.placePanel(wxSize(588, 101), marks);
    const PanelPlace second = layout.placePanel(wxSize(588, 102), marks);
    const wxRect frame = layout.endGroup();
    const wxRect strip = layout.placeBelow(wxSize(588, 60));

    EXPECT_EQ(first.panel.GetSize(), wxSize(588, 101)) << "a panel keeps its size";
    EXPECT_EQ(first.panel.x, 20);
    // wxRect's GetBottom and GetRight name the last pixel inside the rectangle, so the first free
    // one is 1 further on.
    EXPECT_EQ(first.title.GetBottom() + 1 + FormLayout::titleGap, first.panel.y);
    EXPECT_EQ(first.axis.y, first.panel.GetBottom() + 1);
    EXPECT_EQ(first.axis.x + marks.axisOrigin, first.panel.x);
    EXPECT_EQ(first.scale.x, first.panel.GetRight() + 1);
    EXPECT_GT(second.title.y, first.axis.GetBottom());
    EXPECT_TRUE(frame.Contains(first.title) && frame.Contains(second.axis) && frame.Contains(second.scale));
    EXPECT_GT(strip.y, frame.GetBottom()) << "what comes later goes under the frame";
    EXPECT_EQ(strip.x, 20);
    const wxSize form = layout.formSize();
    EXPECT_TRUE(wxRect(form).Contains(frame));
    EXPECT_TRUE(wxRect(form).Contains(strip));
}

TEST(FormPrintout, TheHeaderNamesTheDesignItsFundamentalItsPartialsAndTheDate)
{
    // The date is passed in as text, so the result does not depend on the day of the run. The
    // second case covers the singular for one partial.
    EXPECT_EQ(printHeader("bell.tnw", 220.0f, 26, "2026-12-15"), "bell.tnw: 220 Hz, 26 partials, printed 2026-12-15");
    EXPECT_EQ(printHeader("Untitled", 261.6f, 1, "2027-01-02"), "Untitled: 261.6 Hz, 1 partial, printed 2027-01-02");
}
