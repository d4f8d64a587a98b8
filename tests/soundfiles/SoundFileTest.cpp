// The sound file module that the renderer, the window's Export Sound and the
// SFZ export share.

#include "SoundFile.h"

#include "SoundFileFaults.h"

#include "DesignRender.h"
#include "Patch.h"
#include "Pcm.h"
#include "TestFiles.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>

#include <sys/resource.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct Decoded {
    SF_INFO info{};
    std::vector<double> samples;  // integers as they are stored, floats as they are
};

// libsndfile hands integer samples over in the top bits of 32, whatever
// their width; `bits` brings them back down.
Decoded decode(const fs::path& path, int bits = 0)
{
    Decoded file;
    SNDFILE* in = sf_open(path.c_str(), SFM_READ, &file.info);
    if (in == nullptr)
        throw std::runtime_error("cannot read " + path.string() + ": " + sf_strerror(nullptr));
    const auto frames = static_cast<size_t>(file.info.frames);
    if (bits == 0) {
        file.samples.resize(frames);
        // The second resize trims the vector to what was really read, so a file that ends early
        // shows up as fewer samples. The read counts single samples, which equals the frames only
        // for a mono file.
        file.samples.resize(static_cast<size_t>(sf_read_double(in, file.samples.data(), file.info.frames)));
    } else {
        std::vector<int> stored(frames);
        stored.resize(static_cast<size_t>(sf_read_int(in, stored.data(), file.info.frames)));
        // A 16-bit sample of -32768 arrives as -32768 * 65536, and the shift by 32 - 16 brings it
        // back with its sign.
        for (const int sample : stored)
            file.samples.push_back(sample >> (32 - bits));
    }
    sf_close(in);
    return file;
}

// What "Create" at 220 Hz leaves in outWave, with two samples pushed below
// -1.0 the way a mix can dip, to see them held at the lowest value.
const Wave1& createdSound()
{
    // Rendered once, on the first call, and then shared by the tests, which get it as const so
    // that none can change the sound for another.
    static Wave1 wave = [] {
        Wave1 created;
        renderDesignMix(seriesPatch(220.0f), created);
        created.data[100] = -1.0001f;
        created.data[101] = -1.5f;
        return created;
    }();
    return wave;
}

using SoundFileTest = ScratchFolderTest;

// Brings the 16-bit and 24-bit samples to the type decode returns, so that whole vectors can be
// compared. Integers of these widths fit a double exactly.
std::vector<double> asDoubles(const auto& samples)
{
    return {samples.begin(), samples.end()};
}

}  // namespace

TEST(SoundFileTypes, ADialogOffersWav16FirstAndEveryTypeLeadsBackToItself)
{
    const auto types = soundFileTypes();
    ASSERT_EQ(types.size(), 5u);
    EXPECT_EQ(types[0].format, SoundFileFormat::wav16);
    for (const SoundFileType& type : types) {
        SCOPED_TRACE(type.name);
        // Compares addresses: the lookup has to return the entry of the very table that
        // soundFileTypes hands out, not a copy.
        EXPECT_EQ(&soundFileType(type.format), &type);
        EXPECT_EQ(soundFileFormatNamed(type.name), type.format);
        // "song" has no extension, so the chosen type adds its own. Going through again with that
        // path must change nothing: song.wav chosen as 24-bit stays 24-bit.
        const SoundFileChoice named = chooseSoundFile("song", type.format);
        EXPECT_EQ(named.path, fs::path("song." + std::string(type.extension)));
        EXPECT_EQ(named.format, type.format);
        EXPECT_EQ(chooseSoundFile(named.path, type.format).format, type.format) << "the extension it adds keeps it";
    }
    EXPECT_EQ(soundFileFormatNamed("mp3"), std::nullopt);
}

TEST(SoundFileTypes, TheExtensionDecidesAndWavKeepsTheChosenDepth)
{
    using F = SoundFileFormat;
    struct Case {
        fs::path path;
        F chosen;
        fs::path finalPath;
        F format;
    };
    // The extension is matched without regard to case but keeps its spelling in the path. A .wav
    // name chosen as FLAC or Ogg falls back to 16 bits, as the choice names no WAV depth. A dot in
    // a folder's name, or one that starts the file's name, makes no extension.
    const Case cases[] = {
        {"song.wav", F::wav16, "song.wav", F::wav16},        {"song.wav", F::wav24, "song.wav", F::wav24},
        {"song.WAV", F::wavFloat, "song.WAV", F::wavFloat},  {"song.wav", F::flac16, "song.wav", F::wav16},
        {"song.wav", F::oggVorbis, "song.wav", F::wav16},    {"song.flac", F::wav24, "song.flac", F::flac16},
        {"song.Flac", F::oggVorbis, "song.Flac", F::flac16}, {"song.ogg", F::wav16, "song.ogg", F::oggVorbis},
        {"song.oga", F::flac16, "song.oga", F::oggVorbis},  {"song", F::wav24, "song.wav", F::wav24},
        {"song", F::oggVorbis, "song.ogg", F::oggVorbis},  {"v1.2/song", F::flac16, "v1.2/song.flac", F::flac16},
        {".hidden", F::wav16, ".hidden.wav", F::wav16},     {"a.b.flac", F::wav16, "a.b.flac", F::flac16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string() + " chosen as " + std::string(soundFileType(c.chosen).name));
        const SoundFileChoice choice = chooseSoundFile(c.path, c.chosen);
        EXPECT_EQ(choice.path, c.finalPath);
        EXPECT_EQ(choice.format, c.format);
    }
}

