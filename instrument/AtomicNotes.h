#pragma once

// A set of the 128 MIDI notes that threads share without a lock: one
// thread publishes a whole set (store) or marks single notes (set, reset),
// others read it. Two 64-bit words, each changed atomically; a reader may
// see one word of an older set, which for a hint of what sounds or waits is
// as good as the newer one.

#include <array>
#include <atomic>
#include <bitset>
#include <cstdint>

class AtomicNotes {
public:
    using Notes = std::bitset<128>;

    void store(const Notes& notes)
    {
        words[0].store((notes & Notes(~std::uint64_t{0})).to_ullong(), std::memory_order_relaxed);
        words[1].store((notes >> 64).to_ullong(), std::memory_order_relaxed);
    }

    // In the one order of every thread's sequentially consistent steps, as
    // set() is: a thread that says what it does before it looks here, while
    // another sets a note before it looks at what the first says, cannot
    // miss both.
    Notes load() const
    {
        Notes notes(words[1].load());
        notes <<= 64;
        notes |= Notes(words[0].load());
        return notes;
    }

    void set(int note) { words[static_cast<size_t>(note / 64)].fetch_or(bit(note)); }
    void reset(int note) { words[static_cast<size_t>(note / 64)].fetch_and(~bit(note)); }

private:
    static std::uint64_t bit(int note) { return std::uint64_t{1} << (note % 64); }

    std::array<std::atomic<std::uint64_t>, 2> words{};
};
