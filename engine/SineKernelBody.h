#pragma once

// The vector-sine kernel, written once for every instruction set. Each
// SineKernel*.cpp file is compiled with its own -m flags and instantiates
// this with its own traits; separate files rather than target attributes, so
// that the compiler may use the wider registers for every line here.
//
// Everything in this file has internal linkage and uses only compiler
// builtins and vector extensions, no standard-library function: an inline
// std:: function compiled here with AVX-512 instructions could be merged by
// the linker with the baseline copy and be run on a processor without them.
// The arithmetic is element-wise IEEE double and float, with -ffp-contract=off
// as everywhere: the gain line and the products are computed exactly as the
// scalar path computes them, and the sine is fused only where Isa::mulAdd
// says so, which its error bound covers (SineApproximation.h).

#include "SineCertainty.h"
#include "SineKernels.h"

namespace {

// Isa provides: lanes; the vector types Doubles, Floats (lanes floats) and
// Masks (lanes 64-bit ints); mulAdd(a, b, c), a * b + c, and
// negMulAdd(a, b, c), c - a * b, each fused or not; widen(Floats), the exact
// conversion to Doubles; and atMost(a, b), one bit per lane where a <= b
// (false where either is not a number).
template <class Isa>
struct VectorSineKernel {
    using Doubles = typename Isa::Doubles;
    using Floats = typename Isa::Floats;
    using Masks = typename Isa::Masks;
    static constexpr int lanes = Isa::lanes;
    static constexpr unsigned allLanes = (1u << lanes) - 1;

    static Doubles splat(double x) { return Doubles{} + x; }
    static Doubles loadDoubles(const double* p)
    {
        Doubles v;
        __builtin_memcpy(&v, p, sizeof v);
        return v;
    }
    static Floats loadFloats(const float* p)
    {
        Floats v;
        __builtin_memcpy(&v, p, sizeof v);
        return v;
    }
    static Doubles laneNumbers()
    {
        Doubles v;
        for (int l = 0; l < lanes; ++l)
            v[l] = l;
        return v;
    }
    static Doubles magnitude(Doubles v) { return (Doubles)((Masks)v & 0x7fffffffffffffffLL); }
    // The power of two at or below |v|: v's exponent bits alone (0 for a
    // subnormal v, infinity for infinity and NaN).
    static Doubles exponentOf(Doubles v) { return (Doubles)((Masks)v & 0x7ff0000000000000LL); }
    static Floats toFloats(Doubles v) { return __builtin_convertvector(v, Floats); }

    // The steps of SineApproximation.h, lane by lane.
    static Doubles sine(Doubles x)
    {
        const Doubles t = Isa::mulAdd(x, splat(invPi), splat(roundMagic));
        const Doubles n = t - roundMagic;
        const Doubles r = Isa::negMulAdd(n, splat(piLow), Isa::negMulAdd(n, splat(piHigh), x));
        const Doubles z = r * r;
        Doubles q = splat(sineCoefficients[5]);
        for (int i = 4; i >= 0; --i)
            q = Isa::mulAdd(q, z, splat(sineCoefficients[i]));
        const Doubles v = Isa::mulAdd(r * z, q, r);
        return (Doubles)((Masks)v ^ ((Masks)t << 63));  // (-1)^n
    }

    // The lanes whose sample std::sin would give the same (SineCertainty.h),
    // given the sample's product and that product rounded to single
    // precision and widened back.
    static unsigned certainLanes(Doubles argument, Doubles sine, Doubles product, Doubles rounded)
    {
        return Isa::atMost(magnitude(product - rounded), exponentOf(product) * nearRoundingLimit) &
               Isa::atMost(splat(smallestVouchedSine), magnitude(sine)) &
               Isa::atMost(magnitude(argument), splat(largestVectorArgument));
    }

