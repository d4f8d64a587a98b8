/*
 * Computes sines in two stages: a double-precision reduction to a phase in half-turns, then a
 * float polynomial. The stretch loop picks each sample's phase, from its anchor or its own
 * argument, before applying gain. Regrouping the float operations could change the resulting bits.
 */
#include "SingleSine.h"

#include "SineKernels.h"

#include <cstdint>
#include <cstring>

namespace {

// Step 3: sin(pi v) for v in half-turns.
float sineOfHalfTurns(float v)
{
    const float t = v + floatRoundMagic;
    const float m = t - floatRoundMagic;
    float w = v - m;
    std::uint32_t tBits = 0, wBits = 0;
    std::memcpy(&tBits, &t, sizeof t);
    std::memcpy(&wBits, &w, sizeof w);
    // The lowest bit of t is m's parity, moved here onto the sign: v = 3.25 gives m = 3 and w =
    // -0.25.
    wBits ^= tBits << 31;
    std::memcpy(&w, &wBits, sizeof w);
    const float* const c = singleSineCoefficients;
    const float z = w * w;
    const float z2 = z * z;
    return w * ((z2 * c[4] + (z * c[3] + c[2])) * z2 + (z * c[1] + c[0]));
}

}  // namespace

float singleAnchorPhase(double scale, double freqOverPi)
{
    const double u = scale * freqOverPi;
    // Removing an even count preserves the sine's sign: u = 5.3 gives even = 6 and phase -0.7.
    const double even = ((u * 0.5 + roundMagic) - roundMagic) * 2.0;
    return static_cast<float>(u - even);
}

float singleSine(double x)
{
    return sineOfHalfTurns(singleAnchorPhase(x, 1.0 * invPi));
}

void renderSingleScalar(const SineStretch& s)
{
    const double freqOverPi = s.freq * invPi;
    const auto stepScale = static_cast<float>(freqOverPi);
    const auto slope = static_cast<float>(s.slope);
    const auto start = static_cast<float>(s.start);
    for (int i = 0; i < s.count; ++i) {
        const int block = (s.blockPosition + i) / singleBlock;
        // This goes negative when the run starts inside a block: blockPosition 5 puts sample 0's
        // anchor at scale[-5], which must be readable.
        const int anchor = i - (s.blockPosition + i) % singleBlock;
        const float phase = followsItsAnchor(s.blockSteps[block], freqOverPi)
                                ? s.steps[i] * stepScale + singleAnchorPhase(s.scale[anchor], freqOverPi)
                                : singleAnchorPhase(s.scale[i], freqOverPi);
        const float gain = static_cast<float>(s.lineOffset + i) * slope + start;
        const float sample = sineOfHalfTurns(phase) * gain;
        s.out[i] = s.accumulate ? s.out[i] + sample : sample;
    }
}
