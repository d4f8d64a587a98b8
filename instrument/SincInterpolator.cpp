/*
 * Builds a table of windowed sinc values once and reads sounds between their samples with it. Up
 * to speed 1, a reading takes the two table rows around the fractional position, sums 48 samples
 * against each and blends the two sums. Above speed 1 it goes to the header's template, which
 * looks up a widened kernel tap by tap.
 */
#include "SincInterpolator.h"

#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr double passBand = 0.9;   // of the half rate
constexpr double kaiserBeta = 7.0; // about 70 dB of stop band

// The modified Bessel function of the first kind, order 0, by its series.
double besselI0(double x)
{
    double sum = 1.0, term = 1.0;
    // Each term comes from the one before, and the sum stops once a term no longer matters at
    // double precision's scale, or after 49 terms.
    for (int k = 1; k < 50 && term > 1e-12 * sum; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

double windowedSinc(double x, int halfWidth)
{
    // Beyond the edge the square root below would take a negative number and give NaN.
    if (std::fabs(x) >= halfWidth)
        return 0.0;
    const double ratio = x / halfWidth;
    const double window = besselI0(kaiserBeta * std::sqrt(1.0 - ratio * ratio)) / besselI0(kaiserBeta);
    // At zero the quotient would be 0 / 0; its limit there is passBand.
    const double sinc = x == 0.0 ? passBand : std::sin(std::numbers::pi * passBand * x) / (std::numbers::pi * x);
    return sinc * window;
}

// The sum of a[t] * b[t] over 48 taps, four at a time: the order of the
// additions is this reading's own, not the exact render's.
float dot(const float* a, const float* b)
{
#if defined(__SSE2__)
    __m128 sum = _mm_setzero_ps();
    for (int t = 0; t < 2 * SincInterpolator::halfWidth; t += 4)
        sum = _mm_add_ps(sum, _mm_mul_ps(_mm_loadu_ps(a + t), _mm_loadu_ps(b + t)));
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, sum);
    return (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
#else
    float sum = 0.0f;
    for (int t = 0; t < 2 * SincInterpolator::halfWidth; ++t)
        sum += a[t] * b[t];
    return sum;
#endif
}

}  // namespace

const SincInterpolator& SincInterpolator::shared()
{
    static const SincInterpolator interpolator;
    return interpolator;
}

SincInterpolator::SincInterpolator()
{
    // Both bounds are inclusive: phase 511 blends with row 512, and kernel() can reach tap 48.
    for (int phase = 0; phase <= phases; ++phase)
        for (int tap = 0; tap <= columns; ++tap)
            rows[static_cast<size_t>(phase)][static_cast<size_t>(tap)] =
                static_cast<float>(windowedSinc(tap - (halfWidth - 1) - static_cast<double>(phase) / phases, halfWidth));
}

float SincInterpolator::valueAt(const float* samples, double position, double speed) const
{
    if (speed > 1.0) {
        return valueAt(position, speed, [samples](long n) { return samples[n]; });
    }
    const long base = wholePart(position);
    // Position 100.25 gives base 100 and index 128, so row 128 with nothing of row 129, over
    // samples 77 to 124.
    const double index = (position - static_cast<double>(base)) * phases;
    const auto phase = static_cast<int>(index);
    const auto between = static_cast<float>(index - phase);
    const float* first = samples + base - (halfWidth - 1);
    const float at = dot(first, rows[static_cast<size_t>(phase)].data());
    const float next = dot(first, rows[static_cast<size_t>(phase) + 1].data());
    return at + between * (next - at);
}
