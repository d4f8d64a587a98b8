// libmvec's eight-lane sine over one partial's arguments: the yardstick that
// a render's cost is held against. Compiled with -mavx512f and run only
// where the processor has it; intrinsics alone, no inline library function
// that the linker could share with baseline code.
#include <immintrin.h>

#include <cstddef>

__m512d libmvecSine8(__m512d x) __asm__("_ZGVeN8v_sin");

double libmvecSumOfSines(const double* track, std::size_t n, float freq)
{
    const __m512d f = _mm512_set1_pd(freq);
    __m512d sum = _mm512_setzero_pd();
    std::size_t k = 0;
    for (; k + 8 <= n; k += 8)
        sum = _mm512_add_pd(sum, libmvecSine8(_mm512_mul_pd(_mm512_loadu_pd(track + k), f)));
    const __mmask8 rest = static_cast<__mmask8>((1u << (n - k)) - 1);
    sum = _mm512_add_pd(sum, libmvecSine8(_mm512_mul_pd(_mm512_maskz_loadu_pd(rest, track + k), f)));
    double lanes[8];
    _mm512_storeu_pd(lanes, sum);
    return ((lanes[0] + lanes[1]) + (lanes[2] + lanes[3])) + ((lanes[4] + lanes[5]) + (lanes[6] + lanes[7]));
}
