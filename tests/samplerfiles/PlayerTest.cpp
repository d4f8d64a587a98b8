// Players that no one here wrote read the SoundFont: fluidsynth renders a
// song of every key headless, and sf2dump (gigtools) lists what it finds.

#include "SamplerTestSupport.h"

#include "InstrumentFile.h"
#include "KeyZones.h"
#include "NoteName.h"
#include "SamplerInstrument.h"
#include "SoundMeasures.h"
#include "VelocityLaw.h"

#include "SpectrumProbe.h"

#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstdio>
#include <sstream>
#include <sys/wait.h>

namespace {

constexpr int rate = 22050;

struct MidiNote {
    int key;
    int velocity;
    double on;   // seconds
    double off;
    int channel = 0;  // 9 is MIDI channel 10, the drums
};

void putVariableLength(std::string& out, std::uint32_t value)
{
    std::string bytes(1, static_cast<char>(value & 0x7F));
    while ((value >>= 7) != 0)
        bytes.insert(bytes.begin(), static_cast<char>((value & 0x7F) | 0x80));
    out += bytes;
}

std::string bigEndian(std::uint32_t value, int bytes)
{
    std::string out;
    for (int i = bytes - 1; i >= 0; --i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    return out;
}

// A standard MIDI file of one track, a millisecond to the tick: 1000 ticks
// to the quarter note at a quarter note a second.
std::string midiFile(const std::vector<MidiNote>& notes)
{
    std::vector<std::pair<std::uint32_t, std::string>> events;
    for (const MidiNote& note : notes) {
        events.push_back({static_cast<std::uint32_t>(std::lround(note.on * 1000)),
                          std::string{static_cast<char>(0x90 | note.channel), static_cast<char>(note.key),
                                      static_cast<char>(note.velocity)}});
        events.push_back({static_cast<std::uint32_t>(std::lround(note.off * 1000)),
                          std::string{static_cast<char>(0x80 | note.channel), static_cast<char>(note.key), '\0'}});
    }
    std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string track = std::string("\0\xFF\x51\x03", 4) + bigEndian(1000000, 3);
    std::uint32_t now = 0;
    for (const auto& [tick, message] : events) {
        putVariableLength(track, tick - now);
        track += message;
        now = tick;
    }
    // The track ends half a second after its last note, so that a player
    // that stops at its end still lets that note fade.
    putVariableLength(track, 500);
    track += std::string("\xFF\x2F\0", 3);
    return "MThd" + bigEndian(6, 4) + bigEndian(0, 2) + bigEndian(1, 2) + bigEndian(1000, 2) + "MTrk" +
           bigEndian(static_cast<std::uint32_t>(track.size()), 4) + track;
}

struct CommandOutcome {
    int status = -1;
    std::string out;
    std::string err;
};

CommandOutcome runProgram(const std::string& command, const fs::path& errFile)
{
    CommandOutcome outcome;
    FILE* pipe = popen((command + " </dev/null 2>" + errFile.string()).c_str(), "r");
    if (pipe == nullptr)
        return outcome;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        outcome.out.append(buffer, n);
    const int status = pclose(pipe);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    outcome.err = fileBytes(errFile);
    return outcome;
}

bool installed(const char* program)
{
    return std::system((std::string("command -v ") + program + " >/dev/null").c_str()) == 0;
}

// What fluidsynth says: nothing, for a font it reads whole and that has a
// preset for every channel, the drum channel's bank 128 included.
std::string complaintsOf(const std::string& err)
{
    std::string complaints;
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            complaints += line + "\n";
    return complaints;
}

// The song played on the font by fluidsynth, headless: the left channel.
std::vector<float> playedByFluidsynth(const fs::path& font, const std::vector<MidiNote>& song, const fs::path& folder,
                                      int playRate = rate)
{
    std::ofstream(folder / "song.mid", std::ios::binary) << midiFile(song);
    const fs::path out = folder / "played.wav";
    const CommandOutcome run = runProgram("fluidsynth -ni -q -F " + out.string() +
                                              " -T wav -O float -r " + std::to_string(playRate) + " -R 0 -C 0 -g 1.0 " + font.string() + " " +
                                              (folder / "song.mid").string(),
                                          folder / "fluidsynth.txt");
    EXPECT_EQ(run.status, 0);
    // It exits 0 and writes silence when it cannot load a font.
    EXPECT_EQ(complaintsOf(run.err), "");
    SF_INFO info{};
    SNDFILE* file = sf_open(out.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        ADD_FAILURE() << "fluidsynth wrote no sound file";
        return {};
    }
    std::vector<float> frames(static_cast<size_t>(info.frames * info.channels));
    sf_readf_float(file, frames.data(), info.frames);
    sf_close(file);
    EXPECT_EQ(info.samplerate, playRate);
    std::vector<float> left;
    for (size_t i = 0; i < frames.size(); i += static_cast<size_t>(info.channels))
        left.push_back(frames[i]);
    const float peak = left.empty() ? 0.0f : std::fabs(*std::max_element(left.begin(), left.end(), [](float a, float b) {
        return std::fabs(a) < std::fabs(b);
    }));
    EXPECT_GT(peak, 0.01f) << "fluidsynth played silence";
    return left;
}

// The frames of a note, which sounds from its onset to its last frame
// before `to`.
struct Heard {
    int onset = -1;
    int end = -1;
};

Heard noteBetween(const std::vector<float>& sound, double from, double to)
{
    Heard heard;
    const int last = std::min(static_cast<int>(to * rate), static_cast<int>(sound.size()));
    for (int k = static_cast<int>(from * rate); k < last; ++k) {
        if (heard.onset < 0 && std::fabs(sound[k]) > 1e-4f)
            heard.onset = k;
        if (std::fabs(sound[k]) > 1e-5f)
            heard.end = k + 1;
    }
    return heard;
}

double rms(const std::vector<float>& sound, double from, double to)
{
    const auto begin = static_cast<std::size_t>(from * rate), end = static_cast<std::size_t>(to * rate);
    return end > begin ? rmsLevel(sound, begin, end - begin) : 0.0;
}

// The pure tone silenced by the time envelope's last column: it does not sustain.
Patch endingTone()
{
    Patch design = toneDesign();
    design.timeEnvelope.back() = 0.0f;
    return design;
}

// How long a sample sounds at its own pitch: up to its last sample above silence.
double soundingLength(const Patch& design, int note)
{
    const std::vector<std::int16_t> samples = noteAsPlayed(design, note);
    const auto last = std::find_if(samples.rbegin(), samples.rend(), [](std::int16_t s) { return s != 0; });
    return static_cast<double>(samples.rend() - last);
}

class PlayerTest : public ScratchFolderTest {
protected:
    void SetUp() override
    {
        ScratchFolderTest::SetUp();
        for (const char* program : {"fluidsynth", "sf2dump"})
            if (!installed(program))
                FAIL() << program << " is missing: scripts/setup.sh test installs it";
        // A pure tone, so that every zero crossing is the fundamental's,
        // which ends with its second, so that a sample's length tells which
        // one a key plays.
        const std::optional<SamplerInstrument> instrument = renderInstrument(endingTone(), "tone", keys, step);
        ASSERT_TRUE(writeInstrumentFile(font(), *instrument, InstrumentFormat::soundFont2));
    }

    fs::path font() const { return folder / "tone.sf2"; }

    const KeyRange keys{24, 96};  // C1 to C7
    const int step = 3;           // no key halfway between two samples
};

}  // namespace

TEST_F(PlayerTest, FluidsynthPlaysEveryKeyAtItsPitchFromTheNearestSample)
{
    // Every key in turn, held past the end of its sample.
    std::vector<MidiNote> song;
    for (int key = keys.low; key <= keys.high; ++key) {
        const double on = 0.1 + 1.2 * (key - keys.low);
        song.push_back({key, 127, on, on + 1.1});
    }
    const std::vector<float> sound = playedByFluidsynth(font(), song, folder);
    ASSERT_FALSE(sound.empty());

    for (const MidiNote& note : song) {
        SCOPED_TRACE(noteName(note.key));
        const Heard heard = noteBetween(sound, note.on - 0.05, note.off + 0.05);
        ASSERT_GE(heard.onset, 0) << "not heard";
        // A sample played a semitone up lasts 2^(-1/12) of its second: the
        // length tells which sample sounds.
        const double length = heard.end - heard.onset;
        int playedRoot = -1;
        double closest = 1e9;
        for (int root = keys.low; root <= keys.high; root += step) {
            const double expected = soundingLength(endingTone(), root) / std::pow(2.0, (note.key - root) / 12.0);
            if (std::fabs(length - expected) < closest) {
                closest = std::fabs(length - expected);
                playedRoot = root;
            }
        }
        const int nearestRoot = keys.low + step * ((note.key - keys.low + step / 2) / step);
        EXPECT_EQ(playedRoot, nearestRoot) << length << " frames long";
        EXPECT_LT(closest, 100.0) << length << " frames long";

        const double frequency = crossingRate(sound, rate, heard.onset + rate / 10, heard.onset + rate * 6 / 10);
        EXPECT_NEAR(1200.0 * std::log2(frequency / noteFrequency(note.key)), 0.0, 1.0) << frequency << " Hz";
    }
}

TEST_F(PlayerTest, VelocityFollowsTheInstrumentsSquareLawAndALetGoKeyFadesOverAbout30Ms)
{
    const std::vector<MidiNote> song = {{60, 127, 0.1, 0.9}, {60, 64, 1.1, 1.9}, {60, 127, 2.1, 2.6}};
    const std::vector<float> sound = playedByFluidsynth(font(), song, folder);
    ASSERT_FALSE(sound.empty());

    const double loud = rms(sound, 0.2, 0.6), soft = rms(sound, 1.2, 1.6);
    EXPECT_NEAR(20.0 * std::log10(soft / loud), 20.0 * std::log10(velocityGain(64) / velocityGain(127)), 0.25);

    // Held until 2.6 s, then faded: silent (60 dB down) within about 30 ms
    // of the note-off, but not at once.
    const double held = rms(sound, 2.5, 2.59);
    double fadedAt = 0.0;
    for (double t = 2.6; t < 2.7; t += 0.001)
        if (rms(sound, t, t + 0.002) < held / 1000.0) {
            fadedAt = t - 2.6;
            break;
        }
    EXPECT_GT(fadedAt, 0.010);
    EXPECT_LT(fadedAt, 0.045);
}

TEST_F(PlayerTest, Sf2dumpReadsEveryZoneWithItsKeysRootAndSampleRate)
{
    const CommandOutcome dump = runProgram("sf2dump " + font().string(), folder / "sf2dump.txt");
    ASSERT_EQ(dump.status, 0) << dump.out << dump.err;
    const std::vector<KeyZone> zones = keyZones(keys, step);
    EXPECT_NE(dump.out.find("Bank Name: tone\n"), std::string::npos);
    EXPECT_NE(dump.out.find("Samples (" + std::to_string(zones.size()) + ")"), std::string::npos);
    EXPECT_NE(dump.out.find("Instruments (1)"), std::string::npos);
    EXPECT_NE(dump.out.find("Presets (2)"), std::string::npos) << "bank 0 and the drums' bank 128";

    // sf2dump's lines: "\ttone C1 (Depth: 16, SampleRate: 22050, Pitch: 24, Pitch Correction: 0 )", and
    // for each region "Sample: tone C1, Fine Tune: 0, Overriding Root Key: 24" with "Key range=24-25"
    // on the line after it.
    std::string samples, regions, region;
    std::istringstream lines(dump.out);
    for (std::string line; std::getline(lines, line);) {
        char name[32] = {};
        int rate = 0, pitch = 0, root = 0, low = 0, high = 0;
        if (std::sscanf(line.c_str(), "\ttone %31s (Depth: 16, SampleRate: %d, Pitch: %d, Pitch Correction: 0",
                        name, &rate, &pitch) == 3)
            samples += "tone " + std::string(name) + " " + std::to_string(rate) + " " + std::to_string(pitch) + "\n";
        const size_t sample = line.find("Sample: tone ");
        if (sample != std::string::npos &&
            std::sscanf(line.c_str() + sample, "Sample: tone %31[^,], Fine Tune: 0, Overriding Root Key: %d", name,
                        &root) == 2)
            region = "tone " + std::string(name) + " " + std::to_string(root) + " ";
        const size_t range = line.find("Key range=");
        if (!region.empty() && range != std::string::npos &&
            std::sscanf(line.c_str() + range, "Key range=%d-%d", &low, &high) == 2) {
            regions += region + std::to_string(low) + "-" + std::to_string(high) + "\n";
            region.clear();
        }
    }
    std::string expectedSamples, expectedRegions;
    for (const KeyZone& zone : zones) {
        const std::string name = "tone " + noteName(zone.root);
        expectedSamples += name + " 22050 " + std::to_string(zone.root) + "\n";
        expectedRegions += name + " " + std::to_string(zone.root) + " " + std::to_string(zone.low) + "-" +
                           std::to_string(zone.high) + "\n";
    }
    EXPECT_EQ(samples, expectedSamples);
    EXPECT_EQ(regions, expectedRegions);
    size_t releases = 0;
    for (size_t at = dump.out.find("EG1Release=0.0299"); at != std::string::npos;
         at = dump.out.find("EG1Release=0.0299", at + 1))
        ++releases;
    EXPECT_EQ(releases, zones.size());
}

// A key held for ten seconds on an exported SoundFont, at the rates a
// sampler plays at. The plain tone's partials keep their levels through the
// second, so from its first moments on, across the sustain's start and
// every time the loop goes round, each stays within 0.1 dB in 100 ms
// windows, and nothing sounds between the partials above -60 dB, as in the
// live instrument.
TEST_F(PlayerTest, FluidsynthHoldsAnExportedNoteAsTheLiveInstrumentDoes)
{
    const Patch design = readPatchFile(fs::path(EXAMPLES_DIR) / "plain-tone.tnw");
    for (int playRate : {44100, 48000}) {
        SCOPED_TRACE(std::to_string(playRate) + " Hz");
        const std::optional<SamplerInstrument> instrument =
            renderInstrument(design, "plain", {57, 57}, 1, nullptr, {playRate, 0.03});
        const fs::path font = folder / "plain.sf2";
        ASSERT_TRUE(writeInstrumentFile(font, *instrument, InstrumentFormat::soundFont2));
        const std::vector<float> sound = playedByFluidsynth(font, {{57, 127, 0.1, 10.1}}, folder, playRate);
        const Heard heard = noteBetween(sound, 0.05, 10.0);
        ASSERT_GE(heard.onset, 0);
        const auto onset = static_cast<size_t>(heard.onset);

        std::vector<double> hz;
        for (int partial = 1; partial <= 22; ++partial)
            hz.push_back(220.0 * partial * 1.000171);  // the design's own tuning
        const int window = playRate / 10;
        const size_t end = onset + static_cast<size_t>(9.5 * playRate);
        const size_t first = onset + static_cast<size_t>(playRate / 5);
        const std::vector<double> atEnd = spectrum::amplitudesOf(sound, first, window, playRate, hz);
        for (size_t at = first; at + static_cast<size_t>(window) < end; at += static_cast<size_t>(window) * 4) {
            const std::vector<double> now = spectrum::amplitudesOf(sound, at, window, playRate, hz);
            for (size_t i = 0; i < hz.size(); ++i)
                ASSERT_NEAR(20 * std::log10(now[i] / atEnd[i]), 0.0, 0.1) << hz[i] << " Hz at " << at;
            if (at > onset + static_cast<size_t>(playRate)) {  // held
                EXPECT_LT(spectrum::strongestBetween(spectrum::magnitudes(sound, at, 8192), playRate, hz), -60.0)
                    << "at " << static_cast<double>(at - onset) / playRate << " s";
            }
        }
    }
}

// An instrument exported as Export Instrument offers it first, every MIDI
// key at 44,100 Hz, sounds in fluidsynth on every key from C-1 to G9 at its
// pitch, and on MIDI channel 10, the drum channel, as on channel 1.
TEST_F(PlayerTest, AnExportOfTheDefaultRangeSoundsOnEveryKeyAndOnTheDrumChannel)
{
    constexpr int playRate = instrumentRates[0];
    const std::optional<SamplerInstrument> instrument =
        renderInstrument(endingTone(), "tone", everyMidiKey, 1, nullptr, {playRate, 0.03});
    const fs::path font = folder / "every-key.sf2";
    ASSERT_TRUE(writeInstrumentFile(font, *instrument, InstrumentFormat::soundFont2));
    std::vector<MidiNote> song;
    for (int key = everyMidiKey.low; key <= everyMidiKey.high; ++key)
        song.push_back({key, 127, 0.1 + 0.3 * key, 0.1 + 0.3 * key + 0.25});
    const double drums = 0.1 + 0.3 * 128;
    song.push_back({60, 127, drums, drums + 0.5, 9});
    song.push_back({60, 127, drums + 0.6, drums + 1.1, 0});
    song.push_back({33, 127, drums + 1.2, drums + 1.7, 9});
    const std::vector<float> sound = playedByFluidsynth(font, song, folder, playRate);
    ASSERT_FALSE(sound.empty());

    const auto frame = [](double seconds) { return static_cast<std::size_t>(seconds * playRate); };
    const auto level = [&](double from, double to) { return rmsLevel(sound, frame(from), frame(to) - frame(from)); };
    const auto cents = [&](const MidiNote& note) {
        const double hz = crossingRate(sound, playRate, static_cast<int>(frame(note.on + 0.05)),
                                       static_cast<int>(frame(note.off - 0.01)));
        return 1200.0 * std::log2(hz / noteFrequency(note.key));
    };
    for (const MidiNote& note : song) {
        SCOPED_TRACE(noteName(note.key) + " on channel " + std::to_string(note.channel + 1));
        EXPECT_GT(level(note.on + 0.02, note.off), 0.01) << "heard";
        // Zero crossings count a pitch where a fifth of a second holds ten cycles.
        if (noteFrequency(note.key) > 50.0) {
            EXPECT_NEAR(cents(note), 0.0, 2.0);
        }
    }
    const double drumLevel = level(drums + 0.05, drums + 0.45), melodyLevel = level(drums + 0.65, drums + 1.05);
    EXPECT_NEAR(20.0 * std::log10(drumLevel / melodyLevel), 0.0, 0.1) << "the drum channel as loud as the first";
}
