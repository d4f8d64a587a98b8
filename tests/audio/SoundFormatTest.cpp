/*
 * Checks the arithmetic that turns a rate, a channel count and a frame count into a 16-bit PCM
 * format and a buffer size in bytes.
 */
#include "SoundIO.h"

#include <gtest/gtest.h>

TEST(SoundFormat, FollowsRateAndChannels)
{
    struct Case {
        int rate, channels, frames;
        int blockAlign, avgBytesPerSec;
        std::size_t bufferBytes;
    };
    // For the stereo case, 2 channels of 2 bytes make 4 bytes a frame, hence 44100 * 4 = 176400
    // bytes a second and 1000 * 4 = 4000 a buffer.
    const Case cases[] = {
        {22050, 1, 22050, 2, 44100, 44100},
        {44100, 2, 1000, 4, 176400, 4000},
        {22050, 1, 2205, 2, 44100, 4410},
    };
    for (const Case& c : cases) {
        const SoundFormat format = makeSoundFormat(c.rate, c.channels);
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " channels");
        EXPECT_EQ(format.formatTag, 1);
        EXPECT_EQ(format.channels, c.channels);
        EXPECT_EQ(format.samplesPerSec, c.rate);
        EXPECT_EQ(format.blockAlign, c.blockAlign);
        EXPECT_EQ(format.avgBytesPerSec, c.avgBytesPerSec);
        EXPECT_EQ(format.bitsPerSample, 16);
        EXPECT_EQ(soundBufferBytes(format, c.frames), c.bufferBytes);
    }
}

// The large case is 2^29 frames of 4 bytes, 2^31 bytes, one more than a 32-bit int can hold.
TEST(SoundFormat, BuffersOfNoFramesCannotBeMade)
{
    const SoundFormat format = makeSoundFormat(22050, 1);
    EXPECT_EQ(soundBufferBytes(format, 0), 0u);
    EXPECT_EQ(soundBufferBytes(format, -5), 0u);
    // No int overflow on the way: 2 GB of stereo is a size, not a negative number.
    EXPECT_EQ(soundBufferBytes(makeSoundFormat(44100, 2), 1 << 29), std::size_t{1} << 31);
}
