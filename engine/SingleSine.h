#pragma once

// The renderer's single-precision sine, for the notes played at a rate other
// than the design's own (NoteRender.h): there no sound of the design's own
// is to be matched to the bit, and a sample, rounded to single precision in
// the end, needs no more than single precision's worth of its sine. It costs
// about half the exact sine (SineApproximation.h behind the certainty
// filter), since the polynomial runs on twice the lanes.
//
// The sample k of a partial of frequency f on the track s (the render's
// ratio * angle), with gain line (x0, y0, slope) and lane distance
// d = k - x0:
//   1. u = s[k] * (f * invPi), in double: the argument over pi.
//   2. n = (u + roundMagic) - roundMagic, the whole number nearest u, and
//      w = u - n, exact, in [-1/2, 1/2]; w's sign is turned over when n is
//      odd, since sin(pi (n + w)) = (-1)^n sin(pi w).
//   3. w is rounded to single precision, and sin(pi w) is the polynomial
//      w (c0 + z (c1 + z (c2 + z (c3 + z c4)))), z = w * w, in floats.
//   4. The gain, float(d) * float(slope) + float(y0), and the sample,
//      sine * gain, are floats; added to the mix, the float sum.
// Every step is a plain IEEE operation, none fused, so each kernel
// (SSE2, AVX2, AVX-512) and the scalar loop give the same bits, and a
// sample depends only on its own index, never on where a stretch begins.
//
// Its error: the polynomial is within 2.8e-8 of sin(pi w) relative
// (scripts/single-sine-coefficients.sollya); rounding w costs 2^-24 of it,
// and the polynomial's float steps a few units of the last place; the
// reduction in double adds below 1e-10 radians for the arguments of a note
// (|u| below 2^20). The tests find the sine within 1.75e-7 of the true one
// (they allow 2.5e-7, some -132 dB): far below the phase noise of the
// running time's angle, which is rounded to single precision at every rate.
//
// Only for finite frequencies and |u| up to largestSingleArgument; the
// renderer takes the exact path otherwise. Only constants and declarations
// here: this header is compiled for several instruction sets.

#include "SineApproximation.h"

// The largest |u| (the argument over pi) the reduction takes: far above any
// note's, far below where u + roundMagic stops rounding to a whole number.
constexpr double largestSingleArgument = 0x1p40;

// sin(pi w) ~ w (c0 + c1 z + c2 z^2 + c3 z^3 + c4 z^4), z = w^2.
constexpr float singleSineCoefficients[5] = {
    0x1.921fb6p+1f, -0x1.4abbd8p+2f, 0x1.466b26p+1f, -0x1.328004p-1f, 0x1.407998p-4f,
};

struct SineStretch;

// The single-precision sine over a stretch, sample by sample: what every
// kernel's renderSingle gives, for the processors with none.
void renderSingleScalar(const SineStretch& stretch);
// The sine alone at one argument x (radians): step 1 with s = x, f = 1.
float singleSine(double x);
