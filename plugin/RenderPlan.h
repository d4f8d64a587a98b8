#pragma once

// Which note of the current design the worker renders next, chosen on the
// audio thread from what the voices need: a note that was struck and waits
// for its sound comes first, then the notes of the piano's range (21 to
// 108), from middle C outwards, so that the notes most played are ready
// first. Notes outside that range are rendered only when struck, which keeps
// the memory at 88 seconds of sound per design. No allocation, no lock.

#include <bitset>

class VoiceEngine;

class RenderPlan {
public:
    static constexpr int lowestAhead = 21;
    static constexpr int highestAhead = 108;

    // The next note to render, or -1 when every note wanted is asked for.
    int next(const VoiceEngine& engine) const;
    void asked(int note);
    // A new design: nothing of it is asked for yet.
    void restart();

private:
    std::bitset<128> askedFor;
};
