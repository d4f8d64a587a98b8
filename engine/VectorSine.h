#pragma once

// Which sine the renderer uses: its own vector sine (SineApproximation.h)
// behind the certainty filter (SineCertainty.h), for the widest instruction
// set the processor has (AVX-512F, AVX2 with FMA, SSE2), or the plain
// std::sin loop. Every variant gives the same
// samples bit for bit; they differ only in speed.

#include <cstdint>
#include <vector>

struct SineKernel;

enum class SineVariant { scalar, sse2, avx2, avx512 };

// Whether this build and this processor can run the variant.
bool sineVariantSupported(SineVariant variant);
// Every variant this processor can run, the scalar one first.
std::vector<SineVariant> supportedSineVariants();
// The widest supported variant: what renders use unless told otherwise.
SineVariant bestSineVariant();
const char* sineVariantName(SineVariant variant);

// The variant renders use, chosen from the processor's features at the
// first render.
SineVariant activeSineVariant();
// Makes renders use the variant, so that tests can prove each one and
// benchmarks can compare them. Returns false, changing nothing, when it is
// not supported. Not to be called while a render runs.
bool useSineVariant(SineVariant variant);
// The kernel of a vector variant; null for the scalar one and for any
// variant this processor cannot run.
const SineKernel* sineKernelOf(SineVariant variant);

// How many samples went through a vector sine since the last reset, and how
// many of those the certainty filter sent to std::sin: the slow path's share.
struct SineSampleCounts {
    std::uint64_t vectorSamples = 0;
    std::uint64_t scalarFallbacks = 0;
};
SineSampleCounts sineSampleCounts();
void resetSineSampleCounts();
// For the renderer: adds one worker's counts.
void countSineSamples(const SineSampleCounts& counts);
