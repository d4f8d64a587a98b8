/*
 * Picks the next note to render from two bitsets the caller passes in and two pieces of its own
 * state. setAhead() and setAheadOutwards() fill the ordered ahead list, while asked(), forget()
 * and restart() keep the set of notes already given out. next() changes nothing, so it repeats its
 * answer until asked() marks the note.
 */
#include "NotePlan.h"

#include <algorithm>

namespace {

bool isNote(int note)
{
    return note >= 0 && note < NotePlan::noteCount;
}

}  // namespace

int NotePlan::next(const Notes& waiting, const Notes& ready) const
{
    const Notes struck = waiting & ~ready & ~askedFor;
    for (int note = 0; note < noteCount; ++note)
        if (struck.test(static_cast<size_t>(note)))
            return note;
    for (int i = 0; i < aheadCount; ++i) {
        const auto note = static_cast<size_t>(ahead[static_cast<size_t>(i)]);
        if (!ready.test(note) && !askedFor.test(note))
            return static_cast<int>(note);
    }
    return -1;
}

void NotePlan::setAhead(std::span<const int> notes)
{
    Notes listed;
    aheadCount = 0;
    for (int note : notes) {
        // A repeat keeps its first place, which also bounds aheadCount by noteCount.
        if (!isNote(note) || listed.test(static_cast<size_t>(note)))
            continue;
        listed.set(static_cast<size_t>(note));
        ahead[static_cast<size_t>(aheadCount++)] = static_cast<std::uint8_t>(note);
    }
}

void NotePlan::setAheadOutwards(int middle, int low, int high)
{
    std::array<int, noteCount> order{};
    int count = 0;
    const int reach = std::max(middle - low, high - middle);
    // Odd steps go up and even ones down: middle 60, low 58, high 61 gives 60, 61, 59, (62
    // dropped), 58.
    for (int step = 0; step <= 2 * reach && count < noteCount; ++step) {
        const int note = outwardsFrom(middle, step);
        if (note >= low && note <= high && isNote(note))
            order[static_cast<size_t>(count++)] = note;
    }
    setAhead(std::span<const int>(order.data(), static_cast<size_t>(count)));
}

void NotePlan::asked(int note)
{
    if (isNote(note))
        askedFor.set(static_cast<size_t>(note));
}

void NotePlan::forget(int note)
{
    if (isNote(note))
        askedFor.reset(static_cast<size_t>(note));
}

void NotePlan::restart()
{
    askedFor.reset();
}
