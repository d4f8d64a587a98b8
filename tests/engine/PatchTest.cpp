/*
 * Checks the text form of a design: how it is written, how it is read back into the model, and how
 * broken or unsuitable files are refused. Most tests go through capturePatch and formatPatch in
 * one direction and parsePatch and applyPatch in the other, with a tiny design and its exact text
 * as the reference. The curves must exist before applyPatch, as a file never sets their length.
 * The last tests read real files, pipes, sockets and devices from a scratch folder.
 */
#include "SoundModelFixture.h"

#include "Patch.h"
#include "TestFiles.h"

#include <cfloat>
#include <chrono>
#include <fstream>
#include <future>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using PatchTest = SoundModelTest;

namespace {

// A tiny design: 2 partials and curves of 3 columns.
void makeSmallDesign()
{
    createAllCurves(3, PanelHeights{102, 101, 104, 100});
    partials.append(0.5f, 261.6f);
    partials.append(0.25f, 100.0f);
    // The vectors are replaced whole, so each must keep the 3 entries that createAllCurves has
    // counted.
    specY = {51, 0, 102};
    specAmp = {0.5f, 1.0f, 0.0f};
    // Negative zero is there to show that the sign survives writing and reading.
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
    // The longest text is that of -FLT_MAX: a sign, 39 digits, a point and 6 decimals, 47
    // characters and the terminator.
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
    // 0.0078125 is exact in binary and lies halfway between two six-digit results, so it tests the
    // rounding of ties. FLT_MAX tests the longest output, and 1e-45f, the smallest float above
    // zero, one that shows no digits.
    std::vector<float> values = {0.0078125f, -0.0078125f, 0.0000005f, 2.5e-7f, FLT_MAX, -FLT_MAX, FLT_MIN, 1e-45f, 4970.40087890625f};
    std::mt19937 random(7);
    std::uniform_int_distribution<std::uint32_t> bits;
    while (values.size() < 20000) {
        // Random bit patterns reach all sizes of float, which evenly spread values would not.
        // Infinities and NaNs also turn up and are left out below.
        const std::uint32_t word = bits(random);
        float value;
        std::memcpy(&value, &word, sizeof value);
        if (std::isfinite(value))
            values.push_back(value);
    }
    Patch patch;
    patch.timeEnvelope = values;
    const std::string text = formatPatch(patch);
    // Only the time envelope is filled, so after the header line each line holds one value.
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
    // The model is emptied and its curves made anew, so a match below can come only from what was
    // read.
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
    // 0x1.9p6 is 1.5625 * 64 = 100. 1e-60 is too small for a float and reads as 0, whereas a
    // number that is too large is refused.
    const std::string loose =
        "2\t3 3 3 3 +2.616e2\n0.5 261.6 0.25 0x1.9p6\n"
        "51 .5 +0 1. +102 0e0\n5E-1 0.75 -0.0\n\n\n50 1 0 1.01995 100 0.97908\n1 0.125 1e-60\n";
    EXPECT_EQ(formatPatch(parsePatch(loose, "loose.tnw")), smallDesignText);
}

TEST_F(PatchTest, LongerSectionsAreCutToTheCurveAndShorterOnesLeaveTheRest)
{
    createAllCurves(3);
    // These values differ from the initial 1.0, so the 0.3 left at the end proves that the third
    // column was not touched, rather than reset.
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

TEST_F(PatchTest, DesignsMadeWithoutTheSoundModelAreWhatItsCurvesHold)
{
    // The renderer builds its designs apart from the window's globals; each
    // must be what the same steps leave in them.
    const Patch file = parsePatch("1 4 0 1 2 220\n0.25 330\n1 0.1\n2 0.2\n3 0.3\n4 0.4\n7 0.99\n0.5 0.6\n", "p.tnw");
    // The file has 4 spectrum points, so a width of 3 cuts them and a width of 7 leaves columns
    // unfilled.
    for (const int width : {3, 7}) {
        SCOPED_TRACE(width);
        // Four different heights give four different middle rows, so a row taken from the wrong
        // panel shows in the text.
        const PanelHeights heights{90, 101, 105, 77};
        partials.clear();
        createAllCurves(width, heights);
        EXPECT_EQ(formatPatch(curvesAsCreated(width, heights)), formatPatch(capturePatch(0.0f)));

        // Taken before applyPatch changes the model, because fitToCurves needs the old values for
        // the columns the file doesn't reach.
        const Patch before = capturePatch(0.0f);
        applyPatch(file);
        EXPECT_EQ(formatPatch(fitToCurves(file, before)), formatPatch(capturePatch(file.pitch)));

        // A series design has the rows of a reset, not those of creation: the spectrum rows move
        // to the middle of their own panel. Without this step the texts would differ.
        resetCurves(heights.spectrum, heights.pitch);
        partials.clear();
        makeHarmonics(261.6f, nullptr);
        EXPECT_EQ(formatPatch(seriesPatch(261.6f, width, heights)), formatPatch(capturePatch(261.6f)));
    }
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
            // Only the start is compared, so a message may go on after the expected text.
            EXPECT_EQ(std::string(error.what()).substr(0, std::strlen(c.message)), c.message);
        }
    }
}

