// A note rendered at another rate is the same sound as at the design's
// own rate: the 48000 Hz render, brought to 22050 Hz by the converter
// (whose filter passes everything below 10 kHz), matches the 22050 Hz
// render of notes whose partials all lie below 10 kHz, to within 60 dB
// of the note's level.

#include "NoteRender.h"
#include "Patch.h"
#include "Resampler.h"
#include "SampleClock.h"
#include "SpectrumProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

TEST(NotesAtAnyRate, SoundAsAtTheDesignsOwnRateBelow10kHz)
{
    struct Case {
        const char* design;
        int note;
    };
    for (const Case c : {Case{"plain-tone", 69}, Case{"bell", 57}, Case{"vibrato", 57}}) {
        const NoteDesign design = noteDesignOf(readPatchFile(std::string(TONALIS1_EXAMPLES_DIR) + "/" + c.design + ".tnw"));
        Wave1 own, high;
        ASSERT_TRUE(renderNote(design, c.note, 22050, own));
        ASSERT_TRUE(renderNote(design, c.note, 48000, high));
        const std::vector<float> brought =
            resampleSound(std::span<const float>(high.data.get(), static_cast<size_t>(high.count)), 48000, 22050);
        // Away from the converter's edges.
        double difference = 0.0, signal = 0.0;
        for (int k = 22050 / 20; k < 22050 * 19 / 20; ++k) {
            difference += std::pow(brought[static_cast<size_t>(k)] - own.data[k], 2.0);
            signal += std::pow(static_cast<double>(own.data[k]), 2.0);
        }
        const double decibels = 10.0 * std::log10(difference / signal);
        // Measured: -64.5 dB (plain tone), -63.6 dB (bell), -72.0 dB (vibrato).
        EXPECT_LT(decibels, -60.0) << c.design;
    }
}

// The full band at 48 kHz: C7 of the plain tone keeps every partial below
// 24 kHz (eleven of them, up to 23 kHz, where 22050 Hz kept five), each at
// the design's relative level, and nothing folds back between them. What
// lies between them is the phase noise of the running time's angle, which
// the engine rounds to single precision at every rate: it grows with a
// partial's frequency, -62 dB here at 22050 Hz, -55.6 dB with the
// partials up to 23 kHz at 48000 Hz.
TEST(NotesAtAnyRate, AHighNoteKeepsEveryPartialBelowHalfItsRateAndNothingFoldsBack)
{
    const NoteDesign design = noteDesignOf(readPatchFile(std::string(TONALIS1_EXAMPLES_DIR) + "/plain-tone.tnw"));
    constexpr int rate = 48000;
    constexpr int note = 96;  // C7
    EXPECT_EQ(noteTones(design, note, designRate).size(), 5u);
    ASSERT_EQ(noteTones(design, note, rate).size(), 11u);
    Wave1 sound;
    ASSERT_TRUE(renderNote(design, note, rate, sound));
    const std::vector<float> samples(sound.data.get(), sound.data.get() + sound.count);
    std::vector<double> hz;
    const double tuning = 6.28318 / (2.0 * std::numbers::pi) * RunningTime(rate, rate).settledStep() * rate;
    for (const PartialTone& tone : noteTones(design, note, rate))
        hz.push_back(tone.freq * tuning);
    const std::vector<double> levels = spectrum::amplitudesOf(samples, rate * 6 / 10, rate / 10, rate, hz);
    for (std::size_t i = 0; i < hz.size(); ++i)
        EXPECT_NEAR(20.0 * std::log10(levels[i] / levels[0]), 0.0, 0.2) << hz[i] << " Hz: as loud as the fundamental";
    EXPECT_LT(spectrum::strongestBetween(spectrum::magnitudes(samples, rate * 6 / 10, 8192), rate, hz), -54.0);
}
