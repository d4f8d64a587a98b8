#include "Wave1.h"

#include "Curves.h"
#include "List.h"
#include "Numeric.h"
#include "SampleClock.h"
#include "Trace.h"

#include <algorithm>
#include <cmath>
#include <thread>

int renderThreadCount = 0;

namespace {

// One-pole smoothing of the pitch ratio, per sample.
constexpr double ratioFollow = 0.0003;
constexpr double ratioKeep = 0.9997;

// The straight line that lerp evaluates, with its slope already rounded, so
// that a caller can evaluate it at many points for the cost of one.
struct Line {
    int x0;
    double y0;
    double slope;
    double at(int x) const { return static_cast<double>(x - x0) * slope + y0; }
};

Line lineThrough(int x0, float y0, int x1, float y1)
{
    // Two points at the same x give no slope; the line is then flat at y0.
    float slope = x1 == x0 ? 0.0f
                           : toFloat((static_cast<double>(y1) - y0) / static_cast<double>(x1 - x0));
    return {x0, y0, slope};
}

// What every partial of one render shares: for each sample, the frequency
// ratio times the angle of the running time (ratio * w), so that a partial's
// sine argument is this times its frequency.
std::vector<double> computeSineScale(int n, int rate)
{
    std::vector<double> scale(static_cast<size_t>(n));
    const int columns = pitchCount;
    const int segment = n / columns;
    const int tailStart = segment * columns;
    SampleClock clock(rate);
    float ratio = 0.0f;
    float previous = pitchRatio[0];
    auto advance = [&](int k) {
        scale[k] = static_cast<double>(ratio) * clock.angle();
        clock.tick();
        previous = ratio;
    };
    for (int i = 0; i < columns; ++i) {
        const bool last = i == columns - 1;
        const Line target = last ? Line{} : lineThrough(segment * i, pitchRatio[i], segment * (i + 1), pitchRatio[i + 1]);
        for (int j = 0; j < segment; ++j) {
            const int k = segment * i + j;
            ratio = last ? pitchRatio[i]
                         : toFloat(target.at(k) * ratioFollow + static_cast<double>(previous) * ratioKeep);
            advance(k);
        }
    }
    for (int k = tailStart; k < n; ++k)  // the ratio stays where the last segment left it
        advance(k);
    return scale;
}

// One partial's amplitude over the buffer: a line from the gain of its own
// level to the gain of the end envelope at its column, and after the last
// pitch segment a fade from the last segment gain toward 0.
struct PartialShape {
    float freq;
    int tailStart;
    Line gain;
    Line tailGain;
};

PartialShape shapeOf(float freq, float amp, int n)
{
    const int tailStart = (n / pitchCount) * pitchCount;
    const int column = clampColumn(frequencyToColumn(freq, envCount), envCount);
    const float startGain = toFloat(Wave1::levelToGain(amp));
    const float endGain = toFloat(Wave1::levelToGain(envAmp[column]));
    const Line gain = lineThrough(0, startGain, n - 1, endGain);
    // With no segment sample at all the tail multiplies sin(0), so any finite
    // last gain gives the same silence.
    const float lastGain = tailStart > 0 ? toFloat(gain.at(tailStart - 1)) : 0.0f;
    return {freq, tailStart, gain, lineThrough(tailStart - 1, lastGain, n, 0.0f)};
}

// The largest gain a shape reaches: its lines are straight, so at their ends.
double peakGain(const PartialShape& shape, int n)
{
    const int lastSegmentSample = std::max(shape.tailStart - 1, 0);
    return std::max({std::fabs(shape.gain.at(0)), std::fabs(shape.gain.at(lastSegmentSample)),
                     std::fabs(shape.tailGain.at(shape.tailStart)), std::fabs(shape.tailGain.at(n - 1))});
}

// Whether a render can reach a value that single precision cannot hold: only
// with a frequency that is not finite, or gains that together with what the
// buffer already holds come near the largest float. Otherwise the plain
// conversions give the same bits as the guarded ones, for less work.
bool mayOverflow(const std::vector<PartialShape>& shapes, const float* held, int n)
{
    double bound = 0.0;
    for (int k = 0; k < n; ++k)
        bound = std::max(bound, static_cast<double>(std::fabs(held[k])));
    for (const PartialShape& shape : shapes) {
        if (!std::isfinite(shape.freq))
            return true;
        bound += peakGain(shape, n);
    }
    return !(bound < 1e37);
}

// Renders samples [begin, end) of one partial into out, replacing or adding.
// Guarded, every rounding holds an overflow at the largest float.
template <bool accumulate, bool guarded>
void renderRange(const PartialShape& shape, const double* sineScale, float* out, int begin, int end)
{
    const double freq = shape.freq;
    auto round = [](double x) { return guarded ? toFloat(x) : static_cast<float>(x); };
    auto emit = [&](int k, const Line& gain) {
        const float sample = round(std::sin(sineScale[k] * freq) * gain.at(k));
        if constexpr (accumulate)
            out[k] = round(static_cast<double>(out[k]) + sample);
        else
            out[k] = sample;
    };
    const int split = std::clamp(shape.tailStart, begin, end);
    for (int k = begin; k < split; ++k)
        emit(k, shape.gain);
    for (int k = split; k < end; ++k)
        emit(k, shape.tailGain);
}

bool curvesReadyForRendering()
{
    return pitchCount >= 1 && envCount >= 1;
}

int threadsFor(int samples)
{
    unsigned wanted = renderThreadCount > 0 ? static_cast<unsigned>(renderThreadCount)
                                            : std::max(1u, std::thread::hardware_concurrency());
    // Below a few thousand samples per thread, starting threads costs more than it saves.
    unsigned useful = static_cast<unsigned>(std::max(1, samples / 4096));
    return static_cast<int>(std::min(wanted, useful));
}

}  // namespace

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
    data = std::make_unique_for_overwrite<float[]>(static_cast<size_t>(newCount));
    count = newCount;
    rate = newRate;
}

