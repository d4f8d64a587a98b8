// The vector-sine kernels for AVX-512F: eight lanes of doubles (sixteen of
// floats for the single-precision sine). Compiled with -mavx512f; run only
// where the processor reports AVX-512F. The fused multiply-adds are
// explicit, inside the exact kernel's sine only, where its error bound
// covers them (-ffp-contract=off keeps the compiler from fusing anything).
#include <immintrin.h>

#include "SineKernelBody.h"
#include "SingleSineBody.h"

namespace {

struct Avx512 {
    static constexpr int lanes = 8;
    typedef double Doubles __attribute__((vector_size(64)));
    typedef float Floats __attribute__((vector_size(32)));
    typedef long long Masks __attribute__((vector_size(64)));
    typedef float WideFloats __attribute__((vector_size(64)));
    typedef int WideInts __attribute__((vector_size(64)));
    static Doubles mulAdd(Doubles a, Doubles b, Doubles c) { return _mm512_fmadd_pd(a, b, c); }
    static Doubles negMulAdd(Doubles a, Doubles b, Doubles c) { return _mm512_fnmadd_pd(a, b, c); }
    static Doubles widen(Floats f) { return _mm512_maskz_cvtps_pd(0xff, (__m256)f); }  // maskz: no "undefined" source to warn about
    static unsigned atMost(Doubles a, Doubles b) { return _mm512_cmp_pd_mask(a, b, _CMP_LE_OQ); }
    static unsigned outside(Masks m, long long limit)
    {
        return _mm512_cmpgt_epi64_mask(_mm512_maskz_abs_epi64(0xff, (__m512i)m), _mm512_set1_epi64(limit));
    }
};

using Kernel = VectorSineKernel<Avx512>;
using SingleKernel = SingleSineKernel<Avx512>;

}  // namespace

const SineKernel sineKernelAvx512 = {Kernel::render, Kernel::settle, Kernel::sines, SingleKernel::render};
