// Runs tonalis1-render as a user would and checks what it writes against the
// engine's own rendering of the same design.

#include "Patch.h"
#include "RendererRun.h"
#include "SoundModel.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sndfile.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Runs the renderer as a separate program inside a scratch folder and compares its exit status,
// messages and files with expected values. The expected sound is computed in the test process
// through the engine's globals (partials, mixWave, outWave), so createInProcess or regenerate has
// to run before a comparison, and the next such call overwrites the result. Sounds are decoded
// with libsndfile where samples, format or length matter, while headers, patches and instrument
// files are checked as raw bytes. Most comparisons are exact, because both sides are expected to
// come from the same arithmetic.
struct WavContent {
    // Zeroed on purpose: sf_open in read mode expects the format field to be 0 and fills in the
    // rest itself.
    SF_INFO info{};
    std::vector<float> samples;  // floats as stored, or 16-bit values as they are
};

// Throws when the file cannot be opened, so a missing or unreadable sound fails the test at once
// instead of being compared as an empty one.
WavContent readWav(const fs::path& path)
{
    WavContent wav;
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &wav.info);
    if (file == nullptr)
        throw std::runtime_error("cannot read " + path.string());
    // Read without scaling, so 16-bit samples come back as their integers.
    sf_command(file, SFC_SET_NORM_FLOAT, nullptr, SF_FALSE);
    // One float per frame holds the whole sound only for a mono file, since sf_read_float counts
    // single values and not frames.
    wav.samples.resize(static_cast<size_t>(wav.info.frames));
    sf_read_float(file, wav.samples.data(), wav.info.frames);
    sf_close(file);
    return wav;
}

class RendererTest : public ScratchFolderTest {
protected:
    // The arguments travel as one string, so a test may append a shell redirection, as the help
    // and version test does with /dev/full.
    RendererOutcome render(const std::string& arguments) { return runRenderer(arguments, folder); }

    // Returns a string so that it can be joined into the argument string. The path is not quoted
    // there, so names with spaces would split into several arguments.
    std::string at(const char* name) { return (folder / name).string(); }
};

// What the window's "Create" leaves in outWave, made in this process.
void createInProcess(float pitch)
{
    // The curve length has to match the renderer's default width, because the saved patch, which
    // begins with the curve lengths, is compared byte for byte with one captured from this state.
    createAllCurves(588);
    resetCurves(102, 100);
    // The engine's state is global and survives from call to call, so the old partials go before
    // the new harmonics are made, and the old mix before they are rendered.
    partials.clear();
    makeHarmonics(pitch, nullptr);
    mixWave.clear();
    renderAll(mixWave, partials);
    // The mix is copied as it is, with no time envelope. A test that needs the envelope calls
    // regenerate afterwards.
    outWave.copyFrom(mixWave);
}

// Widens without rounding, since a float represents each 16-bit integer exactly. The result can
// therefore be compared with == against what readWav returns unscaled.
std::vector<float> asFloats(const std::vector<std::int16_t>& block)
{
    return {block.begin(), block.end()};
}

}  // namespace

