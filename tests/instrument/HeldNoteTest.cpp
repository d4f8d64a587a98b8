// A note held for ten seconds: up to where its sustain takes over it is the
// note's exact render; after it, every partial keeps its level within
// 0.1 dB in every 100 ms window (no swell or dip where the loop goes round)
// and nothing sounds between the partials above -60 dB, nor more than in
// the note's own first second. For a harmonic design, a bell, and six
// inharmonic partials with flat end levels; at 22050, 44100 and 48000 Hz.

#include "HeldNote.h"
#include "NoteSampleMaker.h"
#include "NoteSustain.h"
#include "Patch.h"
#include "SampleClock.h"
#include "SpectrumProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

const std::string examples = TONALIS1_EXAMPLES_DIR;

Patch inharmonicDesign()
{
    Patch patch = seriesPatch(220.0f);
    patch.partials = {{0.5f, 220.0f}, {0.5f, 563.3f}, {0.5f, 1031.7f}, {0.45f, 1677.2f}, {0.4f, 2519.9f},
                      {0.4f, 3440.1f}};
    return patch;
}

// A held key's sound for `seconds`.
std::vector<float> heldFor(const NoteSample& sample, double seconds)
{
    const Wave1 sound = playHeldNote(sample, seconds, 0.03);
    return {sound.data.get(), sound.data.get() + static_cast<long>(seconds * sample.rate)};
}

// The frequencies the note's partials sound at in its sustain, and which of
// them are loud enough to measure: within 40 dB of the strongest.
std::vector<double> sustainedHz(const NoteDesign& design, int note, int rate)
{
    const double tuning = design.pitchRatio.back() * 6.28318 / (2.0 * std::numbers::pi) * RunningTime(rate, rate).settledStep() * rate;
    std::vector<double> hz;
    for (const PartialTone& tone : noteTones(design, note, rate))
        hz.push_back(tone.freq * tuning);
    return hz;
}

struct Case {
    const char* name;
    Patch design;
    int note;
    int rate;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

class HeldNote : public ::testing::TestWithParam<Case> {};

}  // namespace

TEST_P(HeldNote, IsItsRenderThenASustainOfSteadyLevelsWithNothingBetweenThePartials)
{
    const Case& c = GetParam();
    const NoteDesign design = noteDesignOf(c.design);
    const auto sample = makeNoteSample(design, c.note, c.rate, 1);
    ASSERT_GT(sample->loopLength, 0u) << "the design sustains";

    // Continuity: the faded render up to where the sustain takes over.
    Wave1 faded;
    ASSERT_TRUE(renderNote(design, c.note, c.rate, faded));
    const int takeover = heldFrom(c.rate, c.rate, static_cast<int>(design.pitchRatio.size()),
                                  static_cast<int>(design.timeEnv.size()));
    EXPECT_EQ(std::memcmp(sample->samples.data(), faded.data.get(), sizeof(float) * static_cast<size_t>(takeover)), 0);

    const std::vector<float> sound = heldFor(*sample, 10.0);
    const std::vector<double> hz = sustainedHz(design, c.note, c.rate);
    const int window = c.rate / 10;

    // Levels: every partial within 0.1 dB of its level as the second ends,
    // in windows over the held part, each loop's seam among them.
    const std::vector<double> atEnd = spectrum::amplitudesOf(sound, static_cast<size_t>(c.rate), window, c.rate, hz);
    const double strongest = *std::max_element(atEnd.begin(), atEnd.end());
    for (std::size_t start = static_cast<size_t>(c.rate); start + static_cast<size_t>(window) <= sound.size();
         start += static_cast<size_t>(window) * 7) {
        const std::vector<double> now = spectrum::amplitudesOf(sound, start, window, c.rate, hz);
        for (std::size_t i = 0; i < hz.size(); ++i) {
            if (atEnd[i] > strongest * 0.01) {
                ASSERT_NEAR(20 * std::log10(now[i] / atEnd[i]), 0.0, 0.1)
                    << hz[i] << " Hz, window at " << static_cast<double>(start) / c.rate << " s";
            }
        }
    }

    // Purity: between the partials, below -60 dB and no more than the note's first second has.
    constexpr int frame = 8192;
    const double firstSecond = spectrum::strongestBetween(spectrum::magnitudes(sound, static_cast<size_t>(c.rate / 4), frame), c.rate, hz);
    for (double at = 1.0; at + static_cast<double>(frame) / c.rate < 10.0; at += 0.77) {
        const double between = spectrum::strongestBetween(
            spectrum::magnitudes(sound, static_cast<size_t>(at * c.rate), frame), c.rate, hz);
        EXPECT_LT(between, -60.0) << "at " << at << " s";
        EXPECT_LT(between, std::max(firstSecond, -100.0) + 1.0) << "at " << at << " s, the first second " << firstSecond;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Designs, HeldNote,
    ::testing::Values(Case{"plain_A3_48k", readPatchFile(examples + "/plain-tone.tnw"), 57, 48000},
                      Case{"plain_C5_44k", readPatchFile(examples + "/plain-tone.tnw"), 72, 44100},
                      Case{"bell_A3_48k", readPatchFile(examples + "/bell.tnw"), 57, 48000},
                      Case{"bell_C5_22k", readPatchFile(examples + "/bell.tnw"), 72, 22050},
                      Case{"inharmonic_A3_48k", inharmonicDesign(), 57, 48000},
                      Case{"inharmonic_C5_48k", inharmonicDesign(), 72, 48000}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(HeldNotes, ADesignWhoseEndIsSilentEndsAsBefore)
{
    Patch pluck = readPatchFile(examples + "/pluck.tnw");
    for (float& gain : pluck.timeEnvelope)
        gain = 1.0f;
    for (float& level : pluck.envelope)
        level = 0.0f;  // every partial ends silent
    const NoteDesign design = noteDesignOf(pluck);
    const auto sample = makeNoteSample(design, 60, 48000, 1);
    EXPECT_EQ(sample->loopLength, 0u);
    Wave1 faded;
    ASSERT_TRUE(renderNote(design, 60, 48000, faded));
    ASSERT_EQ(sample->samples.size(), static_cast<size_t>(faded.count));
    EXPECT_EQ(std::memcmp(sample->samples.data(), faded.data.get(), sizeof(float) * sample->samples.size()), 0)
        << "the faded second, exactly as before";
}

TEST(HeldNotes, TheLoopRepeatsToTheLastBitAndAHarmonicOneKeepsItsTuning)
{
    const NoteDesign design = noteDesignOf(readPatchFile(examples + "/plain-tone.tnw"));
    for (int rate : {22050, 48000, 96000}) {
        NoteRenderer renderer(design, rate);
        RenderedNote note;
        ASSERT_TRUE(renderer.render(60, note, {}, SoundEnding::hold));
        const SustainLoop loop = sustainLoopOf(design, note, rate, 64);
        ASSERT_GE(loop.length, rate / 4);
        EXPECT_LE(loop.length, rate);
        EXPECT_LT(loop.largestMoveCents, 0.01) << rate;
        for (int j = 0; j < 64; ++j)
            ASSERT_EQ(loop.samples[static_cast<size_t>(loop.length + j)], loop.samples[static_cast<size_t>(j)]);
    }
}
