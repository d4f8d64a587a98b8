// The vector-sine kernel for AVX2: four lanes, libmvec's _ZGVdN4v_sin.
// Compiled with -mavx2 (no -mfma); run only where the processor reports AVX2.
#include <immintrin.h>

#include "SineKernelBody.h"

__m256d libmvecSine4(__m256d x) __asm__("_ZGVdN4v_sin");

namespace {

struct Avx2 {
    static constexpr int lanes = 4;
    typedef double Doubles __attribute__((vector_size(32)));
    typedef float Floats __attribute__((vector_size(16)));
    typedef long long Masks __attribute__((vector_size(32)));
    static Doubles sine(Doubles x) { return libmvecSine4(x); }
    static Doubles widen(Floats f) { return _mm256_cvtps_pd((__m128)f); }
    static unsigned sameBits(Floats a, Floats b)
    {
        return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32((__m128i)a, (__m128i)b))));
    }
    static unsigned laneBits(Masks m) { return static_cast<unsigned>(_mm256_movemask_pd((__m256d)m)); }
};

using Kernel = VectorSineKernel<Avx2>;

}  // namespace

const SineKernel sineKernelAvx2 = {Kernel::render, Kernel::settle};
