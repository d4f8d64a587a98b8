// tonalis1-sine-loop: the yardsticks of `make bench` as whole processes.
//   tonalis1-sine-loop std-sin PITCH        std::sin over the series' arguments, one thread
//   tonalis1-sine-loop libmvec PITCH THREADS libmvec's eight-lane sine over them
// PITCH's harmonic series is the one tonalis1-render --pitch PITCH renders.
#include "SineArguments.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc < 3 || (std::strcmp(argv[1], "std-sin") != 0 && std::strcmp(argv[1], "libmvec") != 0)) {
        std::fprintf(stderr, "usage: tonalis1-sine-loop std-sin|libmvec PITCH [THREADS]\n");
        return 2;
    }
    const SeriesArguments series = seriesArguments(static_cast<float>(std::atof(argv[2])));
    double sum = 0.0;
    if (std::strcmp(argv[1], "std-sin") == 0) {
        sum = stdSinLoop(series);
    } else {
        if (!libmvecLoopSupported()) {
            std::fprintf(stderr, "tonalis1-sine-loop: this processor has no AVX-512F\n");
            return 1;
        }
        sum = libmvecLoop(series, argc > 3 ? std::atoi(argv[3]) : 2);
    }
    // Printed so that no compiler can leave the loop out.
    std::printf("%.17g\n", sum);
    return 0;
}
