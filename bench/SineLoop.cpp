// tonalis1-sine-loop PITCH: std::sin over the arguments of PITCH's harmonic
// series, the one tonalis1-render --pitch PITCH renders, on one thread. The
// yardstick of `make bench` for a short render, as a whole process.
#include "SineArguments.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: tonalis1-sine-loop PITCH\n");
        return 2;
    }
    const double sum = stdSinLoop(seriesArguments(static_cast<float>(std::atof(argv[1]))));
    std::printf("%.17g\n", sum);  // so that no compiler can leave the loop out
    return 0;
}
