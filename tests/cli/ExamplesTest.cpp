// Every example design loads and renders to a finite sound that is heard, and
// sounds the way the manual's table of examples says (docs/manual.md): each claim is measured
// on what the design renders, so the descriptions cannot drift from it.

#include "HeldNote.h"
#include "NoteSampleMaker.h"
#include "Patch.h"
#include "SampleClock.h"
#include "SoundMeasures.h"
#include "SpectrumProbe.h"
#include "SoundModel.h"
#include "VelocityLaw.h"

#include <gtest/gtest.h>


#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <future>
#include <limits>
#include <numeric>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int width = 588;  // the panels' width in the window

void loadExample(const std::string& file)
{
    createAllCurves(width);
    applyPatch(readPatchFile(fs::path(EXAMPLES_DIR) / file));
    regenerate();
}

// The first sample of the tail after the pitch curve's last segment, where
// every partial fades out alike whatever the design.
int tailStart(const Wave1& wave)
{
    return wave.count / pitchCount * pitchCount;
}

struct PartialFall {
    float freq;
    double db;  // infinite for a partial that ends in silence
};

// How far each partial of the design falls over the second: its loudest
// sample in the first fiftieth of a second against the last fiftieth before
// the tail, each partial rendered alone through the design's curves.
std::vector<PartialFall> partialFalls()
{
    std::vector<PartialFall> falls;
    Wave1 alone(mixWave.count, mixWave.rate);
    const int window = alone.rate / 50;
    const int tail = tailStart(alone);
    for (const Harmonic* partial = partials.head; partial != nullptr; partial = partial->next) {
        renderPartial(alone, partial->freq, partial->amp);
        const double end = peakLevel(alone, tail - window, tail);
        const double db = end > 0.0 ? decibels(peakLevel(alone, 0, window) / end) : std::numeric_limits<double>::infinity();
        falls.push_back({partial->freq, db});
    }
    return falls;
}

struct PitchPoint {
    double seconds;
    double cents;  // from the partial's own frequency
};

// The pitch at which one partial of `freq` Hz sounds through the design's
// pitch curve, period by period from its rising zero crossings, up to the
// tail's last fiftieth of a second, where the curve's last column takes
// over at once.
std::vector<PitchPoint> pitchTrack(float freq)
{
    Wave1 alone(mixWave.count, mixWave.rate);
    renderPartial(alone, freq, 0.5f);
    const int end = tailStart(alone) - alone.rate / 50;
    std::vector<PitchPoint> track;
    double lastCrossing = -1.0;
    for (int i = 1; i < end; ++i) {
        const float before = alone.data[i - 1];
        const float after = alone.data[i];
        if (before >= 0.0f || after < 0.0f)
            continue;
        const double crossing = i - 1 + before / (before - after);
        if (lastCrossing >= 0.0) {
            const double heard = alone.rate / (crossing - lastCrossing);
            track.push_back({crossing / alone.rate, 1200.0 * std::log2(heard / freq)});
        }
        lastCrossing = crossing;
    }
    return track;
}

double widestSwing(const std::vector<PitchPoint>& track, double from, double to)
{
    double widest = 0.0;
    for (const PitchPoint& point : track)
        if (point.seconds >= from && point.seconds < to)
            widest = std::max(widest, std::fabs(point.cents));
    return widest;
}

// The swings up above the centre, the first one from the start, counted
// with some slack so that a ripple around the centre does not count.
int upwardSwings(const std::vector<PitchPoint>& track)
{
    constexpr double slack = 15.0;
    int swings = 0;
    bool below = true;
    for (const PitchPoint& point : track) {
        if (point.cents < -slack)
            below = true;
        if (below && point.cents > slack) {
            ++swings;
            below = false;
        }
    }
    return swings;
}

// "the 220 Hz harmonic series, as Create makes it ... peaks at 0.47"
void soundsAsCreateMakesIt()
{
    const std::vector<float> loaded(mixWave.data.get(), mixWave.data.get() + mixWave.count);
    EXPECT_NEAR(*std::max_element(loaded.begin(), loaded.end()), 0.47, 0.005);

    const PanelHeights heights;
    partials.clear();
    mixWave.clear();
    resetCurves(heights.spectrum, heights.pitch);
    makeHarmonics(220.0f, nullptr);
    renderAll(mixWave, partials);
    EXPECT_EQ(partials.count(), 22);
    EXPECT_EQ(loaded, std::vector<float>(mixWave.data.get(), mixWave.data.get() + mixWave.count));
}

