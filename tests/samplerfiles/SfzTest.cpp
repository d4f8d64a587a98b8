// The SFZ map read back by a small reader of the format's plain text, its
// WAVs by libsndfile, and the safety of a write that spans many files.

#include "SamplerTestSupport.h"

#include "InstrumentFile.h"
#include "NoteName.h"
#include "SamplerInstrument.h"
#include "SfzWriter.h"
#include "SoundFileFaults.h"

#include <sndfile.h>

#include <functional>
#include <map>
#include <cctype>
#include <chrono>

using SfzTest = ScratchFolderTest;

namespace {

using Opcodes = std::map<std::string, std::string>;

bool isWordCharacter(char c)
{
    // The cast matters: isalnum is undefined for a negative char, which a byte above 127 can be.
    // The underscore is needed for opcodes such as "loop_start".
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

// Whether an opcode ("name=") starts at `at`.
bool opcodeAt(const std::string& line, size_t at)
{
    size_t end = at;
    while (end < line.size() && isWordCharacter(line[end]))
        ++end;
    // At least one word character must come before the "=", so a lone "=" is no opcode. "lokey=24"
    // passes; "bell/060-C4.wav" stops at the slash and does not.
    return end > at && end < line.size() && line[end] == '=';
}

// Where the value that starts at `from` ends: before the blanks that lead to
// the next opcode or header, or at the line's end. A value may hold spaces.
size_t valueEnd(const std::string& line, size_t from)
{
    // In "sample=my bell/060-C4.wav lokey=60" the value starts at 7. The blank at 9 leads to
    // "bell/", which is no opcode, so the value goes on; the blank at 25 leads to "lokey=", so it
    // ends there.
    for (size_t i = from; i < line.size(); ++i) {
        if (!std::isspace(static_cast<unsigned char>(line[i])))
            continue;
        size_t next = i;
        while (next < line.size() && std::isspace(static_cast<unsigned char>(line[next])))
            ++next;
        // Returning the first blank of the run, not the last, leaves trailing blanks out of the
        // value.
        if (next == line.size() || line[next] == '<' || opcodeAt(line, next))
            return i;
    }
    return line.size();
}

// Every <region> with the opcodes of the <group> before it, which its own
// override. Comments run from "//" to the line's end; a value runs to the
// next opcode, header or line end, so a sample path may hold spaces.
std::vector<Opcodes> readSfz(const fs::path& map)
{
    std::vector<Opcodes> regions;
    Opcodes group;
    // Where the next opcodes go: the group, or the newest region. A push_back may move the
    // regions, so the pointer is set again right after each one.
    Opcodes* current = &group;
    std::istringstream lines(fileBytes(map));
    for (std::string line; std::getline(lines, line);) {
        // With no comment on the line, find gives npos and substr keeps the whole line.
        line = line.substr(0, line.find("//"));
        size_t i = 0;
        while (i < line.size()) {
            if (std::isspace(static_cast<unsigned char>(line[i]))) {
                ++i;
            } else if (line[i] == '<') {
                const size_t close = line.find('>', i);
                const std::string header = line.substr(i + 1, close - i - 1);
                if (header == "group") {
                    // A new group starts empty; regions read earlier hold their own copies and
                    // keep the old opcodes.
                    group.clear();
                    current = &group;
                } else if (header == "region") {
                    // The region starts as a copy of the group, so its own opcodes, stored later
                    // under the same names, replace the inherited ones.
                    regions.push_back(group);
                    current = &regions.back();
                } else {
                    ADD_FAILURE() << "an unexpected header <" << header << ">";
                }
                // A header that is not closed takes the rest of the line, so the loop still ends.
                i = close == std::string::npos ? line.size() : close + 1;
            } else if (opcodeAt(line, i)) {
                const size_t equals = line.find('=', i);
                const size_t end = valueEnd(line, equals + 1);
                (*current)[line.substr(i, equals - i)] = line.substr(equals + 1, end - equals - 1);
                i = end;
            } else {
                ADD_FAILURE() << "a word that is no opcode: " << line.substr(i);
                // The position has not moved on, so going round again would report the same word
                // forever; the rest of the line is given up.
                break;
            }
        }
    }
    return regions;
}

int number(const Opcodes& region, const char* opcode)
{
    // A missing opcode gives -1, which no MIDI key or sample position can be.
    return region.count(opcode) != 0 ? std::stoi(region.at(opcode)) : -1;
}

// A WAV file's 16-bit samples, or nothing when it is not a mono 16-bit WAV
// at the notes' rate.
std::vector<std::int16_t> wav16Samples(const fs::path& path)
{
    // Zeroed because libsndfile wants the format field to be 0 when it opens a file for reading.
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        return {};
    // sf_read_short counts single samples, not frames, so asking for info.frames of them fits this
    // buffer even when the file has more channels; such a file is turned down below.
    std::vector<std::int16_t> samples(static_cast<size_t>(info.frames));
    const sf_count_t read = sf_read_short(file, samples.data(), info.frames);
    sf_close(file);
    // Checked after the file is closed, so an early return leaves nothing open. The caller sees an
    // empty vector, which differs from any real note.
    if (info.format != (SF_FORMAT_WAV | SF_FORMAT_PCM_16) || info.channels != 1 || info.samplerate != designRate ||
        read != info.frames)
        return {};
    return samples;
}

// Returns void because ASSERT_TRUE needs it. A failed assertion leaves only this helper, and the
// calling test runs on.
void exportSfz(const fs::path& path, const Patch& design, KeyRange keys, int step)
{
    const std::optional<SamplerInstrument> instrument = renderInstrument(design, "bell", keys, step);
    ASSERT_TRUE(writeInstrumentFile(path, *instrument, InstrumentFormat::sfz));
}

}  // namespace

TEST_F(SfzTest, EveryRegionsWavIsTheExactNoteRenderAndTheRegionsCoverTheKeys)
{
    const Patch design = bellDesign();
    struct Case {
        KeyRange keys;
        int step;
    };
    // From 0 to 127 in steps of 3 the roots end at 126, so key 127 gets a zone of its own. All
    // rounds write to the same map, so each export replaces the one before, and WAVs left over
    // from it would spoil the count at the end of the round.
    for (const Case c : {Case{{24, 96}, 4}, Case{{0, 127}, 3}, Case{{60, 64}, 1}, Case{{69, 69}, 2}}) {
        SCOPED_TRACE(keyRangeText(c.keys) + " step " + std::to_string(c.step));
        const fs::path map = folder / "bell.sfz";
        exportSfz(map, design, c.keys, c.step);
        const std::vector<Opcodes> regions = readSfz(map);
        ASSERT_EQ(regions.size(), keyZones(c.keys, c.step).size());
        int next = c.keys.low;
        for (const Opcodes& region : regions) {
            const int root = number(region, "pitch_keycenter");
            SCOPED_TRACE(noteName(root));
            EXPECT_EQ(number(region, "lokey"), next) << "no gap, no overlap";
            EXPECT_LE(number(region, "lokey"), root);
            EXPECT_GE(number(region, "hikey"), root);
            next = number(region, "hikey") + 1;
            EXPECT_EQ(region.at("tune"), "0");
            EXPECT_EQ(region.at("ampeg_release"), "0.03");
            EXPECT_EQ(region.at("amp_veltrack"), "100");
            // Rendered afresh from the design, with notePlayed's own default release of 0.03
            // seconds, the value expected of ampeg_release above.
            const PlayedNote played = notePlayed(design, root);
            EXPECT_EQ(region.at("loop_mode"), played.loopLength > 0 ? "loop_sustain" : "no_loop");
            if (played.loopLength > 0) {
                EXPECT_EQ(number(region, "loop_start"), played.loopStart);
                // SFZ counts the loop's end in: a loop of 50 samples from 100 ends at 149, not
                // 150.
                EXPECT_EQ(number(region, "loop_end"), played.loopStart + played.loopLength - 1) << "its last sample";
            }
            const std::string sample = region.at("sample");
            EXPECT_TRUE(sample.starts_with("bell/")) << "relative, in the folder named after the map: " << sample;
            // Sample for sample, with no tolerance. wav16Samples gives nothing for a file of the
            // wrong rate or format, so that fails here too.
            EXPECT_EQ(wav16Samples(folder / sample), played.samples);
        }
        EXPECT_EQ(next, c.keys.high + 1);
        EXPECT_EQ(namesIn(folder / "bell").size(), regions.size()) << "no WAV that no region plays";
    }
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"bell", "bell.sfz"})) << "nothing hidden left behind";
}

