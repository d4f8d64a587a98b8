/*
 * Tests capture against the monitor while noise plays into it, following the input's ring of four
 * buffers from open through reads to close.
 */
#include "AudioTestSupport.h"
#include "SoundIO.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Keeps noise going into the monitor for the length of a capture test, so
// that every capture buffer holds something of its own.
class NoisePlaying {
public:
    NoisePlaying() : block(noiseBlock(testRate))
    {
        opened = soundOutOpen(testRate, 1, testRate) == 1;
        started = opened && soundOutQueue(block.data()) == 1;
        std::this_thread::sleep_for(100ms);  // past the output latency
    }
    // Closes without waiting, so the rest of the noise is cut off and the next case starts with a
    // fresh second; after a failed open there is nothing to close.
    ~NoisePlaying()
    {
        if (opened)
            soundOutClose(0);
    }
    bool started = false;

private:
    std::vector<std::int16_t> block;
    bool opened = false;
};

}  // namespace

TEST(SoundIn, ReadsDeliverTheBuffersInTurn)
{
    struct Case {
        int rate, channels, frames;
    };
    for (const Case c : {Case{22050, 1, 2205}, Case{44100, 2, 441}}) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " channels");
        // One second of noise outlasts the reads: 0.1 s of settling plus five buffers of 0.1 s in
        // the longer case.
        NoisePlaying noise;
        ASSERT_TRUE(noise.started);
        const std::size_t samples = static_cast<std::size_t>(c.channels * c.frames);
        ASSERT_EQ(soundInOpen(c.rate, c.channels, c.frames), 1);
        EXPECT_EQ(soundInBufferLength(), 2 * samples);
        EXPECT_EQ(soundInBufferIndex(), 0);

        std::vector<std::int16_t> previous;
        for (int read = 0; read < 5; ++read) {
            // Fills the 8 samples beyond the buffer's length, so that a read that copies too much
            // shows.
            const std::int16_t untouched = 0x7abc;
            std::vector<std::int16_t> dst(samples + 8, untouched);
            ASSERT_EQ(soundInRead(dst.data()), c.frames);
            EXPECT_EQ(soundInBufferIndex(), (read + 1) % 4);

            // The index has already moved on to the next buffer, so the one just delivered is read
            // % 4; the fifth read comes from buffer 0 again.
            const std::int16_t* delivered = soundInBuffer(read % 4);
            EXPECT_TRUE(std::equal(delivered, delivered + samples, dst.begin())) << "read " << read;
            EXPECT_TRUE(std::all_of(dst.begin() + static_cast<long>(samples), dst.end(),
                                    [&](std::int16_t s) { return s == untouched; }))
                << "written past the buffer";
            dst.resize(samples);
            // The noise does not repeat, so equal reads would mean a buffer handed out twice.
            EXPECT_NE(dst, previous) << "read " << read << " delivered the same sound again";
            EXPECT_NE(firstNonZero(dst), samples) << "read " << read << " heard nothing";
            previous = dst;
        }
        soundInClose();
    }
}

TEST(SoundIn, CloseWaitsForTheBufferWithTheDevice)
{
    ASSERT_EQ(soundInOpen(testRate, 1, testRate / 5), 1);  // 0.2 s
    const double seconds = timed([] { soundInClose(); });
    // Slightly under the buffer's 0.2 s, to leave room for timing.
    EXPECT_GE(seconds, 0.15);
    EXPECT_LT(seconds, 3.0);
    EXPECT_EQ(soundInIsReady(), 1);
    EXPECT_EQ(soundInBufferLength(), 0u);
}
