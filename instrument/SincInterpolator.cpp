#include "SincInterpolator.h"

#include <numbers>

namespace {

constexpr double passBand = 0.9;   // of the half rate
constexpr double kaiserBeta = 7.0; // about 70 dB of stop band

// The modified Bessel function of the first kind, order 0, by its series.
double besselI0(double x)
{
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 50 && term > 1e-12 * sum; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

}  // namespace

const SincInterpolator& SincInterpolator::shared()
{
    static const SincInterpolator interpolator;
    return interpolator;
}

SincInterpolator::SincInterpolator()
{
    const double windowNorm = besselI0(kaiserBeta);
    for (int i = 0; i < tableSize; ++i) {
        const double x = static_cast<double>(i) / phases - halfWidth;
        const double ratio = x / halfWidth;
        const double window = besselI0(kaiserBeta * std::sqrt(std::max(0.0, 1.0 - ratio * ratio))) / windowNorm;
        const double argument = std::numbers::pi * passBand * x;
        const double sinc = x == 0.0 ? passBand : std::sin(argument) / (std::numbers::pi * x);
        table[static_cast<size_t>(i)] = static_cast<float>(sinc * window);
    }
}
