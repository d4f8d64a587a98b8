#include "Transport.h"

#include "Wave1.h"

namespace {
// Full scale, as Play has it: a sample of 1.0 plays at 32767.
constexpr int playPeak = 32767;
}

void Transport::play(const Wave1& wave)
{
    looper.stop();
    player.play(wave.toPcm16(playPeak), wave.rate);
}

bool Transport::loop(const Wave1& wave)
{
    player.stop();
    return looper.start(wave.toPcm16(playPeak), wave.rate);
}

void Transport::soundChanged(const Wave1& wave)
{
    if (looper.isLooping())
        looper.replace(wave.toPcm16(playPeak));
}

void Transport::stop()
{
    player.stop();
    looper.stop();
}
