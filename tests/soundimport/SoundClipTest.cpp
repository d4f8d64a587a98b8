// Reading the second to import: any rate and channel count, the leading
// silence skipped or a start given, and what is no sound refused.

#include "DesignRate.h"
#include "SoundClip.h"
#include "SoundImport.h"
#include "TestFiles.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// A tone of 330 Hz and its octave, dying away, `t` seconds after it starts.
double tone(double t)
{
    // Exactly 0 before its start, so a clip that begins 5 ms early can be compared from its first
    // sample on.
    return t < 0.0 ? 0.0 : (0.4 * std::sin(2 * std::numbers::pi * 330 * t) + 0.2 * std::sin(2 * std::numbers::pi * 660 * t)) *
                               std::exp(-2.0 * t);
}

// A file of `format` at `rate`: `silence` seconds of nothing, then the tone
// for `seconds`, in every channel times its sign.
void writeTone(const std::filesystem::path& path, int format, int rate, std::vector<double> signs, double silence,
               double seconds, double offset = 0.0)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = static_cast<int>(signs.size());
    info.format = format;
    // A failed open ends only this helper, not the test that called it, which then goes on without
    // the file.
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    // Whole frames, fractions cut off: at 48000 Hz, 0.25 s of lead and 1.5 s of tone give 12000 +
    // 72000 = 84000 frames, 1.75 s.
    const auto lead = static_cast<long>(silence * rate);
    const auto count = lead + static_cast<long>(seconds * rate);
    // Interleaved, and filled with the offset throughout, so that the lead carries it as well as
    // the tone.
    std::vector<float> frames(static_cast<size_t>(count) * signs.size(), static_cast<float>(offset));
    for (long k = lead; k < count; ++k)
        for (size_t c = 0; c < signs.size(); ++c)
            frames[static_cast<size_t>(k) * signs.size() + c] =
                static_cast<float>(offset + signs[c] * tone(static_cast<double>(k - lead) / rate));
    // Counts frames, not single samples: each holds one value per channel.
    sf_writef_float(file, frames.data(), count);
    sf_close(file);
}

class SoundClipTest : public ScratchFolderTest {};

}  // namespace

TEST_F(SoundClipTest, AStereoFlacAt48kHzStartsAtItsOnsetAndKeepsItsPitch)
{
    const auto path = folder / "tone.flac";
    writeTone(path, SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 48000, {1.0, 0.5}, 0.25, 1.5);
    const SoundClip clip = readSoundClip(path);
    // The tone passes a hundredth of its peak within a sample or so of its start at 0.25 s, hence
    // 0.25 - 0.005 = 0.245.
    EXPECT_NEAR(clip.startSeconds, 0.245, 0.001) << "5 ms before the first sample within 40 dB of the loudest";
    EXPECT_NEAR(clip.fileSeconds, 1.75, 1e-6);
    // Fatal on a mismatch, since the loop below indexes the samples by designSampleCount.
    ASSERT_EQ(clip.samples.size(), static_cast<size_t>(designSampleCount));
    // The channels' mean, at 22050 Hz, from 5 ms before the tone.
    double error = 0.0, power = 0.0;
    for (int k = 0; k < designSampleCount - 2000; ++k) {
        // The channels' signs 1.0 and 0.5 average to 0.75. Sample 0 lies at about 0.245 - 0.25 =
        // -0.005 s of the tone, where silence is expected.
        const double expected = 0.75 * tone(static_cast<double>(k) / designRate + clip.startSeconds - 0.25);
        error += (clip.samples[static_cast<size_t>(k)] - expected) * (clip.samples[static_cast<size_t>(k)] - expected);
        power += expected * expected;
    }
    // The error's RMS relative to the tone's: at most a thousandth, 60 dB down.
    EXPECT_LT(std::sqrt(error / power), 1e-3);

    const std::optional<ImportedSound> imported = importSound(path, {});
    ASSERT_TRUE(imported);
    EXPECT_NEAR(1200.0 * std::log2(imported->design.pitch / 330.0), 0.0, 0.5);
    EXPECT_TRUE(imported->pitched);
    EXPECT_LT(imported->match.spectralConvergence, 0.1);
}

