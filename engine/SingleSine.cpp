#include "SingleSine.h"

#include "SineKernels.h"

#include <cstdint>
#include <cstring>

namespace {

// Steps 2 and 3 of SingleSine.h for u, the argument over pi.
float sineOfTurnsOverPi(double u)
{
    const double t = u + roundMagic;
    const double n = t - roundMagic;
    double w = u - n;
    std::uint64_t tBits = 0, wBits = 0;
    std::memcpy(&tBits, &t, sizeof t);
    std::memcpy(&wBits, &w, sizeof w);
    wBits ^= tBits << 63;
    std::memcpy(&w, &wBits, sizeof w);
    const auto r = static_cast<float>(w);
    const float* const c = singleSineCoefficients;
    const float z = r * r;
    const float z2 = z * z;
    return r * ((z2 * c[4] + (z * c[3] + c[2])) * z2 + (z * c[1] + c[0]));
}

}  // namespace

float singleSine(double x)
{
    return sineOfTurnsOverPi(x * (1.0 * invPi));
}

void renderSingleScalar(const SineStretch& s)
{
    const double freqOverPi = s.freq * invPi;
    const auto slope = static_cast<float>(s.slope);
    const auto start = static_cast<float>(s.start);
    for (int i = 0; i < s.count; ++i) {
        const float gain = static_cast<float>(s.lineOffset + i) * slope + start;
        const float sample = sineOfTurnsOverPi(s.scale[i] * freqOverPi) * gain;
        s.out[i] = s.accumulate ? s.out[i] + sample : sample;
    }
}
