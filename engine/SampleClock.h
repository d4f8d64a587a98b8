#pragma once

#include "DesignRate.h"
#include "Numeric.h"

#include <vector>

// The running time of a render, in seconds. It is held in single precision and
// advanced by adding one sample period, never computed as k / rate, so it
// drifts exactly as the sound's tuning expects: after 22050 samples at
// 22050 Hz it reads 1.0001071691513062.
class SampleClock {
public:
    explicit SampleClock(int rate) : period(toFloat(1.0 / rate)) {}

    float time() const { return t; }
    // The angle that a partial's frequency multiplies: t * 6.28318, rounded.
    // The constant is not 2 pi; every partial sounds at 0.99999916 of its
    // nominal frequency, and the sound relies on it.
    float angle() const { return toFloat(static_cast<double>(t) * 6.28318); }
    void tick() { t = toFloat(static_cast<double>(t) + period); }

private:
    float period;
    float t = 0.0f;
};

// The design's running time (a SampleClock at the design's own 22050 Hz)
// read at the samples of any rate: at sample k, its value at the instant
// k / rate, on the straight line between the two ticks around it. So a
// sound rendered at any rate keeps the design's tuning, drift and all, to
// the last part per million; at 22050 Hz it is the clock itself, tick for
// tick.
class RunningTime {
public:
    static constexpr int clockRate = designRate;

    // For samples 0 to count - 1 at `rate`.
    RunningTime(int count, int rate);

    double at(int k) const;
    // As SampleClock::angle: the time times 6.28318, rounded to single precision.
    float angleAt(int k) const { return toFloat(at(k) * 6.28318); }
    // The time's growth per sample where it settles between 0.5 and 1 s,
    // where every tick of the clock adds the same amount.
    double settledStep() const;

private:
    int rate;
    std::vector<float> ticks;  // the clock's time after each tick, from 0
};
