// The vector-sine kernel for AVX-512F: eight lanes, libmvec's _ZGVeN8v_sin.
// Compiled with -mavx512f; run only where the processor reports AVX-512F.
#include <immintrin.h>

#include "SineKernelBody.h"

__m512d libmvecSine8(__m512d x) __asm__("_ZGVeN8v_sin");

namespace {

struct Avx512 {
    static constexpr int lanes = 8;
    typedef double Doubles __attribute__((vector_size(64)));
    typedef float Floats __attribute__((vector_size(32)));
    typedef long long Masks __attribute__((vector_size(64)));
    static Doubles sine(Doubles x) { return libmvecSine8(x); }
    static Doubles widen(Floats f) { return _mm512_maskz_cvtps_pd(0xff, (__m256)f); }  // maskz: no "undefined" source to warn about
    static unsigned sameBits(Floats a, Floats b)
    {
        return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32((__m256i)a, (__m256i)b))));
    }
    static unsigned laneBits(Masks m) { return _mm512_test_epi64_mask((__m512i)m, (__m512i)m); }
};

using Kernel = VectorSineKernel<Avx512>;

}  // namespace

const SineKernel sineKernelAvx512 = {Kernel::render, Kernel::settle};
