#pragma once

// The single-precision sine's kernel (SingleSine.h), written once for every
// instruction set beside the exact one (SineKernelBody.h), under the same
// rules: internal linkage, builtins and vector extensions only, plain IEEE
// operations lane by lane, none fused, so that every instruction set gives
// the scalar loop's bits.
//
// A group is 2 * lanes samples, one vector of floats, and a block of
// singleBlock samples holds a whole number of groups: each block's anchor is
// reduced once in double, lanes anchors at a time for a piece of blocks
// before its samples, and every sample of it runs in floats. A run's samples
// before its first whole group and after its last, and those of a block
// that does not follow its anchor, are the scalar loop's.

#include "SineKernels.h"
#include "SingleSine.h"

namespace {

// Isa provides, besides what VectorSineKernel takes: WideFloats, a vector of
// 2 * lanes floats, and WideInts, as many 32-bit ints.
template <class Isa>
struct SingleSineKernel {
    using WideFloats = typename Isa::WideFloats;
    using WideInts = typename Isa::WideInts;
    static constexpr int groupSamples = 2 * Isa::lanes;
    static_assert(singleBlock % groupSamples == 0);

    static WideFloats splat(float x) { return WideFloats{} + x; }
    static WideFloats load(const float* p)
    {
        WideFloats v;
        __builtin_memcpy(&v, p, sizeof v);
        return v;
    }

    // Steps 2 and 3 of SingleSine.h.
    static WideFloats sine(WideFloats steps, WideFloats stepScale, WideFloats anchorPhase)
    {
        const WideFloats v = steps * stepScale + anchorPhase;
        const WideFloats t = v + floatRoundMagic;
        const WideFloats m = t - floatRoundMagic;
        const WideFloats w = (WideFloats)((WideInts)(v - m) ^ ((WideInts)t << 31));
        const float* const c = singleSineCoefficients;
        const WideFloats z = w * w;
        const WideFloats z2 = z * z;
        const WideFloats low = z * c[1] + c[0];
        const WideFloats middle = z * c[3] + c[2];
        return w * ((z2 * c[4] + middle) * z2 + low);
    }

    // What every group of a run shares, in registers.
    struct Shared {
        double freqOverPi;
        WideFloats stepScale;
        WideFloats slope;
        WideFloats start;
    };

    // Step 1 for `count` anchors in a row, lanes at a time: computed ahead
    // of the samples, so that no sample waits for its anchor's double steps.
    static void anchorPhases(const double* anchors, int count, double freqOverPi, float* phases)
    {
        using Doubles = typename Isa::Doubles;
        using Floats = typename Isa::Floats;
        constexpr int lanes = Isa::lanes;
        const Doubles scale = Doubles{} + freqOverPi;
        for (int j = 0; j < count; j += lanes) {
            Doubles u{};
            if (count - j >= lanes) {
                __builtin_memcpy(&u, anchors + j, sizeof u);
            } else {
                for (int l = 0; l < count - j; ++l)
                    u[l] = anchors[j + l];
            }
            u *= scale;
            const Doubles even = ((u * 0.5 + roundMagic) - roundMagic) * 2.0;
            const Floats phase = __builtin_convertvector(u - even, Floats);
            __builtin_memcpy(phases + j, &phase, sizeof phase);
        }
    }

    // The largest of `count` steps, none below 0: every block follows its
    // anchor where the largest step's does.
    static float largest(const float* steps, int count)
    {
        WideFloats most{};
        int b = 0;
        for (; b + groupSamples <= count; b += groupSamples) {
            const WideFloats these = load(steps + b);
            most = these > most ? these : most;
        }
        float result = 0.0f;
        for (int l = 0; l < groupSamples; ++l)
            result = most[l] > result ? most[l] : result;
        for (; b < count; ++b)
            result = steps[b] > result ? steps[b] : result;
        return result;
    }

    // Anchors reduced at a time: the phases of a stretch of 1024 samples.
    static constexpr int blocksAtATime = 64;