void Wave1::applyRamp(float a, float b, int n, int start, const Wave1& other)
{
    if (n <= 0)
        return;
    const double step = toFloat((static_cast<double>(b) - a) / n);
    for (int i = 0; i < n; ++i) {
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
    if (level == 0.0f)
        return 0.0;
    return 0.02 * std::pow(10.0, static_cast<double>(level) * 3.0);
}

void Wave1::renderPartial(float freq, float amp)
{
    if (!curvesReadyForRendering() || count < 1) {
        clear();
        return;
    }
    const std::vector<double> sineScale = computeSineScale(count, rate);
    const PartialShape shape = shapeOf(freq, amp, count);
    renderRange<false, true>(shape, sineScale.data(), data.get(), 0, count);
}

void Wave1::renderAll(const List& list)
{
    if (curvesReadyForRendering() && count >= 1 && list.head != nullptr) {
        std::vector<PartialShape> shapes;
        for (const Harmonic* p = list.head; p != nullptr; p = p->next)
            shapes.push_back(shapeOf(p->freq, p->amp, count));
        const std::vector<double> sineScale = computeSineScale(count, rate);

        // Each thread takes its own range of samples and adds the partials to
        // it in list order, so every sample sees the same additions in the
        // same order as a single thread would make them.
        const bool guarded = mayOverflow(shapes, data.get(), count);
        auto renderSamples = [&](int begin, int end) {
            for (const PartialShape& shape : shapes)
                if (guarded)
                    renderRange<true, true>(shape, sineScale.data(), data.get(), begin, end);
                else
                    renderRange<true, false>(shape, sineScale.data(), data.get(), begin, end);
        };
        const int threads = threadsFor(count);
        std::vector<std::thread> workers;
        for (int t = 1; t < threads; ++t)
            workers.emplace_back(renderSamples, static_cast<int>(static_cast<long long>(count) * t / threads),
                                 static_cast<int>(static_cast<long long>(count) * (t + 1) / threads));
        renderSamples(0, count / threads);
        for (std::thread& worker : workers)
            worker.join();
    }
    normalise();
}

void Wave1::normalise()
{
    float sum = 0.0f;
    float max = 0.0f;
    partials.sumAndMax(sum, max);
    if (sum == 0.0f) {  // no partial, or all at level 0: silence, not 0/0
        clear();
        return;
    }
    float peak = -1.0e6f;
    for (int i = 0; i < count; ++i) {
        data[i] = toFloat(static_cast<double>(data[i]) / sum * max);
        peak = std::max(peak, data[i]);
    }
    if (peak > 0.9) {
        const float scale = toFloat(0.9 / peak);
        for (int i = 0; i < count; ++i)
            data[i] = toFloat(static_cast<double>(scale) * data[i]);
    }
}

void Wave1::applyTimeEnvelope(const Wave1& source)
{
    const int n = count;
    const int columns = timeCount;
    if (columns < 1 || n < 1)
        return;
    auto sourceSample = [&](int k) -> double { return k < source.count ? source.data[k] : 0.0; };
    const int segment = n / columns;
    const int lastSegmentEnd = segment * columns - 1;
    for (int i = 0; i < columns; ++i)
        for (int j = 0; j < segment; ++j) {
            const int k = segment * i + j;
            data[k] = toFloat(static_cast<double>(timeEnv[i]) * sourceSample(k));
        }
    const Line fade = lineThrough(lastSegmentEnd, timeEnv[columns - 1], n - 1, 0.0f);
    for (int k = std::max(lastSegmentEnd, 0); k < n; ++k)
        data[k] = toFloat(fade.at(k) * sourceSample(k));
    data[n - 1] = 0.0f;
}
