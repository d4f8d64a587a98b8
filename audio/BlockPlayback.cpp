// playPcm16 on its own, apart from Wave1: the renderer's playback module
// links it with the sound device code and nothing of the engine.

#include "Playback.h"

#include "SoundIO.h"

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
