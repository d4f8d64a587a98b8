#pragma once

// The Sound menu's state: Play once, Loop with live updates, and Stop.
// Only one of the two sounds at a time.

#include "LoopPlayer.h"
#include "SoundPlayer.h"

class Wave1;

class Transport {
public:
    // `onFailure` hears why a sound could not start: on the player's own
    // thread for Play, on the caller's for Loop.
    explicit Transport(SoundFailureHandler onFailure = {});

    // Plays `wave` once from its start, as Play sends it; a loop stops first.
    void play(const Wave1& wave);
    // Loops `wave`; false, after telling the failure handler why, when there
    // is no output device.
    bool loop(const Wave1& wave);
    // The shown sound changed: while looping, it takes over at the next repetition.
    void soundChanged(const Wave1& wave);
    void stop();
    bool isLooping() const { return looper.isLooping(); }
    bool isSounding() const { return looper.isLooping() || player.isPlaying(); }

private:
    SoundFailureHandler onFailure;
    SoundPlayer player;
    LoopPlayer looper;
};