TEST_F(SfzTest, ASamplePathWithSpacesReadsWhole)
{
    const fs::path map = folder / "my bell.sfz";
    exportSfz(map, toneDesign(), {60, 60}, 1);
    const std::vector<Opcodes> regions = readSfz(map);
    ASSERT_EQ(regions.size(), 1u);
    // The folder takes the map's name, not the instrument's, which exportSfz sets to "bell". The
    // file is named by key number, then note name.
    EXPECT_EQ(regions[0].at("sample"), "my bell/060-C4.wav");
    EXPECT_TRUE(fs::is_regular_file(folder / regions[0].at("sample")));
}

TEST_F(SfzTest, NamesThatSfzSyntaxWouldMisreadGiveAFolderWhosePathsReadWhole)
{
    struct Case {
        const char* map;
        const char* folder;
    };
    // Each character that SFZ could read as syntax becomes one underscore: both angle brackets,
    // the equals sign, the dollar and the hash. Spaces stay.
    const Case cases[] = {
        {"a <region> b.sfz", "a _region_ b"},
        {"x y=z.sfz", "x y_z"},
        {"$drums #1.sfz", "_drums _1"},
    };
    for (const Case& c : cases) {
        exportSfz(folder / c.map, toneDesign(), {60, 61}, 1);
        const std::vector<Opcodes> regions = readSfz(folder / c.map);
        // Two keys must give two regions. A "<region>" left in the sample path would be read as a
        // further header and raise the count.
        ASSERT_EQ(regions.size(), 2u) << c.map << ": one header a region";
        EXPECT_EQ(regions[0].at("sample"), std::string(c.folder) + "/060-C4.wav") << c.map;
        EXPECT_EQ(regions[0].size(), regions[1].size()) << c.map << ": no opcode made of a name";
        EXPECT_TRUE(fs::is_regular_file(folder / regions[1].at("sample"))) << c.map;
    }
}

