/*
 * Plays one rendered second through the sound output while the input records the monitor, then
 * aligns the two and demands identical samples.
 */
#include "AudioTestSupport.h"
#include "SoundIO.h"
#include "SoundModel.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The sound of one "Create" at 220 Hz.
void render220Series()
{
    createAllCurves(400);
    partials.clear();
    makeHarmonics(220.0f, nullptr);
    regenerate();
}

}  // namespace

TEST(Playback, TheMonitorHearsTheBlockSampleForSample)
{
    render220Series();
    const std::vector<std::int16_t> block = outWave.toPcm16(32767);
    ASSERT_EQ(block.size(), 22050u);

    const int recordedFrames = testRate * 5 / 4;  // the second and room for latency
    std::vector<std::int16_t> recording(recordedFrames);
    // Opened before playing, so that the start of the block cannot be missed.
    ASSERT_EQ(soundInOpen(testRate, 1, recordedFrames), 1);
    testing::internal::CaptureStdout();
    const double playing = timed([] { outWave.play(32767); });
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_EQ(soundInRead(recording.data()), recordedFrames);
    soundInClose();

    EXPECT_GE(playing, 0.9);
    EXPECT_LE(playing, 3.0);
    const std::optional<std::size_t> offset = bestOffset(recording, block);
    ASSERT_TRUE(offset.has_value());
    const auto heard = recording.begin() + static_cast<long>(*offset);
    EXPECT_TRUE(std::equal(block.begin(), block.end(), heard)) << "aligned at " << *offset;
    // The block may begin with zeros of its own, so the first sound is expected that many samples
    // after the offset; anything earlier is noise that was not in the block.
    EXPECT_EQ(firstNonZero(recording), *offset + firstNonZero(block)) << "sound before the block";
}
