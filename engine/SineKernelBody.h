#pragma once

// The vector-sine kernel, written once for every instruction set. Each
// SineKernel*.cpp file is compiled with its own -m flags and instantiates
// this with its own traits; separate files rather than target attributes, so
// that the compiler may use the wider registers for every line here, libmvec's
// vector-ABI calls included.
//
// Everything in this file has internal linkage and uses only compiler
// builtins and vector extensions, no standard-library function: an inline
// std:: function compiled here with AVX-512 instructions could be merged by
// the linker with the baseline copy and be run on a processor without them.
// The arithmetic is element-wise IEEE double and float, with -ffp-contract=off
// as everywhere, so each lane computes exactly what the scalar path computes.

#include "SineCertainty.h"
#include "SineKernels.h"

namespace {

// Isa provides: lanes; the vector types Doubles, Floats (lanes floats) and
// Masks (lanes 64-bit ints); sine(Doubles), libmvec's sine; widen(Floats),
// the exact conversion to Doubles; sameBits(Floats, Floats), one bit per lane
// whose two floats have the same bits; and laneBits(Masks), one bit per lane
// whose mask is all ones.
template <class Isa>
struct VectorSineKernel {
    using Doubles = typename Isa::Doubles;
    using Floats = typename Isa::Floats;
    using Masks = typename Isa::Masks;
    static constexpr int lanes = Isa::lanes;
    static constexpr unsigned allLanes = (1u << lanes) - 1;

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
    static Floats toFloats(Doubles v) { return __builtin_convertvector(v, Floats); }
    // The gain line at lane 0's distance `distance` from its origin.
    static Doubles gainsFrom(const SineStretch& s, int distance)
    {
        return ((Doubles{} + static_cast<double>(distance)) + laneNumbers()) * s.slope + s.start;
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

    // One group of lanes at sample `first` of the stretch, given their
    // arguments and sines. The pointers are the stretch's own or, for the
    // last partial group, padded copies; only the lanes in `valid` count.
    // Returns how many lanes went to std::sin.
    static int settleGroup(const SineStretch& s, int first, const double* scale, Doubles argument, Doubles sine,
                           float* out, unsigned valid)
    {
        const Doubles gain = gainsFrom(s, s.lineOffset + first);
        const Floats sample = toFloats(sine * gain);

        const Doubles size = magnitude(sine);
        const Doubles margin = size * sineRelativeErrorBound;
        const Floats low = toFloats((sine - margin) * gain);
        const Floats high = toFloats((sine + margin) * gain);
        const unsigned certain = Isa::sameBits(low, high) &
                                 Isa::laneBits((Masks)(size >= smallestVouchedSine) &
                                               (Masks)(magnitude(argument) <= largestVectorArgument));

        const Floats result =
            s.accumulate ? toFloats(Isa::widen(loadFloats(out)) + Isa::widen(sample)) : sample;
        const unsigned doubtful = ~certain & valid;
        if (__builtin_expect(doubtful != 0, 0)) {
            rescue(s, first, scale, out, result, doubtful);
            return __builtin_popcount(doubtful);
        }
        __builtin_memcpy(out, &result, sizeof result);
        return 0;
    }

    // Settles the stretch group by group, the sines of each group from
    // sineOf(first sample, arguments, lanes that count); the last partial
    // group works on padded copies.
    template <class SineOf>
    static int settleStretch(const SineStretch& s, SineOf sineOf)
    {
        int rescued = 0;
        int i = 0;
        for (; i + lanes <= s.count; i += lanes) {
            const Doubles argument = loadDoubles(s.scale + i) * s.freq;
            rescued += settleGroup(s, i, s.scale + i, argument, sineOf(i, argument, lanes), s.out + i, allLanes);
        }
        const int rest = s.count - i;
        if (rest > 0) {
            double scale[lanes] = {};
            float out[lanes] = {};
            __builtin_memcpy(scale, s.scale + i, sizeof(double) * rest);
            __builtin_memcpy(out, s.out + i, sizeof(float) * rest);
            const Doubles argument = loadDoubles(scale) * s.freq;
            rescued += settleGroup(s, i, scale, argument, sineOf(i, argument, rest), out, (1u << rest) - 1);
            __builtin_memcpy(s.out + i, out, sizeof(float) * rest);
        }
        return rescued;
    }

    static int settle(const SineStretch& s, const double* sines)
    {
        return settleStretch(s, [sines](int first, Doubles, int count) {
            if (count == lanes)
                return loadDoubles(sines + first);
            double padded[lanes] = {};
            __builtin_memcpy(padded, sines + first, sizeof(double) * count);
            return loadDoubles(padded);
        });
    }

    // The sines of a block first, then the filter over it: each loop on its
    // own keeps many independent groups in flight, where one loop doing both
    // would wait on the sine's long chain of dependent steps.
    static int render(const SineStretch& s)
    {
        constexpr int block = 256;
        alignas(64) double sines[block];
        int rescued = 0;
        for (int first = 0; first < s.count; first += block) {
            SineStretch part = s;
            part.scale += first;
            part.out += first;
            part.lineOffset += first;
            part.count = s.count - first < block ? s.count - first : block;
            computeSines(part.scale, part.freq, sines, part.count);
            rescued += settle(part, sines);
        }
        return rescued;
    }

    static void computeSines(const double* scale, double freq, double* sines, int n)
    {
        int i = 0;
        for (; i + lanes <= n; i += lanes) {
            const Doubles sine = Isa::sine(loadDoubles(scale + i) * freq);
            __builtin_memcpy(sines + i, &sine, sizeof sine);
        }
        const int rest = n - i;
        if (rest > 0) {
            double padded[lanes] = {};
            __builtin_memcpy(padded, scale + i, sizeof(double) * rest);
            const Doubles sine = Isa::sine(loadDoubles(padded) * freq);
            __builtin_memcpy(sines + i, &sine, sizeof(double) * rest);
        }
    }
};

}  // namespace