void highsDieFirst();

// The loudness of `freq` Hz in 50 ms of what Play sends from sample `start`:
// the Hann-windowed component at that frequency.
double componentAt(const std::vector<std::int16_t>& sent, double freq, int start, int rate)
{
    const int n = rate / 20;
    double re = 0.0, im = 0.0, weight = 0.0;
    for (int k = 0; k < n; ++k) {
        const double hann = 0.5 - 0.5 * std::cos(2.0 * M_PI * k / (n - 1));
        const double phase = 2.0 * M_PI * freq * k / rate;
        re += sent[static_cast<size_t>(start + k)] * hann * std::cos(phase);
        im += sent[static_cast<size_t>(start + k)] * hann * std::sin(phase);
        weight += hann;
    }
    return 2.0 * std::hypot(re, im) / weight;
}

// How far the fundamental falls from the first 50 ms of what Play sends to
// the last 50 ms before the tail.
double fundamentalFall(const Wave1& wave)
{
    const std::vector<std::int16_t> sent = wave.toPcm16(32767);
    const double fundamental = partials.fundamental;
    const int end = tailStart(wave) - wave.rate / 20;
    return decibels(componentAt(sent, fundamental, 0, wave.rate) / componentAt(sent, fundamental, end, wave.rate));
}

// "the highs dying first": every partial falls further than each one an
// octave or more below it; "its 220 Hz fundamental falls about 31 dB over
// the second, 10.5 dB before the time envelope"; "the partials above
// 2.5 kHz fall about 30 dB before it".
void soundsLikeABell()
{
    EXPECT_NEAR(fundamentalFall(outWave), 31.0, 0.5) << "with the time envelope";
    EXPECT_NEAR(fundamentalFall(mixWave), 10.5, 0.5) << "before it";
    for (const PartialFall& fall : partialFalls()) {
        if (fall.freq > 2500.0f) {
            EXPECT_NEAR(fall.db, 29.6, 0.5) << fall.freq << " Hz";
        }
    }
    highsDieFirst();
}

// "the highs dying first": every partial falls further than each one an
// octave or more below it.
void highsDieFirst()
{
    const std::vector<PartialFall> falls = partialFalls();
    std::string outOfOrder;
    for (const PartialFall& low : falls) {
        for (const PartialFall& high : falls) {
            if (high.freq >= 2.0f * low.freq && !(high.db > low.db)) {
                outOfOrder += std::to_string(high.freq) + " Hz falls " + std::to_string(high.db) + " dB, " +
                              std::to_string(low.freq) + " Hz " + std::to_string(low.db) + " dB\n";
            }
        }
    }
    EXPECT_EQ(outOfOrder, "");
}

// "partials above 1 kHz fade out over the second ... the fundamental grows"
void darkens()
{
    const std::vector<PartialFall> falls = partialFalls();
    EXPECT_LT(falls.front().db, 0.0) << "the fundamental falls " << falls.front().db << " dB";
    for (const PartialFall& fall : falls) {
        if (fall.freq >= 1000.0f) {
            EXPECT_GT(fall.db, 25.0) << fall.freq << " Hz falls only " << fall.db << " dB";
        }
    }
}

// "three slow swings ... from about half a semitone in the first quarter of
// the second to two semitones near its end"
void swingsWidenTowardTheEnd()
{
    const std::vector<PitchPoint> track = pitchTrack(330.0f);
    EXPECT_EQ(upwardSwings(track), 3);
    const double first = widestSwing(track, 0.0, 0.25);
    const double last = widestSwing(track, 0.75, 1.0);
    EXPECT_GT(first, 40.0);
    EXPECT_LT(first, 70.0);
    EXPECT_GT(last, 180.0);
    EXPECT_LT(last, 220.0);
}

