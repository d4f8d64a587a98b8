#pragma once

// The renderer's single-precision sine, for the notes played at a rate other
// than the design's own (NoteRender.h): there no sound of the design's own
// is to be matched to the bit, and a sample, rounded to single precision in
// the end, needs no more than single precision's worth of its sine. It costs
// well under half the exact sine (SineApproximation.h behind the certainty
// filter): only one sample in sixteen takes a step in double precision, and
// the rest runs in floats on every lane.
//
// The samples of a render fall in blocks of singleBlock, from the first;
// the block's first sample is its anchor, a. Sample k of a partial of
// frequency f on the track s (the render's ratio * angle), whose gain line
// is (x0, y0, slope):
//   1. The anchor's argument over pi, u = s[a] * (f * invPi), in double,
//      less the even whole number nearest it (2 ((u / 2 + roundMagic) -
//      roundMagic), exact), rounded to a float w0 in [-1, 1]: its phase
//      in half-turns.
//   2. The sample's own: v = float(s[k] - s[a]) * float(f * invPi) + w0,
//      in floats, the track's step from the anchor in half-turns added on.
//      In a block where the track steps further than largestSingleStep
//      half-turns (where the pitch curve's last column takes its own ratio
//      at once), every sample is its own anchor: v is its step 1.
//   3. w = v - m, exact, m the whole number nearest v (v + floatRoundMagic
//      - floatRoundMagic); w's sign turned over when m is odd, since
//      sin(pi (m + w)) = (-1)^m sin(pi w). sin(pi w) is the polynomial
//      w (c0 + z c1 + z^2 (c2 + z c3 + z^2 c4)), z = w * w, in floats.
//   4. The gain, float(k - x0) * float(slope) + float(y0), and the sample,
//      sine * gain, are floats; added to the mix, the float sum.
// Every step is a plain IEEE operation, none fused, so each kernel (SSE2,
// AVX2, AVX-512) and the scalar loop give the same bits, and a sample
// depends only on its own index and the anchor's, never on where a stretch
// begins.
//
// Its error: the polynomial is within 2.8e-8 of sin(pi w) relative
// (scripts/single-sine-coefficients.sollya) and its float steps add a few
// units of the last place; w0 is within 2^-24 half-turns of the anchor's
// phase; v is rounded where it may reach 17 half-turns (a partial just
// below half the rate moves by nearly one half-turn a sample), and the step
// and f / pi each once. The tests find the sine within 1.8e-7 of the true
// one at the anchors, within 1.5e-6 for partials below a twentieth of the
// rate and within 1.2e-5 up to the half rate (-98 dB), at every rate from
// 8 to 192 kHz, straight or bent: some 500 times below the phase noise that
// the running time's angle, rounded to single precision as at every rate,
// gives a partial of that frequency.
//
// Only for finite frequencies and |u| up to largestSingleArgument; the
// renderer takes the exact path otherwise. Only constants, declarations and
// plain arithmetic here: this header is compiled for several instruction
// sets.

#include "SineApproximation.h"

// The samples that share an anchor: a multiple of every kernel's group.
constexpr int singleBlock = 16;

// The largest |u| (the argument over pi) an anchor takes: far above any
// note's, far below where u / 2 + roundMagic stops rounding to a whole number.
constexpr double largestSingleArgument = 0x1p40;
// The largest step from an anchor, in half-turns: a partial below half the
// rate takes fewer than singleBlock.
constexpr double largestSingleStep = 32.0;

// Whether a block's samples follow its anchor (step 2): where the track
// steps further than largestSingleStep half-turns inside the block (the
// pitch curve's last column takes its own ratio at once), each sample of
// the block is its own anchor instead. Of internal linkage, so that no
// copy compiled for a wider instruction set can stand in for another.
namespace {
inline bool followsItsAnchor(float blockStep, double freqOverPi)
{
    const double reach = static_cast<double>(blockStep) * freqOverPi;
    return reach <= largestSingleStep && reach >= -largestSingleStep;
}
}  // namespace

// Adding and taking it away again rounds a float below 2^22 to a whole number.
constexpr float floatRoundMagic = 0x1.8p23f;

// sin(pi w) ~ w (c0 + c1 z + c2 z^2 + c3 z^3 + c4 z^4), z = w^2.
constexpr float singleSineCoefficients[5] = {
    0x1.921fb6p+1f, -0x1.4abbd8p+2f, 0x1.466b26p+1f, -0x1.328004p-1f, 0x1.407998p-4f,
};

struct SineStretch;

// The single-precision sine over a stretch, sample by sample: what every
// kernel's renderSingle gives, for the processors with none.
void renderSingleScalar(const SineStretch& stretch);
// Step 1: an anchor's phase w0, in half-turns.
float singleAnchorPhase(double scale, double freqOverPi);
// The sine alone at one argument x (radians), taken as its own anchor.
float singleSine(double x);
