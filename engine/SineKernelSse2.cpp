// The vector-sine kernel for SSE2, which every x86-64 processor has: two
// lanes, libmvec's _ZGVbN2v_sin. Compiled with the baseline flags.
#include <immintrin.h>

#include "SineKernelBody.h"

__m128d libmvecSine2(__m128d x) __asm__("_ZGVbN2v_sin");

namespace {

struct Sse2 {
    static constexpr int lanes = 2;
    typedef double Doubles __attribute__((vector_size(16)));
    typedef float Floats __attribute__((vector_size(8)));
    typedef int Ints __attribute__((vector_size(8)));
    typedef long long Masks __attribute__((vector_size(16)));
    static Doubles sine(Doubles x) { return libmvecSine2(x); }
    static Doubles widen(Floats f) { return __builtin_convertvector(f, Doubles); }
    static unsigned sameBits(Floats a, Floats b)
    {
        return laneBits(__builtin_convertvector((Ints)a == (Ints)b, Masks));
    }
    static unsigned laneBits(Masks m) { return static_cast<unsigned>(_mm_movemask_pd((__m128d)m)); }
};

using Kernel = VectorSineKernel<Sse2>;

}  // namespace

const SineKernel sineKernelSse2 = {Kernel::render, Kernel::settle};
