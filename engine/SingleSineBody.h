#pragma once

// The single-precision sine's kernel (SingleSine.h), written once for every
// instruction set beside the exact one (SineKernelBody.h), under the same
// rules: internal linkage, builtins and vector extensions only, plain IEEE
// operations lane by lane, none fused, so that every instruction set gives
// the scalar loop's bits.
//
// A group is two vectors of doubles (2 * lanes samples): the reduction runs
// in doubles, then both halves join one vector of floats, on which the
// polynomial, the gain line and the addition run with every lane busy.

#include "SineKernels.h"
#include "SingleSine.h"

namespace {

// Isa provides, besides what VectorSineKernel takes: WideFloats, a vector of
// 2 * lanes floats.
template <class Isa>
struct SingleSineKernel {
    using Doubles = typename Isa::Doubles;
    using Floats = typename Isa::Floats;
    using WideFloats = typename Isa::WideFloats;
    using Masks = typename Isa::Masks;
    static constexpr int lanes = Isa::lanes;
    static constexpr int groupSamples = 2 * lanes;

    static Doubles splat(double x) { return Doubles{} + x; }
    static WideFloats splatFloats(float x) { return WideFloats{} + x; }
    static Doubles loadDoubles(const double* p)
    {
        Doubles v;
        __builtin_memcpy(&v, p, sizeof v);
        return v;
    }
    static WideFloats loadFloats(const float* p)
    {
        WideFloats v;
        __builtin_memcpy(&v, p, sizeof v);
        return v;
    }

    // Steps 1 and 2 for one vector of doubles: w with its sign, in floats.
    static Floats reduced(Doubles scale, Doubles freqOverPi)
    {
        const Doubles u = scale * freqOverPi;
        const Doubles t = u + roundMagic;
        const Doubles n = t - roundMagic;
        const Doubles w = (Doubles)((Masks)(u - n) ^ ((Masks)t << 63));
        return __builtin_convertvector(w, Floats);
    }

    // In registers: a join through memory would stall on the store.
    static WideFloats joined(Floats low, Floats high)
    {
        static_assert(lanes == 2 || lanes == 4 || lanes == 8);
        if constexpr (lanes == 2)
            return __builtin_shufflevector(low, high, 0, 1, 2, 3);
        else if constexpr (lanes == 4)
            return __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7);
        else
            return __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    }

    // Step 3.
    static WideFloats sine(WideFloats w)
    {
        const float* const c = singleSineCoefficients;
        const WideFloats z = w * w;
        const WideFloats z2 = z * z;
        const WideFloats low = z * c[1] + c[0];
        const WideFloats middle = z * c[3] + c[2];
        return w * ((z2 * c[4] + middle) * z2 + low);
    }

    // One group at `scale`, into `out`, the lanes' distances from the gain
    // line's origin being `distance`.
    template <bool accumulate>
    static void group(const double* scale, Doubles freqOverPi, WideFloats distance, WideFloats slope, WideFloats start,
                      float* out)
    {
        const WideFloats w = joined(reduced(loadDoubles(scale), freqOverPi), reduced(loadDoubles(scale + lanes), freqOverPi));
        const WideFloats sample = sine(w) * (distance * slope + start);
        const WideFloats result = accumulate ? loadFloats(out) + sample : sample;
        __builtin_memcpy(out, &result, sizeof result);
    }

    template <bool accumulate>
    static void renderAs(const SineStretch& s)
    {
        const Doubles freqOverPi = splat(s.freq * invPi);
        const WideFloats slope = splatFloats(static_cast<float>(s.slope));
        const WideFloats start = splatFloats(static_cast<float>(s.start));
        WideFloats distance = splatFloats(static_cast<float>(s.lineOffset));
        for (int l = 0; l < groupSamples; ++l)
            distance[l] += static_cast<float>(l);
        const double* const scale = s.scale;
        float* const out = s.out;
        const int count = s.count;
        int i = 0;
        for (; i + groupSamples <= count; i += groupSamples) {
            group<accumulate>(scale + i, freqOverPi, distance, slope, start, out + i);
            distance += static_cast<float>(groupSamples);
        }
        const int rest = count - i;
        if (rest > 0) {
            double paddedScale[groupSamples] = {};
            float paddedOut[groupSamples] = {};
            __builtin_memcpy(paddedScale, scale + i, sizeof(double) * rest);
            __builtin_memcpy(paddedOut, out + i, sizeof(float) * rest);
            group<accumulate>(paddedScale, freqOverPi, distance, slope, start, paddedOut);
            __builtin_memcpy(out + i, paddedOut, sizeof(float) * rest);
        }
    }

    static void render(const SineStretch& s)
    {
        if (s.accumulate)
            renderAs<true>(s);
        else
            renderAs<false>(s);
    }
};

}  // namespace
