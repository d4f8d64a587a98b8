/*
 * Tests looped and one-shot playback by recording the monitor and comparing what was heard, sample
 * by sample, with the blocks sent. Blocks come from the global sound model or from noise. The
 * scheduling test reads the policies of the process's threads instead, so it depends on no other
 * real-time thread being alive when it checks a player.
 */
#include "AudioTestSupport.h"
#include "LoopPlayer.h"
#include "SoundIO.h"
#include "SoundModel.h"
#include "SoundPlayer.h"
#include "ThreadPriority.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#include <sched.h>

namespace {

// What Play sends for a harmonic series shaped by the time envelope.
std::vector<std::int16_t> seriesBlock(float pitch)
{
    createAllCurves(588);
    // The model is global and outlives the call: clearing it keeps a 220 Hz series out of the 330
    // Hz block made next.
    partials.clear();
    makeHarmonics(pitch, nullptr);
    regenerate();
    return outWave.toPcm16(32767);
}

// The capture is open before `meanwhile` runs on the calling thread, so the start of what it plays
// is recorded too. The length counts from the open: 5 seconds are 110250 frames in a single
// buffer.
std::vector<std::int16_t> recordMonitor(double seconds, const std::function<void()>& meanwhile = {})
{
    const int frames = static_cast<int>(seconds * testRate);
    std::vector<std::int16_t> recording(static_cast<std::size_t>(frames));
    // EXPECT, because gtest's ASSERT macros return without a value and cannot stand in a function
    // that returns one.
    EXPECT_EQ(soundInOpen(testRate, 1, frames), 1);
    if (meanwhile)
        meanwhile();
    // The recording is the capture's first buffer, taken as it fills up;
    // soundInRead would hand the device a second one, which the close then
    // waits to see filled too.
    while (soundInIsReady() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Copied out before the close, after which the capture's buffers are no longer there to read.
    std::copy_n(soundInBuffer(0), frames, recording.begin());
    soundInClose();
    return recording;
}

// Whether some thread of this process runs with real-time scheduling.
bool aThreadRunsInRealTime()
{
    const std::vector<Scheduling> threads = schedulingOfEveryThread();
    return std::any_of(threads.begin(), threads.end(), [](const Scheduling& thread) { return thread.policy == SCHED_FIFO; });
}

// Whether a thread runs in real time within a few seconds, however busy the machine.
bool aThreadSoonRunsInRealTime()
{
    // Polled every 10 ms, since a player's thread may raise itself only after the call that
    // started it has returned.
    const auto start = std::chrono::steady_clock::now();
    while (!aThreadRunsInRealTime()) {
        if (secondsSince(start) > 3.0)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Tried on a thread of its own, which has ended by the time this returns. Raising the test's
// thread would leave a real-time thread behind and make the checks on the players meaningless.
bool systemGrantsRealTime()
{
    bool granted = false;
    std::thread([&] { granted = raiseThisThreadToRealTime(); }).join();
    return granted;
}

}  // namespace

TEST(Loop, TheSoundsThreadRunsInRealTimeWhereTheSystemGrantsIt)
{
    if (!systemGrantsRealTime())
        GTEST_SKIP() << "this system grants no real-time scheduling";
    ASSERT_FALSE(aThreadRunsInRealTime());
    LoopPlayer loop;
    ASSERT_TRUE(loop.start(seriesBlock(220.0f), testRate));
    EXPECT_TRUE(aThreadSoonRunsInRealTime()) << "Loop's";
    loop.stop();
    // Loop's thread must be gone or back to normal here, or it would pass for Play's below.
    ASSERT_FALSE(aThreadRunsInRealTime());

    SoundPlayer player;
    player.play(seriesBlock(220.0f), testRate);
    EXPECT_TRUE(aThreadSoonRunsInRealTime()) << "Play's";
    player.stop();
}

TEST(Loop, RepeatsTheBlockWithoutAGapTakesAnEditAtTheNextRepetitionAndStopsToSilence)
{
    const std::vector<std::int16_t> before = seriesBlock(220.0f);
    const std::vector<std::int16_t> after = seriesBlock(330.0f);
    LoopPlayer loop;
    double editedAt = 0;
    const std::vector<std::int16_t> heard = recordMonitor(5.0, [&] {
        // A failed ASSERT leaves only this lambda; the recording still runs to its end and the
        // test goes on.
        ASSERT_TRUE(loop.start(before, testRate));
        const auto started = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(2300));
        editedAt = secondsSince(started);
        loop.replace(after);
    });
    EXPECT_TRUE(loop.isLooping());

    const std::optional<std::size_t> first = findBlock(heard, before);
    ASSERT_TRUE(first.has_value()) << "the block as Play would send it";
    EXPECT_TRUE(holdsAt(heard, *first + before.size(), before)) << "twice in a row, with no gap";
    const std::optional<std::size_t> edited = findBlock(heard, after, *first);
    ASSERT_TRUE(edited.has_value()) << "the new block, whole";
    // The samples just before the new block must be one whole old block, so a switch in the middle
    // of a repetition fails.
    EXPECT_TRUE(holdsAt(heard, *edited - before.size(), before)) << "straight after a whole repetition of the old one";
    // With the edit about 2.3 s after the start, the new block must begin within about 4.3 s of
    // the first one.
    EXPECT_LE(static_cast<double>(*edited - *first) / testRate, editedAt + 2.0) << "within two seconds of the edit";

    loop.stop();
    EXPECT_FALSE(loop.isLooping());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // firstNonZero returns the size when every sample is zero, so equality means complete silence.
    const std::vector<std::int16_t> silence = recordMonitor(0.5);
    EXPECT_EQ(firstNonZero(silence), silence.size()) << "Stop leaves silence";
}

// The noise lasts three seconds: a play that waited for it would far exceed the half second
// allowed, and a stop that failed would leave some 2.7 s for the recording to catch.
TEST(Loop, PlayRunsOffTheCallersThreadAndStopEndsItAtOnce)
{
    SoundPlayer player;
    const std::vector<std::int16_t> block = noiseBlock(3 * testRate, 7);
    const double returned = timed([&] { player.play(block, testRate); });
    EXPECT_LT(returned, 0.5) << "play hands the sound over and returns";
    EXPECT_TRUE(player.isPlaying());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    player.stop();
    EXPECT_FALSE(player.isPlaying());
    const std::vector<std::int16_t> after = recordMonitor(0.4);
    EXPECT_EQ(firstNonZero(after), after.size()) << "nothing sounds after Stop";
}
