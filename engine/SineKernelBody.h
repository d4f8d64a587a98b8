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
// conversion to Doubles; atMost(a, b), one bit per lane where a <= b (false
// where either is not a number); and outside(m, limit), one bit per lane
// where m > limit or m < -limit, for |m| < 2^31.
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

    // What every group of a stretch shares, in registers: the stretch is
    // read once, so that no store to the samples can make the compiler read
    // it again.
    struct Shared {
        Doubles freq;
        Doubles slope;
        Doubles start;
    };

    // One group of lanes at sample `first` of the stretch, whose distances
    // from the gain line's origin are `distance`: the gain line, the sample,
    // the filter and the addition in one pass. The pointers are the
    // stretch's own or, for the last partial group, padded copies; only the
    // lanes in `valid` count. Returns how many lanes went to std::sin.
    //
    // The addition is single precision: for two floats, the double sum
    // rounded to float is the correctly rounded float sum (double rounding
    // is harmless for + when 53 >= 2 * 24 + 2), which is what one float
    // addition gives, overflow to infinity included.
    template <bool accumulate, bool argumentsChecked, bool gainsClearOfZero>
    static int settleGroup(const SineStretch& s, const Shared& shared, int first, const double* scale,
                           Doubles distance, Doubles argument, Doubles sine, float* out, unsigned valid)
    {
        const Doubles gain = distance * shared.slope + shared.start;
        const Doubles product = sine * gain;
        const Floats sample = toFloats(product);
        unsigned certain = Isa::atMost(splat(smallestVouchedSine), magnitude(sine));
        if constexpr (gainsClearOfZero)  // SineCertainty.h, the test on the product's bits
            certain &= Isa::outside(((Masks)product & belowSinglePrecision) - midpointBits, nearMidpointUlps);
        else
            certain &= Isa::atMost(magnitude(product - Isa::widen(sample)), exponentOf(product) * nearRoundingLimit);
        if constexpr (!argumentsChecked)
            certain &= Isa::atMost(magnitude(argument), splat(largestVectorArgument));
        const Floats result = accumulate ? loadFloats(out) + sample : sample;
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
    template <bool accumulate, bool argumentsChecked, bool gainsClearOfZero, class SineOf>
    static int settleStretch(const SineStretch& s, SineOf sineOf)
    {
        const Shared shared{splat(s.freq), splat(s.slope), splat(s.start)};
        const double* const scale = s.scale;
        float* const out = s.out;
        const int count = s.count;
        int rescued = 0;
        Doubles distance = splat(static_cast<double>(s.lineOffset)) + laneNumbers();
        int i = 0;
        for (; i + lanes <= count; i += lanes) {
            const Doubles argument = loadDoubles(scale + i) * shared.freq;
            rescued += settleGroup<accumulate, argumentsChecked, gainsClearOfZero>(s, shared, i, scale + i, distance, argument,
                                                                 sineOf(i, argument), out + i, allLanes);
            distance += static_cast<double>(lanes);
        }
        const int rest = count - i;
        if (rest > 0) {
            double paddedScale[lanes] = {};
            float paddedOut[lanes] = {};
            __builtin_memcpy(paddedScale, scale + i, sizeof(double) * rest);
            __builtin_memcpy(paddedOut, out + i, sizeof(float) * rest);
            const Doubles argument = loadDoubles(paddedScale) * shared.freq;
            rescued += settleGroup<accumulate, argumentsChecked, gainsClearOfZero>(s, shared, i, paddedScale, distance, argument,
                                                                 sineOf(i, argument), paddedOut, (1u << rest) - 1);
            __builtin_memcpy(out + i, paddedOut, sizeof(float) * rest);
        }
        return rescued;
    }

    // Whether every gain of the stretch is at least smallestClearGain in
    // size: the gains lie on a line, and each is rounded monotonically from
    // it, so they lie between the first and the last.
    static bool gainsClearOfZero(const SineStretch& s)
    {
        const double first = static_cast<double>(s.lineOffset) * s.slope + s.start;
        const double last = static_cast<double>(s.lineOffset + s.count - 1) * s.slope + s.start;
        return (first >= smallestClearGain && last >= smallestClearGain) ||
               (first <= -smallestClearGain && last <= -smallestClearGain);
    }

    // settleStretch for the stretch's kind: adding or overwriting, its
    // arguments known to be in range or checked lane by lane, its gains
    // clear of zero or not.
    template <bool... known, class SineOf>
    static int settleAny(const SineStretch& s, SineOf sineOf)
    {
        constexpr int given = sizeof...(known);
        if constexpr (given == 3) {
            return settleStretch<known..., SineOf>(s, sineOf);
        } else {
            const bool next = given == 0 ? s.accumulate : given == 1 ? s.argumentsInRange : gainsClearOfZero(s);
            return next ? settleAny<known..., true>(s, sineOf) : settleAny<known..., false>(s, sineOf);
        }
    }

    static int render(const SineStretch& s)
    {
        return settleAny(s, [](int, Doubles argument) { return sine(argument); });
    }

    static int settle(const SineStretch& s, const double* sines)
    {
        return settleAny(s, [&s, sines](int first, Doubles) {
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