TEST_F(SfzTest, StagingFoldersAKilledExportLeftADayAgoAreSweptAndNothingElse)
{
    const auto leave = [&](const char* name, const char* file, bool old) {
        fs::create_directory(folder / name);
        std::ofstream(folder / name / file) << "left";
        // The time is set back last, since creating a file in the folder renews the folder's own
        // time.
        if (old)
            fs::last_write_time(folder / name, fs::file_time_type::clock::now() - std::chrono::hours(25));
    };
    leave(".tonalis1-0a1b2c3d", "060-C4.wav", true);   // killed yesterday: swept
    leave(".tonalis1-4e5f6g7h", "060-C4.wav", false);  // perhaps another export's, now: kept
    leave(".tonalis1-8i9j0k1l", "notes.txt", true);    // not samples: kept
    leave(".tonalis1-backup", "060-C4.wav", true);     // not our name: kept
    // The sweep is part of an export into the same folder, so the leftovers have to be in place
    // before this call.
    exportSfz(folder / "pad.sfz", toneDesign(), {60, 60}, 1);
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{".tonalis1-4e5f6g7h", ".tonalis1-8i9j0k1l",
                                                         ".tonalis1-backup", "pad", "pad.sfz"}));
}

TEST_F(SfzTest, AnEarlierExportIsReplacedWhole)
{
    const fs::path map = folder / "pad.sfz";
    // Eighteen WAVs, from 55 to 72; the second export needs three. Any of the others still there
    // would show in the listing of "pad".
    exportSfz(map, toneDesign(), {55, 72}, 1);
    exportSfz(map, toneDesign(), {60, 64}, 2);
    EXPECT_EQ(namesIn(folder / "pad"), (std::vector<std::string>{"060-C4.wav", "062-D4.wav", "064-E4.wav"}));
    EXPECT_EQ(readSfz(map).size(), 3u);
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"pad", "pad.sfz"}));
}

