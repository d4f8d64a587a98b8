// tonalis1-render --import: the design written and the match said, and
// input that is no sound refused with its reason, a status other than 0 and
// no file written.

#include "DesignRender.h"
#include "Patch.h"
#include "PrintedMatch.h"
#include "RendererRun.h"
#include "SoundFile.h"
#include "SoundImport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

class ImportCommand : public ScratchFolderTest {
protected:
    // A second of a design's sound, `scale` times as loud, as a WAV file.
    std::string soundOf(const Patch& design, const char* name, float scale = 1.0f)
    {
        Wave1 sound(designSampleCount, designRate);
        const std::vector<float> samples = renderImported(design);
        for (int k = 0; k < sound.count; ++k)
            sound.data[k] = samples[static_cast<size_t>(k)] * scale;
        writeSoundFile(folder / name, sound, SoundFileFormat::wavFloat);
        return (folder / name).string();
    }
    std::string at(const char* name) const { return (folder / name).string(); }
};

}  // namespace

TEST_F(ImportCommand, WritesTheDesignAndItsSoundAndSaysHowCloseItCame)
{
    // Eight partials, 600 Hz to 4800 Hz, the fundamental the strongest.
    Patch played = seriesPatch(600.0f);
    for (size_t p = 0; p < played.partials.size(); ++p)
        played.partials[p].amp = 0.8f - 0.05f * static_cast<float>(p);
    const std::string sound = soundOf(played, "tone.wav");
    const RendererOutcome outcome =
        runRenderer("--import " + sound + " --partials 4 --save-patch " + at("tone.tnw") + " -o " + at("back.wav"), folder);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    const Patch design = readPatchFile(folder / "tone.tnw");
    ASSERT_EQ(design.partials.size(), 4u) << "at most --partials, the strongest";
    EXPECT_NEAR(design.partials.back().freq, 2400.0f, 0.1f);
    const double sc = printedSc(outcome.out);
    EXPECT_EQ(outcome.out.substr(0, outcome.out.find('\n')),
              "Imported tone.wav: 4 partials, match " + std::to_string(std::lround((1.0 - sc) * 100)) + " %");
    EXPECT_NE(outcome.out.find("fundamental 600.00 Hz, from 0.000 s"), std::string::npos) << outcome.out;
    // Half the partials missing: a design that holds only those cannot match.
    EXPECT_GT(sc, poorMatch);
    EXPECT_EQ(outcome.err, "tonalis1-render: warning: a design cannot hold all of this sound: it may hold several "
                           "notes, or partials that rise and fall too differently for one time envelope\n");
    // -o holds the design's own sound, as Open renders it.
    EXPECT_EQ(fileBytes(folder / "back.wav").size(), 44u + 2u * designSampleCount);
}

TEST_F(ImportCommand, ANoiseImportsWithoutAPitchAndWithAWarning)
{
    // White, and pink (falling 3 dB an octave, by three one-pole filters
    // spread over the octaves), whose chance wobbles once read as a glide.
    for (const bool pink : {false, true}) {
        Wave1 noise(designSampleCount, designRate);
        std::uint32_t state = 12345;
        double slow = 0.0, middle = 0.0, fast = 0.0;
        for (int k = 0; k < noise.count; ++k) {
            state = state * 1664525u + 1013904223u;
            const double white = static_cast<float>(state >> 8) / static_cast<float>(1u << 24) * 0.6f - 0.3f;
            slow = 0.99765 * slow + 0.0990460 * white;
            middle = 0.96300 * middle + 0.2965164 * white;
            fast = 0.57000 * fast + 1.0526913 * white;
            noise.data[k] = static_cast<float>(pink ? 0.25 * (slow + middle + fast + 0.1848 * white) : white);
        }
        SCOPED_TRACE(pink ? "pink" : "white");
        writeSoundFile(folder / "noise.wav", noise, SoundFileFormat::wavFloat);
        const RendererOutcome outcome = runRenderer("--import " + at("noise.wav") + " --save-patch " + at("noise.tnw"), folder);
        ASSERT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_NE(outcome.out.find("(no harmonic series: its strongest partial)"), std::string::npos) << outcome.out;
        EXPECT_GT(printedSc(outcome.out), poorMatch);
        EXPECT_NE(outcome.err.find("warning: a design cannot hold all of this sound: it is a noise, with no clear partials"),
                  std::string::npos)
            << outcome.err;
        if (!pink) {  // spread evenly, a noise is held by as many of its maxima as a design may have
            EXPECT_EQ(readPatchFile(folder / "noise.tnw").partials.size(), static_cast<size_t>(defaultImportPartials));
        }
    }
}

TEST_F(ImportCommand, WhatCannotBeImportedIsRefusedAndNothingIsWritten)
{
    std::ofstream(at("text.wav")) << "not a sound";
    Patch whistle = curvesAsCreated(588);
    whistle.partials.push_back({0.5f, 7000.0f});
    const std::string high = soundOf(whistle, "high.wav");
    const std::string silent = soundOf(seriesPatch(330.0f), "silent.wav", 0.0f);
    const std::string tone = soundOf(seriesPatch(330.0f), "tone.wav");
    struct Case {
        std::string arguments;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {"--import " + at("missing.wav"), 1, "missing.wav\" is not a sound file that can be read"},
        {"--import " + at("text.wav"), 1, "text.wav\" is not a sound file that can be read"},
        {"--import " + silent, 1, "silent.wav\" is silent"},
        {"--import " + high, 1, "high.wav\": the sound has no partial below 5 kHz that a design could hold"},
        {"--import " + tone + " --from 1.5", 1, "tone.wav\" is 1 s long: it cannot start at 1.5 s"},
        {"--import " + tone + " --partials 0", 2, "--partials: 0 is not between 1 and 400"},
        {"--import " + tone + " --width 100", 2, "--width: an imported design has the panels' 588 columns"},
        {"--import " + tone + " --pitch 220", 2, "excludes"},
        {"--from 0.5 --patch " + at("x.tnw"), 2, "--from requires --import"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const int filesBefore = filesInFolder();
        const RendererOutcome outcome =
            runRenderer(c.arguments + " --save-patch " + at("out.tnw") + " -o " + at("out.wav"), folder);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_NE(outcome.err.find(c.says), std::string::npos) << outcome.err;
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(filesInFolder(), filesBefore);
    }
}
