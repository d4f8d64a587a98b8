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


void Wave1::play(int peak)
{
    playWave(*this, peak);
}
