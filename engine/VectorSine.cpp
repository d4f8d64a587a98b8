/*
 * Picks the sine's instruction set at run time and keeps the tallies of how samples were computed.
 * sineVariantSupported is the gate for the rest: the supported list, the default choice,
 * useSineVariant and sineKernelOf all depend on it. The active variant and both counters are
 * process-wide atomics with relaxed ordering, so they publish no other data between threads.
 */
#include "VectorSine.h"

#include "SineKernels.h"

#include <atomic>
#include <cmath>

namespace {

std::atomic<SineVariant>& activeVariant()
{
    // Initialised at first use, once even when several threads arrive together, so the order of
    // static initialisation elsewhere plays no part.
    static std::atomic<SineVariant> variant{bestSineVariant()};
    return variant;
}

std::atomic<std::uint64_t> vectorSampleCount{0};
std::atomic<std::uint64_t> scalarFallbackCount{0};

}  // namespace

float scalarSineSample(double argument, double gain, float held, bool accumulate)
{
    // The product is rounded to float first, then added in double and rounded again; dropping the
    // first rounding could change the last bit.
    const float sample = static_cast<float>(std::sin(argument) * gain);
    return accumulate ? static_cast<float>(static_cast<double>(held) + sample) : sample;
}

bool sineVariantSupported(SineVariant variant)
{
#ifdef TONALIS1_VECTOR_SINE
    switch (variant) {
    case SineVariant::scalar:
    case SineVariant::sse2:
        return true;
    case SineVariant::avx2:
        // AVX2 and FMA are separate processor features, so both are asked for.
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    case SineVariant::avx512:
        return __builtin_cpu_supports("avx512f");
    }
    return false;
#else
    return variant == SineVariant::scalar;
#endif
}

std::vector<SineVariant> supportedSineVariants()
{
    std::vector<SineVariant> variants;
    for (SineVariant v : {SineVariant::scalar, SineVariant::sse2, SineVariant::avx2, SineVariant::avx512})
        if (sineVariantSupported(v))
            variants.push_back(v);
    return variants;
}

SineVariant bestSineVariant()
{
    // The list ends with the widest variant and is never empty, because scalar is supported in
    // every build.
    return supportedSineVariants().back();
}

const char* sineVariantName(SineVariant variant)
{
    switch (variant) {
    case SineVariant::scalar:
        return "scalar";
    case SineVariant::sse2:
        return "sse2";
    case SineVariant::avx2:
        return "avx2";
    case SineVariant::avx512:
        return "avx512";
    }
    return "?";
}

SineVariant activeSineVariant()
{
    return activeVariant().load(std::memory_order_relaxed);
}

bool useSineVariant(SineVariant variant)
{
    if (!sineVariantSupported(variant))
        return false;
    activeVariant().store(variant, std::memory_order_relaxed);
    return true;
}

const SineKernel* sineKernelOf(SineVariant variant)
{
#ifdef TONALIS1_VECTOR_SINE
    if (!sineVariantSupported(variant))
        return nullptr;
    switch (variant) {
    case SineVariant::scalar:
        return nullptr;
    case SineVariant::sse2:
        return &sineKernelSse2;
    case SineVariant::avx2:
        return &sineKernelAvx2;
    case SineVariant::avx512:
        return &sineKernelAvx512;
    }
#endif
    (void)variant;
    return nullptr;
}

SineSampleCounts sineSampleCounts()
{
    // The two loads are separate, so a pair read while workers are still adding may not belong
    // together.
    return {vectorSampleCount.load(std::memory_order_relaxed), scalarFallbackCount.load(std::memory_order_relaxed)};
}

void resetSineSampleCounts()
{
    vectorSampleCount.store(0, std::memory_order_relaxed);
    scalarFallbackCount.store(0, std::memory_order_relaxed);
}

void countSineSamples(const SineSampleCounts& counts)
{
    vectorSampleCount.fetch_add(counts.vectorSamples, std::memory_order_relaxed);
    scalarFallbackCount.fetch_add(counts.scalarFallbacks, std::memory_order_relaxed);
}
