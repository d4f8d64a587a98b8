#pragma once

// Where each column of a time curve (the pitch curve, the time envelope)
// begins in a sound of `count` samples at `rate`. At the design's own rate,
// 22050 Hz, a curve's columns split the sound into equal segments of whole
// samples, count / columns each, and the remainder after the last column
// belongs to the sound's final fade. At another rate each column rules the
// same stretch of time: it begins at the first sample at or after the
// instant it begins at 22050 Hz. So at 22050 Hz column i begins at
// i * (count / columns), and everything about a curve keeps its time in
// seconds at every rate.

#include "DesignRate.h"

#include <cstdint>

class ColumnTiming {
public:
    ColumnTiming(int count, int rate, int columns)
        : rate(rate), columns(columns),
          designSegment(columns > 0 ? static_cast<std::int64_t>(designCount(count, rate)) / columns : 0)
    {
    }

    // Column 0 to columns - 1; columns gives where the remainder begins.
    int begin(int column) const
    {
        const std::int64_t at = column * designSegment * rate;  // in design samples times the rate
        return static_cast<int>((at + designRate - 1) / designRate);
    }
    int remainderBegin() const { return begin(columns); }

private:
    // The sound's length in samples at the design's rate.
    static std::int64_t designCount(int count, int rate)
    {
        return (static_cast<std::int64_t>(count) * designRate + rate / 2) / rate;
    }

    std::int64_t rate;
    int columns;
    std::int64_t designSegment;
};
