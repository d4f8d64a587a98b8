#include "SoundModelFixture.h"

#include "NoteName.h"
#include "NoteRender.h"
#include "Patch.h"
#include "SameBits.h"
#include "SoundMeasures.h"

#include <cmath>
#include <cstring>
#include <limits>

using NoteRenderTest = SoundModelTest;

namespace {

// The design's own sound as the window makes it after any edit: the patch
// loaded into the sound model and both sounds rebuilt.
void renderDesignInTheModel(const Patch& patch)
{
    createAllCurves(588);
    applyPatch(patch);
    regenerate();
}

}  // namespace

TEST(NoteNames, NumbersAndNamesBothWays)
{
    struct Case {
        const char* text;
        std::optional<int> note;
    };
    const Case cases[] = {
        {"48", 48}, {"C3", 48},  {"c3", 48},  {"A4", 69},  {"C-1", 0},   {"G9", 127},        {"Bb2", 46},
        {"F#4", 66}, {"E#4", 65}, {"0", 0},   {"127", 127}, {"128", {}},  {"-1", {}},         {"G#9", {}},
        {"Cb-1", {}}, {"H3", {}}, {"C", {}},  {"", {}},    {"C3x", {}},  {" 48", {}},        {"C10", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseNote(c.text), c.note) << c.text;
    for (int note = lowestNote; note <= highestNote; ++note)
        EXPECT_EQ(parseNote(noteName(note)), note) << noteName(note);
    EXPECT_EQ(noteName(61), "C#4");
    EXPECT_EQ(noteFrequency(69), 440.0);
    EXPECT_EQ(noteFrequency(57), 220.0);
    EXPECT_NEAR(noteFrequency(60), 261.6255653005986, 1e-12);
}

TEST(NoteDesigns, TheFundamentalIsThePitchElseTheLowestPartial)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float pitch;
        std::vector<Partial> partials;
        float fundamental;
    };
    const Case cases[] = {
        {220.0f, {{0.5f, 440.0f}}, 220.0f},
        {0.0f, {{0.5f, 300.0f}, {0.5f, 150.0f}, {0.5f, -5.0f}, {0.5f, 0.0f}}, 150.0f},
        {nan, {{0.5f, 300.0f}}, 300.0f},
        {-3.0f, {}, 0.0f},
    };
    for (const Case& c : cases) {
        Patch patch;
        patch.pitch = c.pitch;
        patch.partials = c.partials;
        EXPECT_EQ(fundamentalOf(patch), c.fundamental) << c.pitch;
    }
}

TEST_F(NoteRenderTest, AtTheDesignsOwnPitchANoteIsTheDesignsSound)
{
    // A drawn design at 220 Hz (A3): levels, end levels, a bend and a fade.
    Patch patch = seriesPatch(220.0f);
    for (size_t i = 0; i < patch.partials.size(); ++i)
        patch.partials[i].amp = 0.9f - 0.03f * static_cast<float>(i);
    for (size_t c = 0; c < 588; ++c) {
        patch.envelope[c] = 0.2f + 0.001f * static_cast<float>(c);
        patch.pitchCurve[c].ratio = 1.0f + 0.01f * std::sin(static_cast<float>(c) / 40.0f);
        patch.timeEnvelope[c] = 1.0f - static_cast<float>(c) / 700.0f;
    }
    patch.partials.push_back({0.7f, 1234.5f});  // one that is no harmonic
    renderDesignInTheModel(patch);

    Wave1 note;
    ASSERT_TRUE(renderNote(noteDesignOf(patch), 57, designRate, note, {2}));
    EXPECT_EQ(note.count, designRate);
    EXPECT_EQ(note.rate, designRate);
    EXPECT_TRUE(sameBits(note, outWave));
}

TEST_F(NoteRenderTest, ATransposedPartialKeepsItsOwnLevelsAndSoundsAtTheNote)
{
    // One partial at 1000 Hz, whose own end column fades it out, while the
    // column of the transposed frequency would make it grow.
    Patch patch = seriesPatch(1000.0f);
    patch.partials = {{0.5f, 1000.0f}};
    for (size_t c = 0; c < 588; ++c)
        patch.envelope[c] = c == static_cast<size_t>(frequencyToColumn(1000.0f, 588)) ? 0.0f : 1.0f;
    const NoteDesign design = noteDesignOf(patch);

    const int note = 83;  // B5, 987.77 Hz: a little below the design's pitch
    const std::vector<PartialTone> tones = noteTones(design, note, designRate);
    ASSERT_EQ(tones.size(), 1u);
    EXPECT_EQ(tones[0].freq, static_cast<float>(1000.0 * noteFrequency(note) / 1000.0));
    EXPECT_EQ(tones[0].startLevel, 0.5f);
    EXPECT_EQ(tones[0].endLevel, 0.0f);

    Wave1 wave;
    ASSERT_TRUE(renderNote(design, note, designRate, wave));
    // The engine's running time gains 46 ppm over the first half second.
    EXPECT_NEAR(crossingRate(samplesOf(wave), wave.rate, 0, 11025), noteFrequency(note), noteFrequency(note) * 1e-4);
    EXPECT_GT(peakLevel(wave, 0, 2000), 0.5f);
    EXPECT_LT(peakLevel(wave, 20000, 21000), 0.06f) << "the partial fades to its own end level, 0";
}

TEST_F(NoteRenderTest, PartialsThatWouldReachHalfTheRateAreLeftOutAndTheRestNormalised)
{
    Patch patch = seriesPatch(1.0f);  // 4999 partials at level 0.5
    for (PitchPoint& point : patch.pitchCurve)
        point.ratio = 1.01f;
    const NoteDesign design = noteDesignOf(patch);
    const int note = 120;  // 8372 Hz: only the fundamental fits below 11025 Hz
    const std::vector<PartialTone> tones = noteTones(design, note, designRate);
    ASSERT_EQ(tones.size(), 1u);
    EXPECT_LT(tones[0].freq * 1.01, 11025.0);

    // 10916 Hz of the 1 Hz fundamental at ratio 1.01 reaches 11025 Hz: left out.
    EXPECT_EQ(noteTones(design, 125, designRate).size(), 0u);

    // Normalised by the one partial kept, not by all 4999: it is heard.
    Wave1 wave;
    ASSERT_TRUE(renderNote(design, note, designRate, wave));
    EXPECT_GT(peakLevel(wave, 0, 22050), 0.5f);
    ASSERT_TRUE(renderNote(design, 125, designRate, wave));
    EXPECT_EQ(peakLevel(wave, 0, 22050), 0.0f);
}

TEST_F(NoteRenderTest, ADesignWithNothingToSoundGivesSilence)
{
    Patch patch = seriesPatch(5000.0f);  // no partial below 5000 Hz
    patch.pitch = 0.0f;
    Wave1 wave;
    ASSERT_TRUE(renderNote(noteDesignOf(patch), 60, designRate, wave));
    EXPECT_EQ(peakLevel(wave, 0, wave.count), 0.0f);
}
