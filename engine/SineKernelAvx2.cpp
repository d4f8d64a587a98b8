// The vector-sine kernels for AVX2 with FMA: four lanes of doubles (eight
// of floats for the single-precision sine). Compiled with -mavx2 -mfma; run
// only where the processor reports both. The fused multiply-adds are
// explicit, inside the exact kernel's sine only, where its error bound
// covers them (-ffp-contract=off keeps the compiler from fusing anything).
#include <immintrin.h>

#include "SineKernelBody.h"
#include "SingleSineBody.h"

namespace {

struct Avx2 {
    static constexpr int lanes = 4;
    typedef double Doubles __attribute__((vector_size(32)));
    typedef float Floats __attribute__((vector_size(16)));
    typedef long long Masks __attribute__((vector_size(32)));
    typedef float WideFloats __attribute__((vector_size(32)));
    typedef int WideInts __attribute__((vector_size(32)));
    static Doubles mulAdd(Doubles a, Doubles b, Doubles c) { return _mm256_fmadd_pd(a, b, c); }
    static Doubles negMulAdd(Doubles a, Doubles b, Doubles c) { return _mm256_fnmadd_pd(a, b, c); }
    static Doubles widen(Floats f) { return _mm256_cvtps_pd((__m128)f); }
    static unsigned atMost(Doubles a, Doubles b)
    {
        return static_cast<unsigned>(_mm256_movemask_pd(_mm256_cmp_pd((__m256d)a, (__m256d)b, _CMP_LE_OQ)));
    }
    static unsigned outside(Masks m, long long limit)
    {
        const __m256i above = _mm256_cmpgt_epi64((__m256i)m, _mm256_set1_epi64x(limit));
        const __m256i below = _mm256_cmpgt_epi64(_mm256_set1_epi64x(-limit), (__m256i)m);
        return static_cast<unsigned>(_mm256_movemask_pd(_mm256_castsi256_pd(_mm256_or_si256(above, below))));
    }
};

using Kernel = VectorSineKernel<Avx2>;
using SingleKernel = SingleSineKernel<Avx2>;

}  // namespace

const SineKernel sineKernelAvx2 = {Kernel::render, Kernel::settle, Kernel::sines, SingleKernel::render};