TEST_F(PatchTest, AFileThatCannotBeOpenedIsAnOpenError)
{
    const auto folder = std::filesystem::temp_directory_path();
    EXPECT_THROW(readPatchFile(folder / "no-such-design.tnw"), PatchOpenError);
}

TEST_F(PatchTest, LinesEndInCrLfInALoneLfOrInALoneCr)
{
    struct Case {
        const char* text;
        int line;
    };
    const Case cases[] = {
        {"1 0 0 0 0 220\n0.5\nabc\n", 3},   {"1 0 0 0 0 220\r\n0.5\r\nabc\r\n", 3},
        {"1 0 0 0 0 220\r0.5\rabc\r", 3},   {"1 0 0 0 0 220\r\r\n0.5 abc", 3},
        {"1 0 0 0 0 220\n\r0.5 abc", 3},    {"1 0 0 0 0 220\r\r\r\r0.5\tabc", 5},
        {"1 0 0 0 0 220\v\f0.5 abc", 1},
    };
    for (const Case& c : cases) {
        try {
            parsePatch(c.text, "lines.tnw");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const PatchError& error) {
            const std::string expected = "\"lines.tnw\", line " + std::to_string(c.line) + ": the frequency of partial 1";
            EXPECT_EQ(std::string(error.what()).substr(0, expected.size()), expected) << error.what();
        }
    }
}

TEST_F(PatchTest, AQuotedWordShowsAtMost40CharactersAndEscapesWhatWouldNotShow)
{
    struct Case {
        std::string word;
        std::string shown;
    };
    // Two bytes but one character: fifty of them are 100 bytes and must be cut after 80, so a
    // limit counted in bytes would fail.
    const std::string e = "\xC3\xA9";  // é
    std::string fiftyAccents;
    for (int i = 0; i < 50; ++i)
        fiftyAccents += e;
    std::string fortyAccents;
    for (int i = 0; i < 40; ++i)
        fortyAccents += e;
    // The limit counts characters before they are escaped, so 50 NULs show as 40 escapes of 4
    // characters each. Some literals are split because a hex escape takes in all hex digits that
    // follow: \xBF and 220 would otherwise run together. The explicit length of the first word
    // keeps its NULs.
    const Case cases[] = {
        {std::string("1\0\0", 3), "1\\x00\\x00"},
        {"\xEF\xBB\xBF" "220", "\\uFEFF220"},           // a byte-order mark
        {"\x1B[2J", "\\x1B[2J"},                        // a terminal's escape
        {"a\x7F", "a\\x7F"},
        {"\xFF\xFE", "\\xFF\\xFE"},                     // no UTF-8 at all
        {"\xC0\x80", "\\xC0\\x80"},                     // an overlong NUL
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},            // a surrogate
        {"\xE2\x82", "\\xE2\\x82"},                     // cut short
        {"\xC2\x85x", "\\u0085x"},                      // a control of the upper half
        {"abc\xE2\x80\xAE" "fed", "abc\\u202Efed"},     // turns the text around
        {"\xE2\x80\x8B", "\\u200B"},                    // a space of no width
        {e + "t" + e, e + "t" + e},                     // plain UTF-8 as it is
        {"\xF0\x9F\x8E\xB5", "\xF0\x9F\x8E\xB5"},
        {std::string(40, 'x'), std::string(40, 'x')},
        {std::string(41, 'x'), std::string(40, 'x') + "..."},
        {std::string(1000000, 'x'), std::string(40, 'x') + "..."},
        {fiftyAccents, fortyAccents + "..."},
        {std::string(50, '\0'), [] { std::string s; for (int i = 0; i < 40; ++i) s += "\\x00"; return s + "..."; }()},
    };
    for (const Case& c : cases) {
        try {
            parsePatch("0 0 0 0 0 " + c.word + "\n", "w.tnw");
            ADD_FAILURE() << "accepted: " << c.word;
        } catch (const PatchError& error) {
            EXPECT_EQ(std::string(error.what()), "\"w.tnw\", line 1: the pitch should be a number, not \"" + c.shown + "\"");
        }
    }
}

