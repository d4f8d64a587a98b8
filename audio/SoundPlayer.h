#pragma once

// Play, off the caller's thread: the block goes through the sound device
// module exactly as Wave1::play sends it (open, one queued block, close), but
// the waiting happens on a thread of its own, so a window stays alive while
// it plays, and Stop ends the sound at once.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// Told why a sound could not be played (soundOutFailure's words), on the
// thread that tried; empty handlers are never called.
using SoundFailureHandler = std::function<void(const std::string& reason)>;

class SoundPlayer {
public:
    explicit SoundPlayer(SoundFailureHandler onFailure = {}) : onFailure(std::move(onFailure)) {}
    ~SoundPlayer();
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    // Plays `block` (mono, `rate` samples per second) once, from its start; a
    // sound still playing stops first. Without a device the module prints its
    // line, the failure handler hears why on the player's thread, and nothing
    // plays.
    void play(std::vector<std::int16_t> block, int rate);
    // Ends the sound at once; returns when the device is closed.
    void stop();
    // True from play() until the block has been heard or stopped.
    bool isPlaying() const { return playing.load(std::memory_order_acquire); }

private:
    void run(std::vector<std::int16_t> block, int rate);

    SoundFailureHandler onFailure;
    std::thread worker;
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> playing{false};
};
