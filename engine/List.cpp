/*
 * Keeps a doubly linked chain of heap-allocated partials and makes the frequencies of a harmonic
 * series. Partials enter through insertSorted, which relies on the list being in ascending order
 * already, or through append, which ignores order. rewind and next walk the list with one shared
 * cursor, so two walks cannot be interleaved. isHarmonic measures against fundamental, which
 * append sets on an empty list and which insertSorted, remove and clear leave as it was.
 */
#include "List.h"

#include "Partial.h"

#include <algorithm>
#include <cmath>

List::~List()
{
    clear();
}

// Needs a non-empty list, since tail is dereferenced; both callers deal with the empty case first.
void List::linkAfterTail(Harmonic* partial)
{
    partial->prev = tail;
    tail->next = partial;
    tail = partial;
}

void List::insertSorted(float amp, float freq)
{
    auto* partial = new Harmonic(amp, freq);
    if (head == nullptr) {
        head = tail = partial;
        return;
    }
    Harmonic* stop = head;
    while (stop != nullptr && freq > stop->freq)
        stop = stop->next;
    if (stop == nullptr) {
        linkAfterTail(partial);
        return;
    }
    // stop is the first partial not below freq, so in a sorted list a duplicate can only be here.
    // The existing partial keeps its level.
    if (stop->freq == freq) {
        delete partial;
        return;
    }
    partial->next = stop;
    partial->prev = stop->prev;
    if (stop->prev != nullptr)
        stop->prev->next = partial;
    else
        head = partial;
    stop->prev = partial;
}

void List::append(float amp, float freq)
{
    auto* partial = new Harmonic(amp, freq);
    if (tail == nullptr) {
        head = tail = partial;
        fundamental = freq;
        return;
    }
    linkAfterTail(partial);
}

void List::remove(Harmonic* partial)
{
    if (partial == nullptr)
        return;
    if (partial->prev != nullptr)
        partial->prev->next = partial->next;
    else
        head = partial->next;
    if (partial->next != nullptr)
        partial->next->prev = partial->prev;
    else
        tail = partial->prev;
    delete partial;
}

void List::clear()
{
    while (head != nullptr) {
        Harmonic* following = head->next;
        delete head;
        head = following;
    }
    cursor = tail = nullptr;
}

std::vector<float> harmonicSeries(float pitch)
{
    std::vector<float> series;
    float f = pitch;
    // The cap also ends the loop for a pitch of zero or below, where f would never reach 5000.
    for (int made = 0; f < 5000.0f && made < maxSeriesPartials; ++made) {
        series.push_back(f);
        f = f + pitch;
    }
    return series;
}

void List::rewind()
{
    cursor = head;
}

bool List::next(float& amp, float& freq)
{
    if (cursor == nullptr)
        return false;
    amp = cursor->amp;
    freq = cursor->freq;
    cursor = cursor->next;
    return true;
}

int List::count() const
{
    int n = 0;
    for (const Harmonic* p = head; p != nullptr; p = p->next)
        ++n;
    return n;
}

void List::sumAndMax(float& sum, float& max) const
{
    LevelTotals totals;
    for (const Harmonic* p = head; p != nullptr; p = p->next)
        totals.add(p->amp);
    sum = totals.sum;
    max = totals.max;
}

bool List::isHarmonic(float f) const
{
    // With no fundamental only 0 Hz is a multiple of it.
    if (!(fundamental > 0.0f))
        return f == 0.0f;
    const double fundamentalHz = fundamental;
    const double multiple = std::nearbyint(f / fundamentalHz);
    // Negated so that a NaN multiple is refused as well.
    if (!(multiple >= 0.0))
        return false;
    // The allowance grows with the multiple: for a 100 Hz fundamental, 1000.9 Hz passes because
    // multiple 10 allows 1 Hz either way. Around multiple 0 it stays at 0.1 Hz instead of
    // shrinking to nothing.
    const double allowed = harmonicTolerance * std::max(multiple, 1.0) * fundamentalHz;
    return std::fabs(f - multiple * fundamentalHz) <= allowed;
}