TEST_F(SoundClipTest, AGivenStartIsTakenAsItIsAndTheSecondPastTheEndIsSilence)
{
    const auto path = folder / "tone.wav";
    writeTone(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, {1.0}, 0.25, 0.5);
    // 0.5 s lies inside the tone, well after its onset at 0.25 s, so a search for the onset would
    // give another start.
    const SoundClip clip = readSoundClip(path, 0.5);
    EXPECT_DOUBLE_EQ(clip.startSeconds, 0.5);
    // The file ends 0.25 s into the second, and so does its sound.
    const auto end = static_cast<size_t>(std::ceil(0.25 * designRate));
    double before = 0.0, after = 0.0;
    for (size_t k = 0; k < clip.samples.size(); ++k) {
        // With `end` at 5513 (0.25 * 22050 = 5512.5, rounded up), samples 5493 to 5512 count in
        // neither sum: how the converted sound behaves right at the cut is left open.
        if (k + 20 < end)
            before += std::fabs(clip.samples[k]);
        else if (k >= end)
            after += std::fabs(clip.samples[k]);
    }
    // Keeps a wholly silent clip from passing on the strength of the next check alone.
    EXPECT_GT(before, 10.0);
    // Exactly 0: even a faint tail of the rate conversion past the end would fail.
    EXPECT_EQ(after, 0.0);
}

TEST_F(SoundClipTest, AConstantOffsetIsNoSound)
{
    const auto path = folder / "offset.wav";
    // The lead stands at 0.2, far above a hundredth of the peak, so an onset sought in the samples
    // as stored would be found at 0 s.
    writeTone(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 22050, {1.0}, 0.25, 1.5, 0.2);
    const SoundClip clip = readSoundClip(path);
    EXPECT_NEAR(clip.startSeconds, 0.245, 0.001) << "the onset of the tone, not of the offset";
    double mean = 0.0;
    for (float s : clip.samples)
        mean += s / static_cast<double>(clip.samples.size());
    // A hundredth of the offset written; the tone's own swings nearly cancel over the second.
    EXPECT_NEAR(mean, 0.0, 0.002);
}

TEST_F(SoundClipTest, WhatHoldsNoSoundIsRefusedNamingTheFile)
{
    const auto text = folder / "notes.wav";
    std::ofstream(text) << "not a sound at all";
    const auto empty = folder / "empty.wav";
    // No frames at all, only a header, unlike the next file, which has 22050 frames of zeros.
    writeTone(empty, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, {1.0}, 0.0, 0.0);
    const auto silent = folder / "silent.wav";
    writeTone(silent, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, {1.0}, 1.0, 0.0);
    const auto cancelling = folder / "cancelling.wav";
    // Each channel is loud by itself; only their mean is 0.
    writeTone(cancelling, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 22050, {1.0, -1.0}, 0.0, 1.0);
    const auto tone = folder / "tone.wav";
    writeTone(tone, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 22050, {1.0}, 0.0, 1.0);
    struct Case {
        std::filesystem::path path;
        std::optional<double> from;
        const char* problem;
    };
    const Case cases[] = {
        {folder / "missing.wav", std::nullopt, "is not a sound file that can be read"},
        {text, std::nullopt, "is not a sound file that can be read"},
        {empty, std::nullopt, "holds no sound"},
        {silent, std::nullopt, "is silent"},
        {cancelling, std::nullopt, "is silent"},  // its channels mixed cancel out
        {tone, 2.0, "it cannot start at 2 s"},
    };
    for (const Case& c : cases) {
        try {
            readSoundClip(c.path, c.from);
            // Reached only if nothing was thrown; it records the failure and lets the remaining
            // cases run.
            ADD_FAILURE() << c.path << " was read";
        } catch (const SoundImportError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find("\"" + c.path.string() + "\""), std::string::npos) << message;
            EXPECT_NE(message.find(c.problem), std::string::npos) << message;
        }
    }
}