// "dies within half a second"
void diesWithinHalfASecond()
{
    const float peak = peakLevel(outWave, 0, outWave.count);
    const float after = peakLevel(outWave, outWave.rate / 2, outWave.count);
    EXPECT_LT(decibels(after / peak), -40.0);
}

// The design of the example just loaded, held for three seconds as a key
// holds it, at the design's own rate: every partial louder than -40 dB of
// the strongest keeps its level, in 100 ms windows from the end of the
// second on, within 0.1 dB.
void holdsItsLevelsWhileHeld(const std::string& file)
{
    const NoteDesign design = noteDesignOf(readPatchFile(fs::path(EXAMPLES_DIR) / file));
    const int note = static_cast<int>(std::lround(69 + 12 * std::log2(design.fundamental / 440.0)));
    const auto sample = makeNoteSample(design, note, designRate, 1);
    ASSERT_GT(sample->loopLength, 0u) << "it sustains";
    const Wave1 held = playHeldNote(*sample, 3.0, 0.03);
    const std::vector<float> sound(held.data.get(), held.data.get() + held.count);
    const double tuning = 6.28318 / (2.0 * M_PI) * RunningTime(designRate, designRate).settledStep() * designRate;
    std::vector<double> hz;
    for (const PartialTone& tone : noteTones(design, note, designRate))
        hz.push_back(tone.freq * tuning * design.pitchRatio.back());
    const int window = designRate / 10;
    const std::vector<double> atEnd = spectrum::amplitudesOf(sound, designRate, window, designRate, hz);
    const double strongest = *std::max_element(atEnd.begin(), atEnd.end());
    for (int start = designRate; start + window < 3 * designRate; start += window * 3) {
        const std::vector<double> now = spectrum::amplitudesOf(sound, static_cast<size_t>(start), window, designRate, hz);
        for (size_t i = 0; i < hz.size(); ++i) {
            if (atEnd[i] > strongest / 100.0) {
                EXPECT_NEAR(decibels(now[i] / atEnd[i]), 0.0, 0.1) << hz[i] << " Hz at " << start;
            }
        }
    }
}

// "the 1st, 2nd, 3rd, 4th, 6th and 8th harmonics 24 dB or more above the
// others ... every partial ends within 0.5 dB of where it starts ... held,
// every partial keeps its level within 0.1 dB"
void soundsLikeAnOrgan()
{
    for (const Harmonic* partial = partials.head; partial != nullptr; partial = partial->next) {
        const long harmonic = std::lround(partial->freq / partials.fundamental);
        const bool pulled = harmonic == 1 || harmonic == 2 || harmonic == 3 || harmonic == 4 || harmonic == 6 ||
                            harmonic == 8;
        if (pulled)
            EXPECT_GE(partial->amp, 0.75f) << harmonic;
        else
            EXPECT_LE(partial->amp, 0.4f) << harmonic << ": 1.2 levels, 24 dB, below";
    }
    for (const PartialFall& fall : partialFalls())
        EXPECT_NEAR(fall.db, 0.0, 0.5) << fall.freq << " Hz";
    holdsItsLevelsWhileHeld("organ.tnw");
}

// "swells by about 16 dB over its second, 7 dB of it in its partials ...
// held, every partial keeps its level within 0.1 dB"
void swellsAndHolds()
{
    EXPECT_NEAR(fundamentalFall(outWave), -16.0, 0.5) << "with the time envelope";
    for (const PartialFall& fall : partialFalls())
        EXPECT_NEAR(fall.db, -7.0, 0.5) << fall.freq << " Hz";
    holdsItsLevelsWhileHeld("pad.tnw");
}

struct ExampleClaim {
    const char* file;
    void (*measure)();
};

const ExampleClaim claims[] = {
    {"plain-tone.tnw", soundsAsCreateMakesIt},
    {"bell.tnw", soundsLikeABell},
    {"darkening.tnw", darkens},
    {"vibrato.tnw", swingsWidenTowardTheEnd},
    {"pluck.tnw", diesWithinHalfASecond},
    {"organ.tnw", soundsLikeAnOrgan},
    {"pad.tnw", swellsAndHolds},
};

void PrintTo(const ExampleClaim& claim, std::ostream* out)
{
    *out << claim.file;
}