class HostilePatchFileTest : public ScratchFolderTest {
protected:
    // A file of `size` bytes that begins with `start` and holds nothing
    // else: a hole, which takes no room on the disk.
    std::filesystem::path sparseFile(const char* name, const std::string& start, std::uintmax_t size)
    {
        const std::filesystem::path path = folder / name;
        // The temporary stream is closed, and so written out, at the end of this statement. Only
        // then can the file be resized.
        std::ofstream(path, std::ios::binary) << start;
        std::filesystem::resize_file(path, size);
        return path;
    }
};

// Reads on another thread, so that a reader that blocks fails the test
// instead of hanging it: after a generous wait a writer comes and goes,
// which ends a read that waits for one.
std::string refusalOf(const std::filesystem::path& path)
{
    auto reading = std::async(std::launch::async, [path]() -> std::string {
        try {
            readPatchFile(path);
            return "accepted";
        } catch (const PatchOpenError& error) {
            // The prefix keeps an open error apart from a refusal, so a test that compares the
            // whole text accepts only the latter.
            return std::string("an open error: ") + error.what();
        } catch (const PatchError& error) {
            return error.what();
        } catch (const std::exception& error) {
            return std::string("unexpected: ") + error.what();
        }
    });
    // Giving up alone would not help, because a future from std::async waits for its thread when
    // it is destroyed. The blocked reader has to be released first.
    if (reading.wait_for(std::chrono::seconds(20)) == std::future_status::timeout) {
        // With O_NONBLOCK this open fails at once if no reader has the pipe open, so the rescue
        // can't block itself. Closing the writer then gives a waiting reader the end of the file.
        const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
        return "blocked: " + reading.get();
    }
    return reading.get();
}

TEST_F(HostilePatchFileTest, AnythingButARegularFileIsRefusedUnreadAndNamed)
{
    const std::filesystem::path pipe = folder / "pipe.tnw";
    // A pipe without a writer blocks a plain open for reading, which is what refusalOf guards
    // against.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    const std::filesystem::path socketPath = folder / "socket.tnw";
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    // bind alone creates the socket's entry in the folder, so nothing needs to listen on it.
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // A link is judged by what it leads to, so this one must be refused as a device.
    std::filesystem::create_symlink("/dev/zero", folder / "zero.tnw");

    struct Case {
        std::filesystem::path path;
        const char* kind;
    };
    const Case cases[] = {
        {pipe, "a pipe"},
        {"/dev/zero", "a device"},
        {folder / "zero.tnw", "a device"},
        {socketPath, "a socket"},
        {folder, "a folder"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(refusalOf(c.path), "\"" + c.path.string() + "\" is " + c.kind + ", not a patch file");
    ::close(listener);
}

TEST_F(HostilePatchFileTest, AFileAbove64MiBIsRefusedUnreadAndOneOfExactly64MiBIsRead)
{
    ASSERT_EQ(maxPatchFileBytes, 64u << 20);
    const std::string design = "0 0 0 0 0 220\n";  // the rest of the file is never looked at
    const auto exactly = sparseFile("exactly.tnw", design, maxPatchFileBytes);
    EXPECT_EQ(readPatchFile(exactly).pitch, 220.0f);

    const std::string tooBig = " is larger than 64 MiB, more than any design takes; it is not read";
    // One byte over tests the exact limit. 3 GiB is more than a signed 32-bit number can hold, so
    // a size squeezed into one would turn negative and slip under the limit.
    for (const std::uintmax_t size : {maxPatchFileBytes + 1, std::uintmax_t{3} << 30}) {
        const auto path = sparseFile("big.tnw", design, size);
        EXPECT_EQ(refusalOf(path), "\"" + path.string() + "\"" + tooBig) << size << " bytes";
    }
}
