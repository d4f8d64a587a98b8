// The vector-sine kernels for SSE2, which every x86-64 processor has: two
// lanes of doubles (four of floats for the single-precision sine), no fused
// multiply-add. Compiled with the baseline flags.
#include <immintrin.h>

#include "SineKernelBody.h"
#include "SingleSineBody.h"

namespace {

struct Sse2 {
    static constexpr int lanes = 2;
    typedef double Doubles __attribute__((vector_size(16)));
    typedef float Floats __attribute__((vector_size(8)));
    typedef long long Masks __attribute__((vector_size(16)));
    typedef float WideFloats __attribute__((vector_size(16)));
    typedef int WideInts __attribute__((vector_size(16)));
    static Doubles mulAdd(Doubles a, Doubles b, Doubles c) { return a * b + c; }
    static Doubles negMulAdd(Doubles a, Doubles b, Doubles c) { return c - a * b; }
    static Doubles widen(Floats f) { return __builtin_convertvector(f, Doubles); }
    static unsigned atMost(Doubles a, Doubles b)
    {
        return static_cast<unsigned>(_mm_movemask_pd(_mm_cmple_pd((__m128d)a, (__m128d)b)));
    }
    // SSE2 compares 32-bit lanes only; for |m| < 2^31 each 64-bit lane's low
    // half holds its value, so the even 32-bit lanes tell.
    static unsigned outside(Masks m, long long limit)
    {
        const __m128i low = (__m128i)m;
        const __m128i above = _mm_cmpgt_epi32(low, _mm_set1_epi32(static_cast<int>(limit)));
        const __m128i below = _mm_cmpgt_epi32(_mm_set1_epi32(static_cast<int>(-limit)), low);
        const unsigned bits = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_or_si128(above, below))));
        return (bits & 1u) | ((bits >> 1) & 2u);
    }
};

using Kernel = VectorSineKernel<Sse2>;
using SingleKernel = SingleSineKernel<Sse2>;

}  // namespace

const SineKernel sineKernelSse2 = {Kernel::render, Kernel::settle, Kernel::sines, SingleKernel::render};
