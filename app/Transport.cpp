/*
 * Turns a Wave1 into 16-bit samples and hands them to one of two players, stopping the other first
 * so that both never sound together.
 */
#include "Transport.h"

#include "SoundIO.h"
#include "Wave1.h"

namespace {
// Full scale, as Play has it: a sample of 1.0 plays at 32767.
constexpr int playPeak = 32767;
}

Transport::Transport(SoundFailureHandler handler) : onFailure(handler), player(std::move(handler))
{
}

void Transport::play(const Wave1& wave)
{
    looper.stop();
    player.play(wave.toPcm16(playPeak), wave.rate);
}

bool Transport::loop(const Wave1& wave)
{
    player.stop();
    // An empty wave returns false before the looper is tried, without calling the failure handler.
    if (wave.count <= 0 || looper.start(wave.toPcm16(playPeak), wave.rate))
        return wave.count > 0;
    if (onFailure)
        onFailure(soundOutFailure());
    return false;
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
