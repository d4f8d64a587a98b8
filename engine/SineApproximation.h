#pragma once

// The renderer's own vector sine: its constants and the proof of its error
// bound, which the certainty filter (SineCertainty.h) rests on. The kernels
// in SineKernelBody.h compute exactly the steps below, lane by lane. Only
// constants here: this header is compiled for several instruction sets.
//
// For |x| <= 2^20 (largestVectorArgument):
//   1. t = x * invPi + roundMagic (fused or not), n = t - roundMagic: x / pi
//      rounded to a whole number n; t's lowest mantissa bit is n's parity.
//   2. r1 = x - n * piHigh, exact; r = r1 - n * piLow (fused or not).
//   3. z = r * r, q = sineCoefficients by Horner in z (fused or not),
//      v = r + (r * z) * q (the last two steps fused or not).
//   4. sin(x) ~ (-1)^n v: the parity bit moved into the sign bit.
//
// Proof that |v - sin x| <= sineErrorBound * |v| + sineAbsoluteError, with
// u = 2^-53, whether the marked steps are fused (AVX2, AVX-512) or not (SSE2):
//
// a. Reduction. invPi is 1/pi within 2^-55.5, so x * invPi is within 2^-35
//    of x / pi for |x| <= 2^20; rounding it costs at most 2^-34.6 more, and
//    the magic-number rounding gives the whole number nearest to that. So
//    |x/pi - n| <= 1/2 + 2^-33, |x - n pi| <= pi/2 + 2^-31, and
//    |n| <= 2^20 / pi + 1 < 2^19. (roundMagic works for |x/pi| < 2^51.)
// b. piHigh is pi rounded to a multiple of 2^-32, 34 significant bits, so
//    n * piHigh has at most 19 + 34 = 53 bits: exact. For n != 0, |x| >= 1,
//    so x and n * piHigh are both multiples of 2^-52 and their difference,
//    below 2 in size, is a double: r1 is exact (for n = 0 it is x).
// c. piLow = pi - piHigh rounded (|piLow| < 2^-33), and pi - piHigh - piLow
//    is below 2^-87. So n (piHigh + piLow) is within 2^19 * 2^-87 = 2^-68 of
//    n pi; rounding n * piLow (unfused) costs at most u * 2^19 * 2^-33 =
//    2^-67, and the final subtraction at most u |r|. Hence r is within
//    sineAbsoluteError = 2^-66 plus u |r| of x - n pi, and |r| < 1.5708.
//    Since sin is 1-Lipschitz and |r| <= (pi/2) |sin r| on that range,
//    |sin r - (-1)^n sin x| <= 2^-66 + 1.58 u |sin r|.
// d. The polynomial. P(r) = r + r^3 Q(r^2) with the six sineCoefficients is
//    within 6.8425e-14 (2^-43.73) of sin r, relative, on |r| <= 1.5708: the
//    supremum of |P/sin - 1| that Sollya's supnorm encloses rigorously
//    (scripts/sine-coefficients.sollya, which also chose the coefficients).
// e. Rounding in P. On |r| <= 1.5708, z <= 2.4675 and Q(z) lies in
//    [-1/6, -0.147]. Horner over six coefficients with two roundings a step
//    (the unfused case is the worse one) is within gamma_10 * sum |c_i| z^i
//    <= 10.1 u * 0.19 of Q, and z's own rounding moves Q by at most
//    u * z |Q'(z)| <= 0.03 u: together 2 u, at most 13.7 u relative to Q.
//    r * z is within 2.01 u of r^3, the product with q and its rounding add
//    1 u: (r * z) * q is within 17 u of r^3 Q relative. Since
//    |r^3 Q| <= 0.571 |P(r)| (its largest share, at r = pi/2), and the last
//    addition rounds once: |v - P(r)| <= (17 * 0.571 + 1.01) u |P(r)|
//    <= 10.8 u |P(r)|.
// f. Together, with |P(r)| and |v| within 2^-43 of each other:
//    |v - sin x| <= (6.8425e-14 + (10.8 + 1.58) u) |v| (1 + 2^-42) + 2^-66
//               <= 7.03e-14 |v| + 2^-66 < sineErrorBound |v| + 2^-66.
//
// Where the bound is tightest, and what the tests try hardest: r near
// +-pi/2 (the largest polynomial share, step e), x near the half-way points
// (k + 1/2) pi where n may round either way and |r| exceeds pi/2 (a), x near
// the multiples k pi up to 2^20, where sin x is small and the absolute part
// of (c) is largest relative to it, and the largest arguments, where n is
// largest (b, c).

constexpr double largestVectorArgument = 0x1p20;

constexpr double invPi = 0x1.45f306dc9c883p-2;
constexpr double roundMagic = 0x1.8p52;  // adding it rounds to a whole number
constexpr double piHigh = 0x1.921fb54480000p+1;
constexpr double piLow = -0x1.e973dcb3b399dp-34;

// Q's coefficients, from z^0 up: sin r ~ r + r^3 (c0 + c1 z + ... + c5 z^5).
constexpr double sineCoefficients[6] = {
    -0x1.555555554713fp-3, 0x1.1111110a558cap-7,  -0x1.a019fd594d77dp-13,
    0x1.71dcf84b217d9p-19, -0x1.ae03f81d5d87cp-26, 0x1.52dbe9bff111fp-33,
};

// The proven bound, with a margin over the 7.03e-14 of step f.
constexpr double sineErrorBound = 0x1p-43;  // 1.137e-13
constexpr double sineAbsoluteError = 0x1p-66;
