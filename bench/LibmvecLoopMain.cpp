// tonalis1-libmvec-loop PITCH THREADS: libmvec's eight-lane sine over the
// arguments of PITCH's harmonic series, the one tonalis1-render --pitch
// PITCH renders, on THREADS threads. The yardstick of `make bench` for a
// long render, as a whole process. Needs AVX-512F.
#include "SineArguments.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: tonalis1-libmvec-loop PITCH THREADS\n");
        return 2;
    }
    if (!libmvecLoopSupported()) {
        std::fprintf(stderr, "tonalis1-libmvec-loop: this processor has no AVX-512F\n");
        return 1;
    }
    const double sum = libmvecLoop(seriesArguments(static_cast<float>(std::atof(argv[1]))), std::atoi(argv[2]));
    std::printf("%.17g\n", sum);  // so that no compiler can leave the loop out
    return 0;
}
