#include "SoundModelFixture.h"

#include "Patch.h"

#include <cfloat>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

using PatchTest = SoundModelTest;

namespace {

// A tiny design: 2 partials and curves of 3 columns.
void makeSmallDesign()
{
    createAllCurves(3, PanelHeights{102, 101, 104, 100});
    partials.append(0.5f, 261.6f);
    partials.append(0.25f, 100.0f);
    specY = {51, 0, 102};
    specAmp = {0.5f, 1.0f, 0.0f};
    envAmp = {0.5f, 0.75f, -0.0f};
    pitchY = {50, 0, 100};
    pitchRatio = {1.0f, 1.01995f, 0.97908f};
    timeEnv = {1.0f, 0.125f, 0.0f};
}

const char* const smallDesignText =
    "2 3 3 3 3 261.600006\r\n"
    "0.500000 261.600006\r\n"
    "0.250000 100.000000\r\n"
    "51 0.500000\r\n"
    "0 1.000000\r\n"
    "102 0.000000\r\n"
    "0.500000\r\n"
    "0.750000\r\n"
    "-0.000000\r\n"
    "50 1.000000\r\n"
    "0 1.019950\r\n"
    "100 0.979080\r\n"
    "1.000000\r\n"
    "0.125000\r\n"
    "0.000000\r\n";

std::string printfFixed(float value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    return text;
}

}  // namespace

TEST_F(PatchTest, WritesHeaderPartialsAndCurvesAsFixedPointLinesEndingInCrLf)
{
    makeSmallDesign();
    EXPECT_EQ(formatPatch(capturePatch(261.6f)), smallDesignText);
}

TEST_F(PatchTest, RealsAreWrittenExactlyAsPrintfWritesTheWidenedFloat)
{
    std::vector<float> values = {0.0078125f, -0.0078125f, 0.0000005f, 2.5e-7f, FLT_MAX, -FLT_MAX, FLT_MIN, 1e-45f, 4970.40087890625f};
    std::mt19937 random(7);
    std::uniform_int_distribution<std::uint32_t> bits;
    while (values.size() < 20000) {
        const std::uint32_t word = bits(random);
        float value;
        std::memcpy(&value, &word, sizeof value);
        if (std::isfinite(value))
            values.push_back(value);
    }
    Patch patch;
    patch.timeEnvelope = values;
    const std::string text = formatPatch(patch);
    size_t position = text.find("\r\n") + 2;
    for (float value : values) {
        const size_t end = text.find("\r\n", position);
        ASSERT_EQ(text.substr(position, end - position), printfFixed(value)) << value;
        position = end + 2;
    }
}

TEST_F(PatchTest, ReadsBackWhatItWrote)
{
    makeSmallDesign();
    const Patch written = capturePatch(261.6f);
    const Patch read = parsePatch(formatPatch(written), "small.tnw");
    removeCurves();
    partials.clear();
    createAllCurves(3);
    applyPatch(read);
    EXPECT_EQ(read.pitch, 261.6f);
    EXPECT_EQ(formatPatch(capturePatch(read.pitch)), smallDesignText);
    EXPECT_EQ(partials.fundamental, 261.6f) << "the first partial read sets the fundamental";
}

TEST_F(PatchTest, ReadsNumbersInAnyLayoutAndNotation)
{
    makeSmallDesign();
    const std::string loose =
        "2\t3 3 3 3 +2.616e2\n0.5 261.6 0.25 0x1.9p6\n"
        "51 .5 +0 1. +102 0e0\n5E-1 0.75 -0.0\n\n\n50 1 0 1.01995 100 0.97908\n1 0.125 1e-60\n";
    EXPECT_EQ(formatPatch(parsePatch(loose, "loose.tnw")), smallDesignText);
}

TEST_F(PatchTest, LongerSectionsAreCutToTheCurveAndShorterOnesLeaveTheRest)
{
    createAllCurves(3);
    timeEnv = {0.1f, 0.2f, 0.3f};
    // 4 spectrum points on 3 columns, 0 envelope points, 1 pitch point, 2 time points.
    applyPatch(parsePatch("0 4 0 1 2 220\n1 0.1\n2 0.2\n3 0.3\n4 0.4\n7 0.99\n0.5 0.6\n", "p.tnw"));
    EXPECT_EQ(specY, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(specAmp, (std::vector<float>{0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(envAmp, (std::vector<float>{0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(pitchY, (std::vector<int>{7, 50, 50}));
    EXPECT_EQ(pitchRatio, (std::vector<float>{0.99f, 1.0f, 1.0f}));
    EXPECT_EQ(timeEnv, (std::vector<float>{0.5f, 0.6f, 0.3f}));
    EXPECT_EQ(specCount, 3) << "a file never changes a curve's length";
}

TEST_F(PatchTest, RefusesABrokenFileWithTheFileAndLineInItsMessage)
{
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"", "\"bad.tnw\", line 1: the file ends where the number of partials is due"},
        {"1 0 0 0 0 220\r\n0.5\r\n", "\"bad.tnw\", line 3: the file ends where the frequency of partial 1 is due"},
        {"1 0 0 0 0 220\n0.5 abc\n", "\"bad.tnw\", line 2: the frequency of partial 1 should be a number, not \"abc\""},
        {"0 -3 0 0 0 220\n", "\"bad.tnw\", line 1: the length of the spectrum curve is negative (-3)"},
        {"0 0 2000000 0 0 220\n", "\"bad.tnw\", line 1: the length of the end envelope is 2000000, more than a design can hold"},
        {"0 0 0 0 0 inf\n", "\"bad.tnw\", line 1: the pitch is not a finite number: \"inf\""},
        {"0 0 0 0 1 220\n\nnan\n", "\"bad.tnw\", line 3: the gain of time envelope point 1 is not a finite number: \"nan\""},
        {"0 0 0 0 1 220\n1e50\n", "\"bad.tnw\", line 2: the gain of time envelope point 1 is out of range: \"1e50\""},
        {"0 1 0 0 0 220\n12.5 0.5\n", "\"bad.tnw\", line 2: the row of spectrum point 1 should be a whole number, not \"12.5\""},
        {"0 0 0 1 0 220\n99999999999 1\n", "\"bad.tnw\", line 2: the row of pitch point 1 is out of range: \"99999999999\""},
        {"0 0 0 0 0 2,5\n", "\"bad.tnw\", line 1: the pitch should be a number, not \"2,5\""},
    };
    for (const Case& c : cases) {
        try {
            parsePatch(c.text, "bad.tnw");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const PatchError& error) {
            EXPECT_EQ(std::string(error.what()).substr(0, std::strlen(c.message)), c.message);
        }
    }
}

TEST_F(PatchTest, AFileThatCannotBeOpenedIsAnOpenError)
{
    const auto folder = std::filesystem::temp_directory_path();
    EXPECT_THROW(readPatchFile(folder / "no-such-design.tnw"), PatchOpenError);
    EXPECT_THROW(readPatchFile(folder), PatchOpenError);
}
