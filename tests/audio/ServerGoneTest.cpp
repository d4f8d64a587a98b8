// Each test here stops the sound server it runs against, so each runs
// against a server of its own (see CMakeLists.txt).

#include "AudioTestSupport.h"
#include "SoundIO.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

using namespace std::chrono_literals;

namespace {

void stopTheServer()
{
    ASSERT_EQ(std::system("pactl exit"), 0);
    // Long enough for an open stream to find its server gone.
    std::this_thread::sleep_for(500ms);
}

std::string queuePrinting(const std::vector<std::int16_t>& block, int& result)
{
    testing::internal::CaptureStdout();
    result = soundOutQueue(block.data());
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

}  // namespace

TEST(ServerGone, AFailedQueueLeavesNothingToWaitFor)
{
    const std::vector<std::int16_t> block = noiseBlock(testRate);
    ASSERT_EQ(soundOutOpen(testRate, 1, testRate), 1);
    stopTheServer();

    int result = -1;
    EXPECT_EQ(queuePrinting(block, result), "soundOutQueue() : Error while playing buffer 1\n");
    EXPECT_EQ(result, 0);
    // Otherwise the next queue would wait for ever.
    ASSERT_EQ(soundOutIsReady(), 1);
    // Neither a second queue nor a waiting close waits for a block never played.
    double seconds = timed([&] {
        EXPECT_EQ(queuePrinting(block, result), "soundOutQueue() : Error while playing buffer 2\n");
    });
    EXPECT_EQ(result, 0);
    EXPECT_LT(seconds, 0.5);
    EXPECT_LT(timed([] { soundOutClose(1); }), 0.5);
}

TEST(ServerGone, PlayingAndRecordingEndWithTheServer)
{
    const std::vector<std::int16_t> block = noiseBlock(testRate);
    std::vector<std::int16_t> recording(testRate * 2);
    ASSERT_EQ(soundInOpen(testRate, 1, testRate * 2), 1);
    ASSERT_EQ(soundOutOpen(testRate, 1, testRate), 1);
    ASSERT_EQ(soundOutQueue(block.data()), 1);
    std::this_thread::sleep_for(200ms);
    stopTheServer();

    // Well before the second of sound or the two of recording would be over.
    EXPECT_LT(timed([] { soundOutClose(1); }), 0.5);
    EXPECT_LT(timed([&] { EXPECT_EQ(soundInRead(recording.data()), testRate * 2); }), 0.5);
    EXPECT_LT(timed([] { soundInClose(); }), 0.5);
}
