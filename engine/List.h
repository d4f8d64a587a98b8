#pragma once

// The score of the window's design: a doubly linked list of partials that
// owns them, in the order they are rendered and saved. The sound model's
// list is `partials` (SoundModel.h); the harmonic series that Create puts in
// it is made here.

#include "Harmonic.h"

#include <vector>

// A series never holds more partials than this, so that even the tiniest pitch
// renders in bounded time and memory (a 1 Hz series has 4999).
constexpr int maxSeriesPartials = 5000;

// How far, relative to the multiple, a harmonic may lie from it: 0.1 %, under
// two cents, far below what separates a drawn partial from a harmonic.
constexpr double harmonicTolerance = 1e-3;

// The frequencies of the harmonic series of `pitch` below 5000 Hz, at most
// maxSeriesPartials of them: a running single-precision sum, so the k-th is
// the sum of k pitches, not k * pitch.
std::vector<float> harmonicSeries(float pitch);

class List {
public:
    List() = default;
    ~List();
    List(const List&) = delete;
    List& operator=(const List&) = delete;

    // Inserts in ascending frequency order; a frequency already present
    // (the same single-precision value) is not inserted again.
    void insertSorted(float amp, float freq);
    // Appends at the tail whatever the frequency; the first partial of an
    // empty list sets `fundamental`.
    void append(float amp, float freq);
    void remove(Harmonic* partial);
    void clear();

    void rewind();
    bool next(float& amp, float& freq);
    int count() const;

    void sumAndMax(float& sum, float& max) const;
    // Whether `f` lies on the harmonic series of the fundamental, as the
    // spectrum panel colours it: within harmonicTolerance of a whole multiple.
    // A series' k-th partial is a running single-precision sum, a few ulps
    // off k times the pitch, and must still count.
    bool isHarmonic(float f) const;

    Harmonic* head = nullptr;
    Harmonic* tail = nullptr;
    Harmonic* cursor = nullptr;
    float fundamental = 0.0f;

private:
    void linkAfterTail(Harmonic* partial);
};
