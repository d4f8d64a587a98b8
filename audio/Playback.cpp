// Wave1::play lives with the sound device module rather than in the engine,
// so that only programs that play sound link a sound library.

#include "Playback.h"

#include "SoundIO.h"
#include "Wave1.h"

#include <vector>

bool playWave(const Wave1& wave, int peak)
{
    // An empty buffer has nothing to be heard; a device cannot even be
    // opened for blocks of no frames.
    if (wave.count <= 0)
        return true;
    const std::vector<std::int16_t> block = wave.toPcm16(peak);
    return playPcm16(block.data(), wave.count, wave.rate);
}

bool playPcm16(const std::int16_t* block, int count, int rate)
{
    // The whole sound is one block, so the device is opened for exactly
    // count frames and one queue plays it all.
    if (soundOutOpen(rate, 1, count) == 0)
        return false;
    // After a failed queue the device holds nothing to wait for.
    const int queued = soundOutQueue(block);
    soundOutClose(queued);
    return queued != 0;
}

void Wave1::play(int peak)
{
    playWave(*this, peak);
}
