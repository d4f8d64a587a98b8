#pragma once

// When the renderer's vector sine may stand in for std::sin without changing
// one bit of a sample.
//
// A sample is float(p) with p = fl(y * gain): the product rounded to double,
// then to single precision. Both roundings are monotone, so two products give
// the same float unless a rounding boundary of single precision (a midpoint
// between two neighbouring floats) lies between them, or on one of them. The
// filter takes p_v from the vector sine v and asks whether p_s, from
// s = std::sin(x), could lie across such a boundary.
//
// How far apart they can be, with u = 2^-53 and |v| >= smallestVouchedSine:
//   |v - sin x| <= 2^-43 |v| + 2^-66           (SineApproximation.h)
//   |s - sin x| <= 2^-52 |sin x|               (glibc: below one ulp)
// so |v - s| <= (2^-43 + 2^-46 + 2^-51.9) |v| < 1.13 * 2^-43 |v|, the 2^-66
// counting at most 2^-46 |v| here. With the two roundings of the products,
// |p_s - p_v| <= 1.13 * 2^-43 |v gain| + 2 u |p_v| < 1.14 * 2^-43 |p_v|.
//
// The test comes in two forms, the same in what they let through where both
// apply. E is the power of two with E <= |p_v| < 2E (p_v's exponent bits).
//
// On the product's bits, where every gain of the stretch is at least
// smallestClearGain = 2^-100 in size (so |p_v| and |p_s| are at least about
// 2^-120, where single precision is normal, and, the render being unguarded,
// far below its overflow): floats there are 2^29 double ulps apart, and the
// midpoints between them are exactly the doubles whose 29 bits below single
// precision read 2^28 (midpointBits), also next to a power of two. If those
// bits of p_v differ from 2^28 by more than nearMidpointUlps = 2048 ulps of
// E, no midpoint lies within 2048 ulps of p_v, while p_s lies within
// 1.14 * 2^-43 * 2E = 1167 ulps of it: both round to the same float.
//
// Elsewhere (a gain of 0 or near it), with b = float(p_v) widened back to
// double (exact):
//   |p_v - b| <= E * nearRoundingLimit,  nearRoundingLimit = 2^-24 - 2^-41.
// Where single precision is normal, floats around p_v are 2^-23 E apart, so
// the midpoint beyond p_v (seen from b) is 2^-24 E from b, also when b is a
// power of two on either side of p_v's binade. p_v then lies at least
// 2^-41 E from it, more than |p_s - p_v| < 1.14 * 2^-43 * 2E = 0.57 * 2^-41 E.
// Where floats are subnormal they lie further apart, so the test is only
// stricter. A p_v that is 0 passes (0 <= 0): v is not 0, so the gain is 0
// or the product underflowed, and p_s is a zero of the same sign or rounds to
// one. A subnormal double fails (E is 0), infinity and NaN fail (NaN compares
// false).
//
// Where the bound says nothing, the sample goes to std::sin without asking:
// - |v| < smallestVouchedSine = 2^-20 (also any v that is not a number):
//   near a zero of the sine the absolute 2^-66 would outweigh the relative
//   bound. It also keeps v and s of one sign. About one sample in a million,
//   plus every argument of exactly 0 (the first sample of each partial).
// - |x| > largestVectorArgument = 2^20 or not finite: beyond the reduction's
//   proof. A sound never needs them (5000 Hz at the highest pitch ratio is
//   about 3.3e4 radians at the end of the second).
//
// The share that goes to std::sin is then about 2 * 2^11 / 2^29, some
// 7.6e-6, plus one sample per partial and render.

#include "SineApproximation.h"

constexpr long long belowSinglePrecision = 0x1fffffff;  // a double's 29 lowest mantissa bits
constexpr long long midpointBits = 0x10000000;
constexpr long long nearMidpointUlps = 2048;
constexpr double smallestClearGain = 0x1p-100;
constexpr double nearRoundingLimit = 0x1p-24 - 0x1p-41;
constexpr double smallestVouchedSine = 0x1p-20;
