/*
 * Picks the next note to render: a sounding note without a sample first, lowest first, then the
 * range around middle C, with one set of asked notes keeping both searches from repeating a
 * request.
 */
#include "RenderPlan.h"

#include "VoiceEngine.h"

#include <algorithm>

namespace {

constexpr int middleC = 60;

// The k-th note outwards from middle C: 60, 61, 59, 62, 58, ...
int outwards(int k)
{
    return k % 2 == 1 ? middleC + (k + 1) / 2 : middleC - k / 2;
}

}  // namespace

int RenderPlan::next(const VoiceEngine& engine) const
{
    const std::bitset<VoiceEngine::noteCount> waiting = engine.soundingNotes() & ~askedFor;
    for (int note = 0; note < VoiceEngine::noteCount; ++note)
        if (waiting.test(static_cast<size_t>(note)) && !engine.hasSample(note))
            return note;
    // The reach is 48 (108 - 60 is more than 60 - 21 = 39), so k runs to 96: 95 gives 108, and 96
    // gives 12, which the range test skips.
    const int reach = std::max(middleC - lowestAhead, highestAhead - middleC);
    for (int k = 0; k <= 2 * reach; ++k) {
        const int note = outwards(k);
        if (note >= lowestAhead && note <= highestAhead && !askedFor.test(static_cast<size_t>(note)) &&
            !engine.hasSample(note))
            return note;
    }
    return -1;
}

void RenderPlan::asked(int note)
{
    askedFor.set(static_cast<size_t>(note));
}

void RenderPlan::restart()
{
    askedFor.reset();
}