class ExampleSounds : public ::testing::TestWithParam<ExampleClaim> {};

TEST_P(ExampleSounds, AsTheManualSays)
{
    loadExample(GetParam().file);
    GetParam().measure();
}

INSTANTIATE_TEST_SUITE_P(Manual, ExampleSounds, ::testing::ValuesIn(claims),
                         [](const ::testing::TestParamInfo<ExampleClaim>& info) {
                             std::string name = fs::path(info.param.file).stem().string();
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// The design a row of the manual's table describes: "| `bell.tnw` | ...".
std::optional<std::string> describedFile(const std::string& line)
{
    const std::string opening = "| `";
    const size_t close = line.find("` |");
    if (!line.starts_with(opening) || close == std::string::npos)
        return std::nullopt;
    const std::string file = line.substr(opening.size(), close - opening.size());
    if (!file.ends_with(".tnw") || file.find('`') != std::string::npos)
        return std::nullopt;
    return file;
}

std::set<std::string> examplesInFolder()
{
    std::set<std::string> files;
    for (const auto& entry : fs::directory_iterator(EXAMPLES_DIR))
        if (entry.path().extension() == ".tnw")
            files.insert(entry.path().filename().string());
    return files;
}

}  // namespace

TEST(Examples, EachLoadsAndRendersAFiniteSoundThatIsNotSilent)
{
    for (const std::string& file : examplesInFolder()) {
        SCOPED_TRACE(file);
        loadExample(file);
        const float* begin = outWave.data.get();
        const float* end = begin + outWave.count;
        EXPECT_TRUE(std::all_of(begin, end, [](float v) { return std::isfinite(v); }));
        EXPECT_GT(peakLevel(outWave, 0, outWave.count), 0.1f);
    }
    EXPECT_GE(examplesInFolder().size(), 4u);
}

// A design added to the folder or the manual gets its claim measured here.
TEST(Examples, TheManualDescribesEachAndEachClaimIsMeasured)
{
    std::ifstream manual(fs::path(EXAMPLES_DIR).parent_path() / "docs" / "manual.md");
    ASSERT_TRUE(manual);
    std::set<std::string> described;
    bool inSection = false;
    for (std::string line; std::getline(manual, line);) {
        if (line.starts_with("## "))
            inSection = line == "## Example designs";
        else if (inSection)
            if (const std::optional<std::string> file = describedFile(line))
                described.insert(*file);
    }
    std::set<std::string> measured;
    for (const ExampleClaim& claim : claims)
        measured.insert(claim.file);
    EXPECT_EQ(described, examplesInFolder());
    EXPECT_EQ(measured, examplesInFolder());
}

// The window's keys strike at chordVelocity so that a chord of eight notes
// of any example never reaches full scale, however its notes line up: the
// eight loudest notes of the whole MIDI range, each at its own peak (its
// second and its sustain loop), add up to less than full scale. Measured at
// the rate a JACK or PipeWire server runs at.
TEST(Examples, EightNotesAtTheKeysVelocityStayBelowFullScale)
{
    constexpr int rate = 48000;
    const std::set<std::string> files = examplesInFolder();
    std::vector<std::future<double>> sums;
    for (const std::string& file : files)
        sums.push_back(std::async(std::launch::async, [file] {
            const NoteDesign design = noteDesignOf(readPatchFile(fs::path(EXAMPLES_DIR) / file));
            NoteRenderer renderer(design, rate);
            std::vector<float> peaks;
            for (int note = 0; note <= 127; ++note) {
                const auto sample = makeNoteSample(renderer, note, 0);
                float peak = 0.0f;
                for (const float value : sample->samples)
                    peak = std::max(peak, std::fabs(value));
                peaks.push_back(peak);
            }
            std::sort(peaks.rbegin(), peaks.rend());
            return std::accumulate(peaks.begin(), peaks.begin() + 8, 0.0);
        }));
    auto file = files.begin();
    for (auto& sum : sums) {
        const double loudest = sum.get() * velocityGain(chordVelocity);
        EXPECT_LT(loudest, 0.95) << *file++ << ": eight notes at velocity " << chordVelocity;
    }
}
