#pragma once

// Which note of the current design to render next: the one plan of the
// window's instrument and the plugin. A note that was struck and waits for
// its sound comes first; then the notes to have ready ahead of their first
// press, in the order the owner gives them (the window: the notes played
// last and the rows of the computer keys; the plugin: the piano's range),
// each ordered from the middle outwards so that the notes most played are
// ready first. A note already ready, or asked of the worker and not back
// yet, is not chosen again. No allocation and no lock: the plugin asks it
// on the audio thread.

#include <array>
#include <bitset>
#include <cstdint>
#include <span>

class NotePlan {
public:
    static constexpr int noteCount = 128;
    using Notes = std::bitset<noteCount>;

    // The next note to render, or -1 when every note wanted is ready or
    // asked for. `waiting`: notes struck whose sound is not there;
    // `ready`: notes whose sound for the current design is there.
    int next(const Notes& waiting, const Notes& ready) const;

    // The notes to render ahead of their first press, in this order, in
    // place of those given before (at most noteCount; repeats count once).
    void setAhead(std::span<const int> notes);
    // The notes of [low, high] from `middle` outwards.
    void setAheadOutwards(int middle, int low, int high);
    // The k-th note from `middle` outwards: middle, middle + 1, middle - 1,
    // middle + 2, ...: the order in which notes are made ready ahead.
    static int outwardsFrom(int middle, int k) { return k % 2 == 1 ? middle + (k + 1) / 2 : middle - k / 2; }

    // The worker was asked for the note; forget() when it did not make it
    // (cancelled, failed), so that it is chosen again.
    void asked(int note);
    void forget(int note);
    // A new design: nothing of it is asked for yet.
    void restart();

private:
    std::array<std::uint8_t, noteCount> ahead{};
    int aheadCount = 0;
    Notes askedFor;
};
