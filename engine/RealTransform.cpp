#include "RealTransform.h"

#include <fftw3.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// FFTW's planner is not to be entered by two threads at once, whoever
// else in the program plans too (an import's analysis, say): its own lock
// makes it safe, set up before any thread can plan.
[[maybe_unused]] const bool plannerMadeSafe = [] {
    fftw_make_planner_thread_safe();
    return true;
}();

}  // namespace

void inverseRealTransform(std::span<const std::complex<double>> spectrum, std::span<double> out)
{
    const int n = static_cast<int>(out.size());
    if (n == 0)
        return;
    auto* bins = fftw_alloc_complex(static_cast<size_t>(n / 2 + 1));
    auto* samples = fftw_alloc_real(static_cast<size_t>(n));
    for (int k = 0; k <= n / 2; ++k) {
        const std::complex<double> value = static_cast<size_t>(k) < spectrum.size() ? spectrum[static_cast<size_t>(k)] : 0.0;
        bins[k][0] = value.real();
        bins[k][1] = value.imag();
    }
    fftw_plan plan = fftw_plan_dft_c2r_1d(n, bins, samples, FFTW_ESTIMATE);
    fftw_execute(plan);
    fftw_destroy_plan(plan);
    std::copy(samples, samples + n, out.begin());
    fftw_free(bins);
    fftw_free(samples);
}
