#include "InstrumentProgress.h"

#include <algorithm>

double InstrumentProgress::fraction() const noexcept
{
    const int notes = total.load(std::memory_order_relaxed);
    if (notes <= 0)
        return 0.0;
    const int finished = done.load(std::memory_order_relaxed);
    // Right after a note is counted its own progress still reads whole
    // until the next note starts: never more than the notes begun.
    const double current = finished < notes ? note.fraction() : 0.0;
    return std::clamp((finished + current) / notes, 0.0, 1.0);
}

void InstrumentProgress::start(int notes) noexcept
{
    done.store(0, std::memory_order_relaxed);
    total.store(notes, std::memory_order_relaxed);
}
