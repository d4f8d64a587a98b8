#pragma once

// Loop: a block of 16-bit mono samples played over and over on the default
// output device, each repetition straight after the last, until stopped. A
// block handed over while it plays takes over at the next repetition
// boundary, without a gap, so a sound can be reshaped while it is heard.
//
// PortAudio's callback stream does the playing. The callback never allocates
// or frees: blocks change hands under a lock that the callback only tries,
// and a block it is done with waits for the caller's thread to free it.

#include <cstdint>
#include <memory>
#include <vector>

class LoopPlayer {
public:
    LoopPlayer();
    ~LoopPlayer();
    LoopPlayer(const LoopPlayer&) = delete;
    LoopPlayer& operator=(const LoopPlayer&) = delete;

    // Starts looping `block` at `rate`. Without an output device it prints
    // the sound module's line ("soundOutOpen() : Couldn't find any audio
    // outputs") and returns false; a loop already running stops first.
    bool start(std::vector<std::int16_t> block, int rate);
    // The block to loop from the next repetition on. Does nothing when not looping.
    void replace(std::vector<std::int16_t> block);
    // Ends the sound at once.
    void stop();
    bool isLooping() const;

    // The running stream's state, shared with PortAudio's thread.
    struct Stream;

private:
    std::unique_ptr<Stream> stream;
};
