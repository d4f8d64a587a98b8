// The renderer's playback module, tonalis1-playback.so: the sound device
// code and its libraries (PortAudio, ALSA, JACK), loaded by tonalis1-render
// only for --play (PlaybackOnDemand.h), so that a render that writes a file
// never loads them.

#include "Playback.h"

#include <cstdint>

extern "C" [[gnu::visibility("default")]] int tonalis1PlayPcm16(const std::int16_t* block, int count, int rate)
{
    return playPcm16(block, count, rate) ? 1 : 0;
}