TEST_F(SfzTest, AFolderThatIsNotAnEarlierExportIsRefusedUntouched)
{
    const std::optional<SamplerInstrument> instrument = renderInstrument(toneDesign(), "tone", {60, 61}, 1);
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;  // puts something at the folder's place
        const char* reason;
    };
    // Three ways to be no earlier export: a file with a foreign name, a sample's name on something
    // that is a folder, and a plain file where the folder should go.
    const Case cases[] = {
        {"notes", [](const fs::path& at) { fs::create_directory(at); std::ofstream(at / "notes.txt") << "mine"; },
         "it holds \"notes.txt\", which is not a sample of an instrument"},
        {"takes", [](const fs::path& at) { fs::create_directories(at / "060-C4.wav"); },
         "it holds \"060-C4.wav\", which is not a sample of an instrument"},
        {"plain", [](const fs::path& at) { std::ofstream(at) << "a file"; }, "it is there already and not a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path place = folder / c.name;
        c.make(place);
        // Taken after make, so it holds what was just put there along with the leavings of earlier
        // rounds. The same list afterwards means neither a map nor a hidden folder was added.
        const std::vector<std::string> before = namesIn(folder);
        try {
            writeInstrumentFile(folder / (std::string(c.name) + ".sfz"), *instrument, InstrumentFormat::sfz);
            ADD_FAILURE() << "written over something that is not an instrument's";
        } catch (const FileError& error) {
            // The message names the sample folder, not the map that was asked for, because the
            // folder is what stands in the way.
            EXPECT_EQ(std::string(error.what()), "Cannot write \"" + place.string() + "\": " + c.reason);
        }
        EXPECT_EQ(namesIn(folder), before);
    }
    // The listings compare names only; this shows that the file's contents survived as well.
    EXPECT_EQ(fileBytes(folder / "notes" / "notes.txt"), "mine");
}

TEST_F(SfzTest, AFailingWavLeavesTheEarlierExportAsItWasAndNothingNew)
{
    const fs::path map = folder / "pad.sfz";
    exportSfz(map, toneDesign(), {60, 61}, 1);
    const std::string oldMap = fileBytes(map);
    const std::string oldSample = fileBytes(folder / "pad" / "060-C4.wav");

    // Another design and a wider range than the first export, so a partial replacement would show
    // in the bytes of 060-C4.wav or in extra names.
    const std::optional<SamplerInstrument> instrument = renderInstrument(bellDesign(), "bell", {60, 64}, 1);
    // Writes are counted from 0, so 2 is the WAV of key 62, the same note as notes[2] below. Set
    // only now, since the first export has to come out whole.
    dropSamplesOfWrite(2, 10);  // the third WAV comes out short
    const int length = instrument->notes[2].sound.count;
    try {
        writeInstrumentFile(map, *instrument, InstrumentFormat::sfz);
        ADD_FAILURE() << "an export with a short WAV was put in place";
    } catch (const FileError& error) {
        // The error gives the place the WAV was meant for, though the listing below shows that it
        // did not get there.
        EXPECT_EQ(std::string(error.what()), "Cannot write \"" + (folder / "pad" / "062-D4.wav").string() +
                                                 "\": the written file came out incomplete (" +
                                                 std::to_string(length - 10) + " of " + std::to_string(length) + " samples)");
    }
    // The setting outlasts the export, so it goes back to dropping nothing before other tests
    // write sound files.
    dropSamplesOfWrite(0, 0);
    EXPECT_EQ(fileBytes(map), oldMap);
    EXPECT_EQ(namesIn(folder / "pad"), (std::vector<std::string>{"060-C4.wav", "061-Cs4.wav"}));
    EXPECT_EQ(fileBytes(folder / "pad" / "060-C4.wav"), oldSample);
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"pad", "pad.sfz"})) << "no hidden folder left behind";
}
