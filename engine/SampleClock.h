#pragma once

#include "Numeric.h"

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