    // Groups [first, last) of one block or more, each block's anchor phase
    // in phases[] from firstBlock on; returns the distances of the group
    // after them (kept in a register meanwhile, where a store to the
    // samples cannot touch them).
    template <bool accumulate>
    static WideFloats followAnchors(const SineStretch& s, const Shared& shared, const float* phases, int firstBlock,
                                    int first, int last, WideFloats distance)
    {
        // Read once: a store to the samples could otherwise make the compiler read the stretch again.
        const float* const steps = s.steps;
        float* const out = s.out;
        const int position = s.blockPosition;
        int nextBlock = ((position + first) / singleBlock + 1) * singleBlock - position;
        WideFloats anchorPhase = splat(phases[(position + first) / singleBlock - firstBlock]);
        for (int i = first; i < last; i += groupSamples) {
            if (i == nextBlock) {
                anchorPhase = splat(phases[(position + i) / singleBlock - firstBlock]);
                nextBlock += singleBlock;
            }
            const WideFloats sample =
                sine(load(steps + i), shared.stepScale, anchorPhase) * (distance * shared.slope + shared.start);
            const WideFloats result = accumulate ? load(out + i) + sample : sample;
            __builtin_memcpy(out + i, &result, sizeof result);
            distance += static_cast<float>(groupSamples);
        }
        return distance;
    }

    // The whole groups from sample `first` of the run to `end`, `first`
    // being the start of a group, a piece of blocksAtATime blocks at a time:
    // its anchors reduced first, then its samples, all of them following
    // their anchors unless a block of the piece must not.
    template <bool accumulate>
    static void groups(const SineStretch& s, const Shared& shared, int first, int end)
    {
        WideFloats distance = splat(static_cast<float>(s.lineOffset + first));
        for (int l = 0; l < groupSamples; ++l)
            distance[l] += static_cast<float>(l);
        const int position = s.blockPosition;
        float phases[blocksAtATime + Isa::lanes];
        for (int piece = first; piece < end;) {
            const int firstBlock = (position + piece) / singleBlock;
            const int pieceEnd = (firstBlock + blocksAtATime) * singleBlock - position;
            const int last = pieceEnd < end ? pieceEnd : end;
            const int blocks = (position + last - 1) / singleBlock - firstBlock + 1;
            anchorPhases(s.anchors + firstBlock, blocks, shared.freqOverPi, phases);
            if (followsItsAnchor(largest(s.blockSteps + firstBlock, blocks), shared.freqOverPi)) {
                distance = followAnchors<accumulate>(s, shared, phases, firstBlock, piece, last, distance);
                piece = last;
                continue;
            }
            for (int i = piece; i < last;) {
                const int block = (position + i) / singleBlock;
                const int blockEnd = (block + 1) * singleBlock - position < last ? (block + 1) * singleBlock - position : last;
                if (followsItsAnchor(s.blockSteps[block], shared.freqOverPi)) {
                    distance = followAnchors<accumulate>(s, shared, phases, firstBlock, i, blockEnd, distance);
                } else {
                    scalarPart(s, i, blockEnd);
                    distance += static_cast<float>(blockEnd - i);
                }
                i = blockEnd;
            }
            piece = last;
        }
    }

    // The samples [first, end) of the run, by the scalar loop.
    static void scalarPart(const SineStretch& s, int first, int end)
    {
        if (first >= end)
            return;
        SineStretch part = s;
        part.scale += first;
        part.steps += first;
        part.anchors += (s.blockPosition + first) / singleBlock;
        part.blockSteps += (s.blockPosition + first) / singleBlock;
        part.out += first;
        part.lineOffset += first;
        part.count = end - first;
        part.blockPosition = (s.blockPosition + first) % singleBlock;
        renderSingleScalar(part);
    }

    static void render(const SineStretch& s)
    {
        const double freqOverPi = s.freq * invPi;
        const Shared shared{freqOverPi, splat(static_cast<float>(freqOverPi)), splat(static_cast<float>(s.slope)),
                            splat(static_cast<float>(s.start))};
        const int misaligned = s.blockPosition % groupSamples;
        int head = misaligned == 0 ? 0 : groupSamples - misaligned;
        head = head < s.count ? head : s.count;
        const int end = head + (s.count - head) / groupSamples * groupSamples;
        scalarPart(s, 0, head);
        if (s.accumulate)
            groups<true>(s, shared, head, end);
        else
            groups<false>(s, shared, head, end);
        scalarPart(s, end, s.count);
    }
};

}  // namespace
