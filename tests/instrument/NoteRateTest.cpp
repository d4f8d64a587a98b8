// A note rendered at another rate is the same sound as at the design's
// own rate: the 48000 Hz render, brought to 22050 Hz by the converter
// (whose filter passes everything below 10 kHz), matches the 22050 Hz
// render of notes whose partials all lie below 10 kHz, to within 60 dB
// of the note's level.

#include "NoteRender.h"
#include "Patch.h"
#include "Resampler.h"

#include <gtest/gtest.h>

#include <cmath>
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