TEST_F(RendererTest, APitchBecomesTheCreatedSoundAs16BitAndFloatWav)
{
    const RendererOutcome run = render("--pitch 220 -o " + at("tone.wav"));
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(render("--pitch 220 --float -o " + at("tone-float.wav")).status, 0);
    // The engine here and the renderer are separate processes, so this call neither affects the
    // files already written nor is affected by them.
    createInProcess(220.0f);

    const WavContent pcm = readWav(at("tone.wav"));
    EXPECT_EQ(pcm.info.channels, 1);
    EXPECT_EQ(pcm.info.samplerate, 22050);
    EXPECT_EQ(pcm.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    // Compared without tolerance: the file must hold the very integers toPcm16 gives at a peak of
    // 32767, so a different rounding or scaling in the renderer shows up.
    EXPECT_EQ(pcm.samples, asFloats(outWave.toPcm16(32767)));

    const WavContent floats = readWav(at("tone-float.wav"));
    EXPECT_EQ(floats.info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    // One second at 22050 Hz is 22050 samples. The vector comparison also checks the length, so a
    // file one sample longer or shorter fails.
    EXPECT_EQ(floats.samples, std::vector<float>(outWave.data.get(), outWave.data.get() + 22050));
    EXPECT_EQ(run.out, "") << "nothing on standard output when all went well";
}

TEST_F(RendererTest, APitchOutsideTheRangeWarnsAndUses220)
{
    // 1e60 is a valid number but exceeds the range of a float (about 3.4e38). It must take the
    // same path as the other pitches out of range, a warning and status 0, unlike "abc", which is
    // refused with status 2.
    for (const char* pitch : {"0", "-5", "5000.5", "1e60"}) {
        const RendererOutcome run = render(std::string("--pitch ") + pitch + " --float -o " + at("warned.wav"));
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "We warned you!  Now you are stuck with A220\n");
        createInProcess(220.0f);
        EXPECT_EQ(readWav(at("warned.wav")).samples, std::vector<float>(outWave.data.get(), outWave.data.get() + 22050));
    }
}

TEST_F(RendererTest, APatchIsLoadedAndRegeneratedWithTheTimeEnvelope)
{
    ASSERT_EQ(render("--pitch 440 --save-patch " + at("a.tnw")).status, 0);
    createInProcess(440.0f);
    // The text is formatted from the state createInProcess just left, so this line has to come
    // before anything else changes the curves or partials.
    EXPECT_EQ(fileBytes(at("a.tnw")), formatPatch(capturePatch(440.0f)));

    const RendererOutcome run = render("--patch " + at("a.tnw") + " --float -o " + at("out.wav"));
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(render("--patch " + at("a.tnw") + " --mix --float -o " + at("mix.wav")).status, 0);
    // Works on the state made in this process, not on a.tnw. The comparisons below therefore also
    // show that saving and loading the patch loses nothing that can be heard in the samples.
    regenerate();
    EXPECT_EQ(readWav(at("out.wav")).samples, std::vector<float>(outWave.data.get(), outWave.data.get() + 22050));
    EXPECT_EQ(readWav(at("mix.wav")).samples, std::vector<float>(mixWave.data.get(), mixWave.data.get() + 22050));
    // Index 22049 is the last sample of the second. With the envelope applied the sound has to end
    // at exactly zero.
    EXPECT_EQ(outWave.data[22049], 0.0f);
}

// Note A3 is MIDI note 57, and 440 * 2^((57 - 69) / 12) = 220 Hz, the design's own pitch. The
// transposition is then a ratio of 1, and the samples must be identical, not merely close.
TEST_F(RendererTest, ANoteIsTheDesignTransposedAndAtItsOwnPitchTheDesignsSound)
{
    const std::string bell = std::string(EXAMPLES_DIR) + "/bell.tnw";  // a 220 Hz design: A3
    ASSERT_EQ(render("--patch " + bell + " --float -o " + at("design.wav")).status, 0);
    const RendererOutcome a3 = render("--patch " + bell + " --note A3 --float -o " + at("a3.wav"));
    ASSERT_EQ(a3.status, 0) << a3.err;
    EXPECT_EQ(readWav(at("a3.wav")).samples, readWav(at("design.wav")).samples);

    ASSERT_EQ(render("--patch " + bell + " --note 48 -o " + at("48.wav")).status, 0);
    ASSERT_EQ(render("--patch " + bell + " --note C3 -o " + at("c3.wav")).status, 0);
    EXPECT_EQ(fileBytes(at("48.wav")), fileBytes(at("c3.wav")));
    // Guards the equality above: if the renderer ignored --note, 48 and C3 would still agree with
    // each other, but also with A3.
    EXPECT_NE(fileBytes(at("48.wav")), fileBytes(at("a3.wav")));
}

TEST_F(RendererTest, AnInstrumentHoldsTheNotesAsAHeldKeyPlaysThemAtItsRate)
{
    // A held note's first second is the instrument's sample's, whatever it holds after.
    const std::string bell = std::string(EXAMPLES_DIR) + "/bell.tnw";
    ASSERT_EQ(render("--patch " + bell + " --note C3 --hold 1 --rate 48000 -o " + at("c3.wav")).status, 0);
    // Skips the 44-byte WAV header and takes one second of 16-bit mono sound, 2 * 48000 = 96000
    // bytes. The release that follows is left out, since an instrument's sample continues
    // differently there.
    const std::string c3 = fileBytes(at("c3.wav")).substr(44, 2 * 48000);

    const RendererOutcome sfz = render("--patch " + bell + " --instrument " + at("bell.sfz") + " --keys C3-C4 --step 2");
    ASSERT_EQ(sfz.status, 0) << sfz.err;
    EXPECT_EQ(sfz.out + sfz.err, "");
    const std::string map = fileBytes(at("bell.sfz"));
    // The loop starts at sample 44100, one second in at the default rate, so the design's second
    // plays once before the sustain loop takes over.
    EXPECT_NE(map.find("pitch_keycenter=48 tune=0 loop_mode=loop_sustain loop_start=44100 "), std::string::npos) << map;
    EXPECT_NE(map.find("at 44100 Hz"), std::string::npos) << "the rate unless --rate says";
    // The samples of bell.sfz go into a folder named bell beside it. From 48 to 60 in steps of 2
    // gives 48, 50, 52, 54, 56, 58 and 60, which makes 7 files.
    EXPECT_EQ(std::distance(fs::directory_iterator(at("bell")), fs::directory_iterator()), 7) << "C3, D3, ... C4";

    // The rate has to be the 48000 Hz of c3.wav, or the search for its bytes in the font below
    // could not succeed.
    ASSERT_EQ(render("--patch " + bell + " --instrument " + at("bell.sf2") + " --keys C3-C4 --step 2 --rate 48000").status,
              0);
    const std::string font = fileBytes(at("bell.sf2"));
    // In a RIFF file the first 8 bytes are the tag and the size, and the form type follows at
    // offset 8.
    EXPECT_EQ(font.substr(8, 4), "sfbk");
    // The length 14 is given because the text contains zero bytes, at which a plain C string would
    // end. It counts 4 bytes of tag, 4 of little-endian size and 6 of content: "bell", its
    // terminator and one byte that makes the size even.
    EXPECT_NE(font.find(std::string("INAM\6\0\0\0bell\0\0", 14)), std::string::npos) << "named after the design";
    // A plain byte search works because a SoundFont stores its samples as 16-bit little-endian
    // values, just as the WAV file does.
    EXPECT_NE(font.find(c3), std::string::npos) << "C3's second as a held key plays it";

    // A design with no file of its own takes the instrument's name; the
    // keys are every MIDI note, C-1 to G9, unless given, every one of them
    // sampled.
    ASSERT_EQ(render("--pitch 220 --instrument " + at("pad.sf2") + " --rate 22050").status, 0);
    const std::string pad = fileBytes(at("pad.sf2"));
    // The explicit length keeps the terminating zero in the search, so a longer name that merely
    // begins this way does not match.
    EXPECT_NE(pad.find(std::string("pad C-1\0", 8)), std::string::npos);
    EXPECT_NE(pad.find(std::string("pad G9\0", 7)), std::string::npos);
    // The notes from F9 up keep no partial below half the rate: a second of silence each.
    EXPECT_GT(pad.size(), 125 * 2 * (22050u * 5 / 4 + 46)) << "a second and a sustain loop of at least a quarter";
    // The upper bound allows for 129 samples where there are 128 notes, which leaves room for the
    // headers. Together with the lower bound, which counts the 125 notes below F9, it catches both
    // left-out notes and needlessly long loops.
    EXPECT_LT(pad.size(), 129 * 2 * (22050u * 2 + 700 + 46));
}

TEST_F(RendererTest, AHeldNoteLastsItsHoldAndItsReleaseAtItsRate)
{
    struct Case {
        std::string options;
        int rate;
        double seconds;
    };
    // Without --hold a note lasts the design's one second. With --hold the release is added: 3.5 s
    // becomes 3.53 s with the default release of 0.03 s, and 2 s with --release 0.5 becomes 2.5 s.
    const Case cases[] = {
        {"--note A3", 22050, 1.0},
        {"--note A3 --rate 48000", 48000, 1.0},
        {"--note A3 --hold 3.5", 22050, 3.53},
        {"--note 57 --hold 2 --release 0.5 --rate 96000", 96000, 2.5},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(render("--pitch 220 " + c.options + " -o " + at("note.wav")).status, 0) << c.options;
        const std::string wav = fileBytes(at("note.wav"));
        std::uint32_t rate = 0;
        // The sample rate sits at byte 24 of the WAV header as a 32-bit little-endian number.
        // Copying it avoids a misaligned read, and the comparison relies on a little-endian
        // machine.
        std::memcpy(&rate, wav.data() + 24, 4);
        EXPECT_EQ(rate, static_cast<std::uint32_t>(c.rate)) << c.options;
        // Bytes after the header, divided by 2 per sample and by the rate, give seconds. Dividing
        // by 2.0 keeps the fraction, and the tolerance of 1 ms is about 22 samples at 22050 Hz.
        EXPECT_NEAR((wav.size() - 44) / 2.0 / c.rate, c.seconds, 0.001) << c.options;
    }
}

TEST_F(RendererTest, WidthSetsTheCurveLengthsOfTheSavedDesign)
{
    ASSERT_EQ(render("--pitch 1000 --width 100 --save-patch " + at("narrow.tnw")).status, 0);
    // The 26 characters are the whole expected opening: a count, the four curve lengths and the
    // fundamental. The lengths follow --width, so each of them reads 100.
    EXPECT_EQ(fileBytes(at("narrow.tnw")).substr(0, 26), "4 100 100 100 100 1000.000");
    // 22050 is the largest width accepted, one curve column per sample of the second. The test of
    // refusals below covers 22051.
    ASSERT_EQ(render("--pitch 1000 --width 22050 --save-patch " + at("widest.tnw")).status, 0);
    EXPECT_EQ(fileBytes(at("widest.tnw")).substr(0, 34), "4 22050 22050 22050 22050 1000.000");
}

TEST_F(RendererTest, RefusesBadArgumentsWithOneLineAndWritesNothing)
{
    std::ofstream(at("broken.tnw")) << "1 0 0 0 0 220\n0.5 abc\n";
    struct Case {
        std::string arguments;
        std::string message;
        int status;
    };
    // Status 2 stands for a command line that is refused, and status 1 for a file that cannot be
    // read or written. Each message is only a part of the expected line, enough to show that the
    // right check answered.
    const Case cases[] = {
        {"--pitch abc -o " + at("x.wav"), "\"abc\" is not a number", 2},
        {"--pitch -o " + at("x.wav"), "", 2},
        {"--patch " + at("missing.tnw") + " -o " + at("x.wav"), "missing.tnw", 1},
        {"--patch " + at("broken.tnw") + " -o " + at("x.wav"), "broken.tnw\", line 2: the frequency of partial 1", 1},
        {"--pitch 220 -o " + at("no-folder/x.wav"), "no-folder/x.wav", 1},
        {"--pitch 220", "nothing to write", 2},
        {"-o " + at("x.wav"), "--pitch", 2},
        {"--pitch 220 --width 0 -o " + at("x.wav"), "--width", 2},
        {"--pitch 220 --width 22051 -o " + at("x.wav"), "--width: 22051 is not between 1 and 22050, the number of samples", 2},
        {"--pitch 220 --patch " + at("broken.tnw") + " -o " + at("x.wav"), "excludes", 2},
        {"--pitch 220 --bogus -o " + at("x.wav"), "--bogus", 2},
        {"--pitch 220 -o " + at("x.mp3"), "x.mp3\": \".mp3\" is no sound file type known here (.wav, .flac, .ogg)", 2},
        {"--pitch 220 -o " + at("x."), "\".\" is no sound file type", 2},
        {"--pitch 220 --format mp3 -o " + at("x.wav"), "--format: \"mp3\" is not one of wav16, wav24, float, flac, ogg", 2},
        {"--pitch 220 --format ogg -o " + at("x.flac"),
         "x.flac: a .flac file holds FLAC sound, but --format ogg asks for Ogg Vorbis sound; name the file " +
             at("x.ogg") + ", or leave out --format", 2},
        {"--pitch 220 --format flac -o " + at("t.wav"),
         "t.wav: a .wav file holds WAV sound, but --format flac asks for 16-bit FLAC sound; name the file " +
             at("t.flac") + ", or leave out --format", 2},
        {"--pitch 220 --float -o " + at("x.ogg"),
         "a .ogg file holds Ogg Vorbis sound, but --float asks for 32-bit float WAV sound; name the file " +
             at("x.wav") + ", or leave out --float", 2},
        {"--pitch 220 --float --format wav24 -o " + at("x.wav"), "excludes", 2},
        {"--pitch 220 --format wav24", "requires", 2},
        {"--pitch 220 --note H3 -o " + at("x.wav"), "--note: \"H3\" is neither a note number from 0 to 127 nor a name", 2},
        {"--pitch 220 --note 128 -o " + at("x.wav"), "--note: \"128\"", 2},
        {"--pitch 220 --note C3 --mix -o " + at("x.wav"), "excludes", 2},
        {"--pitch 220 --rate 48000 -o " + at("x.wav"), "--rate: only a note (--note) or an instrument", 2},
        {"--pitch 220 --note C3 --rate 200000 -o " + at("x.wav"), "--rate: 200000 is not between 8000 and 192000 Hz", 2},
        {"--pitch 220 --hold 2 -o " + at("x.wav"), "requires", 2},
        {"--pitch 220 --note C3 --hold -1 -o " + at("x.wav"), "--hold: a note is held from 0 to 3600 seconds", 2},
        {"--pitch 220 --note C3 --hold 1 --release 9 -o " + at("x.wav"), "--release: a release lasts from 0.001 to 5", 2},
        // The patch would overwrite the sound, under any spelling of the name.
        {"--pitch 220 -o " + at("same.wav") + " --save-patch " + (folder / "." / "same.wav").string(),
         "-o and --save-patch name the same file", 2},
        {"--pitch 220 -o /dev/stdout", "Cannot write \"/dev/stdout\": not a regular file", 1},  // a pipe here
        {"--pitch 220 --instrument " + at("x.mid"), "x.mid\": \".mid\" is no instrument file type known here (.sf2, .sfz)", 2},
        {"--pitch 220 --instrument " + at("x"), "a name without an extension is no instrument file type", 2},
        {"--pitch 220 --instrument " + at("x.sf2") + " --keys C1-H7", "--keys: \"C1-H7\" is not a range of keys from low to high", 2},
        {"--pitch 220 --instrument " + at("x.sf2") + " --keys C7-C1", "--keys: \"C7-C1\"", 2},
        {"--pitch 220 --instrument " + at("x.sfz") + " --keys 0-128", "--keys: \"0-128\"", 2},
        {"--pitch 220 --instrument " + at("x.sf2") + " --step 5", "--step: 5 is not between 1 and 4", 2},
        {"--pitch 220 --instrument " + at("x.sf2") + " --step 0", "--step: 0 is not between 1 and 4", 2},
        {"--pitch 220 --instrument " + at("x.sf2") + " --step two", "--step", 2},
        {"--pitch 220 --keys C1-C7 -o " + at("x.wav"), "requires", 2},
        {"--pitch 220 --note C3 --instrument " + at("x.sf2"), "excludes", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const RendererOutcome run = render(c.arguments);
        EXPECT_EQ(run.status, c.status);
        // One newline means one line: no usage text and no second error may follow the message.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_TRUE(run.err.starts_with("tonalis1-render: ")) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    // Checked once after all the cases, so a failure here says that some refused command left a
    // file behind, but not which one.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1) << "only broken.tnw";
}

TEST_F(RendererTest, TheExtensionOrTheFormatOptionChoosesTheSoundFileType)
{
    struct Case {
        std::string arguments;
        const char* file;
        int format;
    };
    // c.WAV shows that the case of the extension does not matter. Names without an extension take
    // 16-bit WAV unless --format says otherwise.
    const Case cases[] = {
        {"-o", "a.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        {"--format wav24 -o", "b.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_24},
        {"--format float -o", "c.WAV", SF_FORMAT_WAV | SF_FORMAT_FLOAT},
        {"--float -o", "d.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT},
        {"-o", "e.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
        {"--format flac -o", "f.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
        {"-o", "g.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
        {"-o", "h.oga", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
        {"-o", "no-extension", SF_FORMAT_WAV | SF_FORMAT_PCM_16},  // written under the name given
        {"--format ogg -o", "no-extension-either", SF_FORMAT_OGG | SF_FORMAT_VORBIS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments + " " + c.file);
        const RendererOutcome run = render("--pitch 220 " + c.arguments + " " + at(c.file));
        ASSERT_EQ(run.status, 0) << run.err;
        const WavContent written = readWav(at(c.file));
        EXPECT_EQ(written.info.format, c.format);
        // Only type and length are compared, since Vorbis is lossy and its samples would not
        // match. The length must still be exact, without padding from the encoder's blocks.
        EXPECT_EQ(written.info.frames, 22050);
    }
}

TEST_F(RendererTest, EqualRendersGiveEqualFilesInEveryType)
{
    // Some types can differ from run to run without care: an Ogg stream carries a serial number,
    // and the PEAK chunk libsndfile can write into a float WAV carries a time stamp.
    for (const std::string type : {"wav16", "wav24", "float", "flac", "ogg"}) {
        const std::string first = at(("first-" + type).c_str()), second = at(("second-" + type).c_str());
        ASSERT_EQ(render("--pitch 330 --format " + type + " -o " + first).status, 0);
        ASSERT_EQ(render("--pitch 330 --format " + type + " -o " + second).status, 0);
        // Compares inside EXPECT_TRUE so that a failure prints the type and not the contents of
        // two binary files.
        EXPECT_TRUE(fileBytes(first) == fileBytes(second)) << type << " files differ";
    }
}

// No sound server and no sound card in reach, as in the audio tests; leak
// checking is off because the sound libraries leak a little on their own.
TEST_F(RendererTest, PlayThatCannotPlayFailsWithTheSoundModulesReason)
{
    // Started directly instead of through render, because the environment has to be set for this
    // one command and both output streams are wanted in a single text.
    const std::string command = std::string("PULSE_SERVER=unix:/nonexistent/tonalis1/native ALSA_CONFIG_PATH=") +
                                NO_DEVICES_CONF + " ASAN_OPTIONS=detect_leaks=0 " + RENDERER_PATH +
                                " --pitch 220 --play 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string both;
    char buffer[4096];
    // Reads to the end of the output before pclose, so the renderer never writes into a pipe that
    // is already closed.
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        both.append(buffer, n);
    const int status = pclose(pipe);
    // The exit status means something only if the command ended by itself, so this has to be
    // asserted before WEXITSTATUS is used.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // The entire output is compared, so the sound module's reason must come first and nothing else
    // may be printed.
    EXPECT_EQ(both,
              "soundOutOpen() : Couldn't find any audio outputs\n"
              "tonalis1-render: the sound could not be played\n");
}

TEST_F(RendererTest, HelpAndVersionSucceedOnlyOnceTheyAreWritten)
{
    const RendererOutcome help = render("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--pitch"), std::string::npos);
    const RendererOutcome version = render("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "tonalis1-render 2.1\n");

    for (const char* option : {"--help", "--version"}) {
        // Writing to /dev/full fails with "No space left on device". Buffered output may meet that
        // error only when it is flushed, so the renderer has to flush and check before it reports
        // success.
        const RendererOutcome full = render(std::string(option) + " >/dev/full");
        EXPECT_EQ(full.status, 1) << option;
        EXPECT_EQ(full.err, "tonalis1-render: cannot write to standard output: No space left on device\n");
    }
}
