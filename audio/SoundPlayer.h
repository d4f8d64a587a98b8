#pragma once

// Play, off the caller's thread: the block goes through the sound device
// module exactly as Wave1::play sends it (open, one queued block, close), but
// the waiting happens on a thread of its own, so a window stays alive while
// it plays, and Stop ends the sound at once.

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

class SoundPlayer {
public:
    SoundPlayer() = default;
    ~SoundPlayer();
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    // Plays `block` (mono, `rate` samples per second) once, from its start; a
    // sound still playing stops first. Without a device the module prints its
    // line and nothing plays.
    void play(std::vector<std::int16_t> block, int rate);
    // Ends the sound at once; returns when the device is closed.
    void stop();
    // True from play() until the block has been heard or stopped.
    bool isPlaying() const { return playing.load(std::memory_order_acquire); }

private:
    void run(std::vector<std::int16_t> block, int rate);

    std::thread worker;
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> playing{false};
};
