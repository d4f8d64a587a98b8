#pragma once

// When a vector sine may stand in for std::sin without changing one bit.
//
// A sample is f(y) = float(y * gain), rounded twice: the product to double,
// then to single precision. For a fixed gain both roundings and the
// multiplication are monotone in y, so f of any y between two values lies
// between their f values. If f(lo) and f(hi) are the same float, every y in
// [lo, hi] gives that float. So it is enough to find an interval around the
// vector sine v that surely also holds the scalar sine.
//
// Error bounds, with s the exact sine and ulp(s) <= 2^-52 |s| for normal s:
//   glibc's scalar sin:    |std::sin(x) - s| < 1 ulp  (documented; about 0.55)
//   glibc's libmvec sin:   |v - s| <= 4 ulp           (documented for libmvec)
// Together |v - std::sin(x)| <= 5 * 2^-52 |s|, and since |s| differs from |v|
// by a few ulp, below 6 * 2^-52 |v| < 2^-49 |v|. We take the half-width
// 2^-44 |v|: 32 times the documented bound, so that either sine may be off by
// a hundred ulp or more before the filter can be fooled. Computing
// v -/+ 2^-44 |v| rounds by at most 2^-53 |v|, far inside that margin.
// (Measured on this kind of machine: at most 4 ulp apart, zero crossings
// included.)
//
// Where ulps say little, the sample goes to std::sin without asking:
// - |v| < 2^-20: near a zero of the sine the relative error rests on the
//   argument reduction alone. About one sample in a million, plus every
//   argument of exactly 0 (the first sample of each partial). It also keeps
//   lo and hi of one sign, so a zero of the other sign cannot hide between
//   f(lo) and f(hi), and it catches a v that is not a number.
// - |x| > 2^20 or not finite: huge arguments are where the vector and scalar
//   reductions differ most, and a sound never needs them (5000 Hz at the
//   highest pitch ratio is about 3.3e4 radians at the end of the second).
//
// The share that goes to std::sin is then about 2 * 2^-44 / 2^-24, some
// 2e-6, plus one sample per partial and render.

constexpr double sineRelativeErrorBound = 0x1p-44;
constexpr double smallestVouchedSine = 0x1p-20;
constexpr double largestVectorArgument = 0x1p20;
