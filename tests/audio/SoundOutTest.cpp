/*
 * Tests the output's life from open through queueing to close, by its reported state, by how long
 * calls take and, for a close that cuts the sound off, by what the monitor recorded. Queued blocks
 * pass through a ring of four buffers, and a queue waits while the block before it is still
 * playing.
 */
#include "AudioTestSupport.h"
#include "SoundIO.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

using namespace std::chrono_literals;

TEST(SoundOut, OpenSetsUpFourBuffersOfTheBlockFormat)
{
    ASSERT_EQ(soundOutOpen(44100, 2, 1000), 1);
    ASSERT_NE(soundOutFormat(), nullptr);
    EXPECT_EQ(soundOutFormat()->blockAlign, 4);
    EXPECT_EQ(soundOutFormat()->avgBytesPerSec, 176400);
    // 1000 frames of 4 bytes each; the length is in bytes, not samples.
    EXPECT_EQ(soundOutBufferLength(), 4000u);
    EXPECT_EQ(soundOutBufferIndex(), 0);
    EXPECT_EQ(soundOutIsReady(), 1);
    // Nothing is playing, so a waiting close has nothing to wait for.
    EXPECT_LT(timed([] { soundOutClose(1); }), 0.5);
    EXPECT_EQ(soundOutFormat(), nullptr);
}

TEST(SoundOut, QueuesUseTheBuffersInTurnAndWaitForTheBlockBefore)
{
    const int frames = 2205;  // 0.1 s
    const std::vector<std::int16_t> block = noiseBlock(frames);
    ASSERT_EQ(soundOutOpen(testRate, 1, frames), 1);

    std::vector<int> indices;
    const double seconds = timed([&] {
        for (int i = 0; i < 5; ++i) {
            // A failure here leaves only the lambda, and the list of indices then comes out too
            // short below.
            ASSERT_EQ(soundOutQueue(block.data()), 1);
            EXPECT_EQ(soundOutIsReady(), 0) << "the block is in the device";
            indices.push_back(soundOutBufferIndex());
        }
    });
    soundOutClose(1);

    // The index names the buffer the next queue will use, so it reads 1 after the first queue and
    // wraps to 0 after the fourth.
    EXPECT_EQ(indices, (std::vector<int>{1, 2, 3, 0, 1}));
    // The fifth queue could start only once four blocks had been heard.
    EXPECT_GE(seconds, 0.4);
    EXPECT_EQ(soundOutIsReady(), 1);
}

TEST(SoundOut, CloseWithoutWaitingStopsTheSoundAtOnce)
{
    const std::vector<std::int16_t> block = noiseBlock(testRate);  // one second
    const int recordedFrames = testRate * 7 / 10;
    std::vector<std::int16_t> recording(recordedFrames);
    // Recording starts before the output opens, so its 0.7 s cover the 0.3 s played and a stretch
    // after the stop.
    ASSERT_EQ(soundInOpen(testRate, 1, recordedFrames), 1);
    ASSERT_EQ(soundOutOpen(testRate, 1, testRate), 1);
    ASSERT_EQ(soundOutQueue(block.data()), 1);
    std::this_thread::sleep_for(300ms);
    const double closing = timed([] { soundOutClose(0); });
    ASSERT_EQ(soundInRead(recording.data()), recordedFrames);
    soundInClose();

    EXPECT_LT(closing, 0.5);
    // What was heard is the start of the block, then only silence where the
    // rest of the block would have sounded.
    const std::size_t start = firstNonZero(recording);
    // The noise holds no zero sample, so the first non-zero one is the block's start and the count
    // ends where silence begins. The recording is shorter than the block, which keeps block[heard]
    // in range.
    std::size_t heard = 0;
    while (start + heard < recording.size() && recording[start + heard] == block[heard])
        ++heard;
    EXPECT_GT(heard, testRate / 10u);
    // The bounds, 0.1 s and 0.5 s, lie around the 0.3 s slept, allowing for latency at either end.
    EXPECT_LT(heard, testRate / 2u);
    const std::vector<std::int16_t> after(recording.begin() + static_cast<long>(start + heard), recording.end());
    EXPECT_GE(after.size(), testRate / 10u);
    EXPECT_EQ(firstNonZero(after), after.size()) << "sound after the stop";
}

TEST(SoundOut, BadFormatsAreRefusedWithTheBackEndsReason)
{
    struct Case {
        int rate, channels, frames;
        const char* message;
    };
    // Each case spoils one argument. With no frames the device itself is accepted and the failure
    // comes from the first buffer instead. The whole output is compared, so an extra line would
    // fail too.
    const Case cases[] = {
        {0, 1, 100, "soundOutOpen() : Error -9997 opening audio output device\n"},
        {22050, 0, 100, "soundOutOpen() : Error -9998 opening audio output device\n"},
        {22050, 1, 0, "soundOutOpen() : Error allocating buffer 0\n"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(soundOutOpen(c.rate, c.channels, c.frames), 0);
        std::fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
    }
    // Nothing was left open: the next open succeeds.
    ASSERT_EQ(soundOutOpen(testRate, 1, 100), 1);
    soundOutClose(1);
}