TEST(SoundFileTypes, AnUnknownExtensionIsRefusedWithAClearMessage)
{
    // Only the last extension counts, so song.wav.txt is refused. The lone dot of "song." is an
    // extension too, unlike the bare "song", which would be completed.
    for (const char* name : {"song.mp3", "song.wav.txt", "song.", "song.tnw"}) {
        try {
            chooseSoundFile(name, SoundFileFormat::wav16);
            ADD_FAILURE() << "accepted " << name;
        } catch (const SoundFileTypeError& error) {
            const std::string extension = fs::path(name).extension().string();
            EXPECT_EQ(std::string(error.what()), "Cannot write \"" + std::string(name) + "\": \"" + extension +
                                                     "\" is no sound file type known here (.wav, .flac, .ogg)");
        }
    }
}

TEST_F(SoundFileTest, EveryFormatHoldsItsSamplesAtTheBuffersRate)
{
    const Wave1& wave = createdSound();
    const std::vector<std::int16_t> pcm16 = wave.toPcm16(32767);
    // These are the two samples createdSound pushed below -1.0. With the expected values known to
    // be held, the comparisons of the 16-bit files cover that case too.
    ASSERT_EQ(pcm16[100], -32768) << "held, not wrapped round";
    ASSERT_EQ(pcm16[101], -32768);
    // The float file is expected to keep the buffer as it is, so the two pushed samples stay below
    // -1.0 there.
    const std::vector<double> floats(wave.data.get(), wave.data.get() + wave.count);
    struct Case {
        SoundFileFormat format;
        int sndfileFormat;
        int bits;  // of the integers stored, or 0 for floats
        std::vector<double> samples;
    };
    // The integer samples expected are the buffer's own conversions, so this tests that the writer
    // stores those and nothing else.
    const Case cases[] = {
        {SoundFileFormat::wav16, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 16, asDoubles(pcm16)},
        {SoundFileFormat::wav24, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 24, asDoubles(wave.toPcm24())},
        {SoundFileFormat::wavFloat, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 0, floats},
        {SoundFileFormat::flac16, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 16, asDoubles(pcm16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(soundFileType(c.format).name);
        // The WAV formats share the name sound.wav, so each after the first also has to replace an
        // existing file.
        const fs::path path = folder / ("sound." + std::string(soundFileType(c.format).extension));
        writeSoundFile(path, wave, c.format);
        const Decoded file = decode(path, c.bits);
        EXPECT_EQ(file.info.format, c.sndfileFormat);
        EXPECT_EQ(file.info.channels, 1);
        EXPECT_EQ(file.info.samplerate, 22050);
        // Exact equality is right here because none of these four formats loses anything; Ogg
        // Vorbis has a test of its own.
        EXPECT_EQ(file.samples, c.samples);
    }

    // A second rate shows that the file's rate follows the buffer and is not fixed at 22050.
    Wave1 short44100(100, 44100);
    std::copy_n(wave.data.get(), 100, short44100.data.get());
    writeSoundFile(folder / "short.flac", short44100, SoundFileFormat::flac16);
    EXPECT_EQ(decode(folder / "short.flac").info.samplerate, 44100);
    EXPECT_EQ(decode(folder / "short.flac").info.frames, 100);
}

TEST_F(SoundFileTest, OggVorbisComesCloseToTheSound)
{
    const Wave1& wave = createdSound();
    writeSoundFile(folder / "sound.ogg", wave, SoundFileFormat::oggVorbis);
    const Decoded file = decode(folder / "sound.ogg");
    EXPECT_EQ(file.info.format, SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    EXPECT_EQ(file.info.channels, 1);
    EXPECT_EQ(file.info.samplerate, 22050);
    // The loop below indexes up to 20999, so a shorter file has to stop the test here.
    ASSERT_EQ(file.samples.size(), 22050u);
    double error = 0, power = 0;
    for (int i = 1000; i < 21000; ++i) {  // away from the two pushed samples and the ends
        error += std::pow(file.samples[i] - wave.data[i], 2);
        power += std::pow(static_cast<double>(wave.data[i]), 2);
    }
    // Over 20 dB means that the summed squared error is less than a hundredth of the sound's own
    // power.
    EXPECT_GT(10 * std::log10(power / error), 20.0) << "signal to noise in dB";
}

TEST_F(SoundFileTest, EqualSoundsGiveEqualFilesWithNoTimeStampInThem)
{
    const Wave1& wave = createdSound();
    for (const SoundFileType& type : soundFileTypes()) {
        SCOPED_TRACE(type.name);
        // The WAV types share first.wav, which ends up with the last of them in the table. That
        // has to be the float one for the PEAK check after the loop to bear on it.
        const fs::path first = folder / ("first." + std::string(type.extension));
        const fs::path second = folder / ("second." + std::string(type.extension));
        writeSoundFile(first, wave, type.format);
        writeSoundFile(second, wave, type.format);
        // A plain comparison, so that a failure does not print two whole binary files.
        EXPECT_TRUE(fileBytes(first) == fileBytes(second)) << "the two files differ";
    }
    // libsndfile stamps a float WAV's PEAK chunk with the time of writing.
    EXPECT_EQ(fileBytes(folder / "first.wav").find("PEAK"), std::string::npos);
}

TEST_F(SoundFileTest, AFileThatCannotBeWrittenWholeReplacesNothing)
{
    const Wave1& wave = createdSound();
    const fs::path path = folder / "kept.wav";
    std::ofstream(path) << "the old file";

    // A file system that takes no more than a few kilobytes per file.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    ::getrlimit(RLIMIT_FSIZE, &previous);
    rlimit small = previous;
    // Only the soft limit goes down, so the process may raise it again afterwards. With SIGXFSZ
    // ignored, a write past 4096 bytes fails with an error instead of ending the process.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The outcomes are gathered and checked once the limit is lifted, because it holds for every
    // file the process writes, a redirected test log included.
    std::vector<std::string> messages;
    for (const SoundFileType& type : soundFileTypes()) {
        try {
            writeSoundFile(path, wave, type.format);
            // A write that succeeds leaves this word, which lacks the expected beginning and so
            // fails the check below.
            messages.push_back("written");
        } catch (const FileError& error) {
            messages.push_back(error.what());
        }
    }
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, SIG_DFL);

    for (const std::string& message : messages)
        EXPECT_TRUE(message.starts_with("Cannot write \"" + path.string() + "\": ")) << message;
    EXPECT_EQ(fileBytes(path), "the old file");
    EXPECT_EQ(filesInFolder(), 1) << "no temporary file stays behind";
}

TEST_F(SoundFileTest, AFileThatComesOutShortIsFoundBeforeItReplacesAnything)
{
    const fs::path path = folder / "kept.wav";
    std::ofstream(path) << "the old file";
    // The writer reports every sample written while the file holds fewer.
    for (const SoundFileFormat format : {SoundFileFormat::wav16, SoundFileFormat::flac16}) {
        SCOPED_TRACE(soundFileType(format).name);
        // The sound has 22050 samples, so the file holds 22040 while the library reports them all.
        // Only a look at the finished file can tell, and it has to come before the old file is
        // replaced.
        dropSamplesOfNextWrite(10);
        try {
            writeSoundFile(path, createdSound(), format);
            ADD_FAILURE() << "a short file replaced the old one";
        } catch (const FileError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "Cannot write \"" + path.string() + "\": the written file came out incomplete (22040 of 22050 samples)");
        }
        // Disarms a fault that never struck, so that it cannot spill over into the next format or
        // test.
        dropSamplesOfNextWrite(0);
        EXPECT_EQ(fileBytes(path), "the old file");
        EXPECT_EQ(filesInFolder(), 1);
    }
}

TEST_F(SoundFileTest, AFullDiskIsReportedAsSuchForEveryTypeAndReplacesNothing)
{
    // Full from the start, within the header, within the samples.
    for (const long room : {0L, 100L, 5000L}) {
        for (const SoundFileType& type : soundFileTypes()) {
            SCOPED_TRACE(std::string(type.name) + " with room for " + std::to_string(room) + " bytes");
            const fs::path path = folder / ("kept." + std::string(type.extension));
            // The old file goes down before the disk is limited; the unnamed stream closes at the
            // end of the statement, so its text is already stored.
            std::ofstream(path) << "the old file";
            leaveRoomOnDisk(room);
            try {
                writeSoundFile(path, createdSound(), type.format);
                ADD_FAILURE() << "written";
            } catch (const FileError& error) {
                // The message has to name the system's cause, not merely say that the file came
                // out incomplete.
                EXPECT_EQ(std::string(error.what()), "Cannot write \"" + path.string() + "\": No space left on device");
            }
            // The limit does not end by itself, so it is lifted before the checks and before the
            // next round.
            leaveRoomOnDisk(-1);
            EXPECT_TRUE(fileBytes(path) == "the old file") << "the old file was replaced";
            EXPECT_EQ(filesInFolder(), 1);
            // The next type may have another extension, and this file would then count as a second
            // one in the folder.
            fs::remove(path);
        }
    }
}
