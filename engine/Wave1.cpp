/*
 * Does the sample arithmetic of a waveform: mixing, copying, gain ramps, scaling a finished mix
 * and shaping it by a curve of gains over time. Sums and products are worked out in double and
 * narrowed to float when stored. normaliseBy() hands back the factors it used, so that
 * MixScale::apply() can repeat the scaling on a sample that was not in the buffer.
 */
#include "Wave1.h"

#include "ColumnTiming.h"
#include "Line.h"
#include "Numeric.h"
#include "Trace.h"

#include <algorithm>
#include <cmath>
#include <span>

// The member count is declared ahead of data, so this->count is already the clamped value; the
// bare name would be the parameter, and -1 cast to size_t would ask for a huge array.
Wave1::Wave1(int count, int rate)
    : count(std::max(count, 0)), rate(rate), data(std::make_unique<float[]>(static_cast<size_t>(this->count)))
{
}

void Wave1::clear()
{
    std::fill_n(data.get(), count, 0.0f);
}

void Wave1::add(const Wave1& other)
{
    if (other.rate != rate || other.count != count)
        return;
    for (int i = 0; i < count; ++i)
        data[i] = toFloat(static_cast<double>(other.data[i]) + data[i]);
}

Wave1& Wave1::copyFrom(const Wave1& other)
{
    if (&other == this)
        return *this;
    // Allocated before the old samples go, so a failure leaves this buffer whole.
    auto copy = std::make_unique_for_overwrite<float[]>(static_cast<size_t>(other.count));
    std::copy_n(other.data.get(), other.count, copy.get());
    data = std::move(copy);
    count = other.count;
    return *this;
}

void Wave1::copyFromTraced(const Wave1& other)
{
    debugTrace("%d\n", other.count);
    copyFrom(other);
}

void Wave1::resize(int newCount, int newRate)
{
    newCount = std::max(newCount, 0);
    // Allocated before count and rate change, so a failed allocation leaves the buffer as it was.
    data = std::make_unique_for_overwrite<float[]>(static_cast<size_t>(newCount));
    count = newCount;
    rate = newRate;
}

void Wave1::applyRamp(float a, float b, int n, int start, const Wave1& other)
{
    if (n <= 0)
        return;
    // Divided by n, not n - 1, so the ramp stops one step short of b: from 0 to 1 over 4 samples
    // the gains are 0, 0.25, 0.5 and 0.75.
    const double step = toFloat((static_cast<double>(b) - a) / n);
    for (int i = 0; i < n; ++i) {
        // Widened so that start + i cannot overflow an int. A position outside either buffer is
        // skipped but still uses up its step of the ramp.
        const long long k = static_cast<long long>(start) + i;
        if (k < 0 || k >= count || k >= other.count)
            continue;
        data[k] = toFloat((a + i * step) * other.data[k]);
    }
}

double Wave1::lerp(int x0, float y0, int x1, float y1, int x)
{
    return lineThrough(x0, y0, x1, y1).at(x);
}

double Wave1::levelToGain(float level)
{
    // The formula alone would give 0.02 here, not silence. At level 1 it gives 0.02 * 1000 = 20.
    if (level == 0.0f)
        return 0.0;
    return 0.02 * std::pow(10.0, static_cast<double>(level) * 3.0);
}

Wave1::MixScale Wave1::normaliseBy(float sum, float max)
{
    MixScale scale{sum, max};
    if (sum == 0.0f) {  // no partial, or all at level 0: silence, not 0/0
        clear();
        return scale;
    }
    float peak = -1.0e6f;
    for (int i = 0; i < count; ++i) {
        data[i] = toFloat(static_cast<double>(data[i]) / sum * max);
        peak = std::max(peak, data[i]);
    }
    // With sum 2 and max 0.8, a raw peak of 2.5 becomes 1.0, so limit is 0.9. An empty buffer
    // keeps the starting peak and is not limited.
    if (peak > 0.9) {
        scale.limited = true;
        scale.limit = toFloat(0.9 / peak);
        for (int i = 0; i < count; ++i)
            data[i] = toFloat(static_cast<double>(scale.limit) * data[i]);
    }
    return scale;
}

float Wave1::MixScale::apply(float sample) const
{
    if (sum == 0.0f)
        return 0.0f;
    // Rounded at the same two points as in normaliseBy(), so the same input gives the same sample.
    const float normalised = toFloat(static_cast<double>(sample) / sum * max);
    return limited ? toFloat(static_cast<double>(limit) * normalised) : normalised;
}

void Wave1::applyTimeEnvelopeOf(std::span<const float> envelope, const Wave1& source, SoundEnding ending)
{
    const int n = count;
    const int columns = static_cast<int>(envelope.size());
    if (columns < 1 || n < 1)
        return;
    // A source shorter than this buffer counts as silence past its end.
    auto sourceSample = [&](int k) -> double { return k < source.count ? source.data[k] : 0.0; };
    const ColumnTiming timing(n, rate, columns);
    const int lastSegmentEnd = std::min(timing.remainderBegin(), n) - 1;
    for (int i = 0; i < columns; ++i)
        for (int k = timing.begin(i); k < std::min(timing.begin(i + 1), n); ++k)
            data[k] = toFloat(static_cast<double>(envelope[i]) * sourceSample(k));
    const float last = envelope[columns - 1];
    const Line fade = ending == SoundEnding::hold ? Line{0, last, 0.0} : lineThrough(lastSegmentEnd, last, n - 1, 0.0f);
    // The start is held at 0 because lastSegmentEnd is -1 when the remainder begins at sample 0.
    for (int k = std::max(lastSegmentEnd, 0); k < n; ++k)
        data[k] = toFloat(fade.at(k) * sourceSample(k));
    // The fade's slope is rounded, so the line may miss 0 slightly at its end; the last sample is
    // set to exact silence.
    if (ending == SoundEnding::fade)
        data[n - 1] = 0.0f;
}