    // The rare lanes the filter cannot vouch for, out of line so that the
    // common path keeps everything in registers: their samples come from
    // std::sin, with the argument and gain recomputed lane by lane exactly
    // as the vector computed them. `out` still holds the old samples.
    [[gnu::noinline]] static void rescue(const SineStretch& s, int first, const double* scale, float* out,
                                         Floats result, unsigned doubtful)
    {
        float samples[lanes];
        __builtin_memcpy(samples, &result, sizeof samples);
        for (; doubtful != 0; doubtful &= doubtful - 1) {
            const int l = __builtin_ctz(doubtful);
            const double gain = static_cast<double>(s.lineOffset + first + l) * s.slope + s.start;
            samples[l] = scalarSineSample(scale[l] * s.freq, gain, out[l], s.accumulate);
        }
        __builtin_memcpy(out, samples, sizeof samples);
    }

    // One group of lanes at sample `first` of the stretch, whose distances
    // from the gain line's origin are `distance`: the gain line, the sample,
    // the filter and the addition in one pass. The pointers are the
    // stretch's own or, for the last partial group, padded copies; only the
    // lanes in `valid` count. Returns how many lanes went to std::sin.
    static int settleGroup(const SineStretch& s, int first, const double* scale, Doubles distance, Doubles argument,
                           Doubles sine, float* out, unsigned valid)
    {
        const Doubles gain = distance * s.slope + s.start;
        const Doubles product = sine * gain;
        const Floats sample = toFloats(product);
        const Doubles rounded = Isa::widen(sample);
        const unsigned certain = certainLanes(argument, sine, product, rounded);
        const Floats result = s.accumulate ? toFloats(Isa::widen(loadFloats(out)) + rounded) : sample;
        const unsigned doubtful = ~certain & valid;
        if (__builtin_expect(doubtful != 0, 0)) {
            rescue(s, first, scale, out, result, doubtful);
            return __builtin_popcount(doubtful);
        }
        __builtin_memcpy(out, &result, sizeof result);
        return 0;
    }

    // Settles the stretch group by group, the sines of each group from
    // sineOf(first sample, arguments); the last partial group works on
    // padded copies.
    template <class SineOf>
    static int settleStretch(const SineStretch& s, SineOf sineOf)
    {
        int rescued = 0;
        Doubles distance = splat(static_cast<double>(s.lineOffset)) + laneNumbers();
        int i = 0;
        for (; i + lanes <= s.count; i += lanes) {
            const Doubles argument = loadDoubles(s.scale + i) * s.freq;
            rescued += settleGroup(s, i, s.scale + i, distance, argument, sineOf(i, argument), s.out + i, allLanes);
            distance += static_cast<double>(lanes);
        }
        const int rest = s.count - i;
        if (rest > 0) {
            double scale[lanes] = {};
            float out[lanes] = {};
            __builtin_memcpy(scale, s.scale + i, sizeof(double) * rest);
            __builtin_memcpy(out, s.out + i, sizeof(float) * rest);
            const Doubles argument = loadDoubles(scale) * s.freq;
            rescued += settleGroup(s, i, scale, distance, argument, sineOf(i, argument), out, (1u << rest) - 1);
            __builtin_memcpy(s.out + i, out, sizeof(float) * rest);
        }
        return rescued;
    }

    static int render(const SineStretch& s)
    {
        return settleStretch(s, [](int, Doubles argument) { return sine(argument); });
    }

    static int settle(const SineStretch& s, const double* sines)
    {
        return settleStretch(s, [&s, sines](int first, Doubles) {
            double given[lanes] = {};
            const int count = s.count - first < lanes ? s.count - first : lanes;
            __builtin_memcpy(given, sines + first, sizeof(double) * count);
            return loadDoubles(given);
        });
    }

    static void sines(const double* x, double* out, int n)
    {
        for (int i = 0; i < n; i += lanes) {
            const int count = n - i < lanes ? n - i : lanes;
            double padded[lanes] = {};
            __builtin_memcpy(padded, x + i, sizeof(double) * count);
            const Doubles sine = VectorSineKernel::sine(loadDoubles(padded));
            __builtin_memcpy(out + i, &sine, sizeof(double) * count);
        }
    }
};

}  // namespace
