/*
 * Wraps FFTW's real transforms in objects that own their buffers and their plan, and builds the
 * analysis windows and magnitude frames beside them. A transform copies the caller's data into the
 * object's buffer, runs the plan made in the constructor and copies the result out, so the
 * caller's spans need no special alignment. Planning and destroying plans go through one lock;
 * running a plan takes none.
 */
#include "Spectra.h"

#include <fftw3.h>

#include <cmath>
#include <mutex>
#include <numbers>

namespace {

// FFTW's planner must not be entered by two threads at once: its own lock
// makes it safe, whoever else in the program plans (a render's transforms).
std::mutex& plannerLock()
{
    // Both statics are initialised on the first call, once even if threads race to it, so FFTW's
    // planner is made thread-safe before the mutex is first handed out.
    static std::mutex lock;
    static const bool madeSafe = [] {
        fftw_make_planner_thread_safe();
        return true;
    }();
    (void)madeSafe;
    return lock;
}

}  // namespace

std::vector<double> hannWindow(int n)
{
    std::vector<double> w(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        w[static_cast<size_t>(i)] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / n);
    return w;
}

// Sampled half a step in, so point i equals point n - 1 - i; the Hann window above starts on its
// zero instead (n = 4 gives 0, 0.5, 1, 0.5).
std::vector<double> blackmanHarrisWindow(int n)
{
    std::vector<double> w(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double x = 2.0 * std::numbers::pi * (i + 0.5) / n;
        w[static_cast<size_t>(i)] =
            0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
    }
    return w;
}

RealFft::RealFft(int n) : n(n)
{
    std::lock_guard<std::mutex> guard(plannerLock());
    input = fftw_alloc_real(static_cast<size_t>(n));
    output = fftw_alloc_complex(static_cast<size_t>(n / 2 + 1));
    // FFTW_ESTIMATE chooses a plan without timing trial transforms, which keeps construction
    // cheap.
    plan = fftw_plan_dft_r2c_1d(n, input, static_cast<fftw_complex*>(output), FFTW_ESTIMATE);
}

RealFft::~RealFft()
{
    std::lock_guard<std::mutex> guard(plannerLock());
    fftw_destroy_plan(static_cast<fftw_plan>(plan));
    fftw_free(input);
    fftw_free(output);
}

void RealFft::transform(std::span<const double> in, std::span<std::complex<double>> out)
{
    // The plan is bound to the object's own arrays, so the samples must be brought there first.
    std::copy(in.begin(), in.begin() + n, input);
    fftw_execute(static_cast<fftw_plan>(plan));
    const auto* bins = static_cast<const fftw_complex*>(output);
    for (int k = 0; k <= n / 2; ++k)
        out[static_cast<size_t>(k)] = {bins[k][0], bins[k][1]};
}

InverseRealFft::InverseRealFft(int n) : n(n)
{
    std::lock_guard<std::mutex> guard(plannerLock());
    input = fftw_alloc_complex(static_cast<size_t>(n / 2 + 1));
    output = fftw_alloc_real(static_cast<size_t>(n));
    plan = fftw_plan_dft_c2r_1d(n, static_cast<fftw_complex*>(input), output, FFTW_ESTIMATE);
}

InverseRealFft::~InverseRealFft()
{
    std::lock_guard<std::mutex> guard(plannerLock());
    fftw_destroy_plan(static_cast<fftw_plan>(plan));
    fftw_free(input);
    fftw_free(output);
}

// A forward transform followed by this one returns the samples times n, so a round trip needs a
// division by n.
void InverseRealFft::transform(std::span<const std::complex<double>> in, std::span<double> out)
{
    auto* bins = static_cast<fftw_complex*>(input);
    for (int k = 0; k <= n / 2; ++k) {
        bins[k][0] = in[static_cast<size_t>(k)].real();
        bins[k][1] = in[static_cast<size_t>(k)].imag();
    }
    fftw_execute(static_cast<fftw_plan>(plan));  // overwrites its input, which is copied each time
    std::copy(output, output + n, out.begin());
}

std::vector<double> magnitudeFrames(std::span<const float> samples, const std::vector<double>& window, int hop,
                                    int frames, int fftSize)
{
    const int length = static_cast<int>(window.size());
    const int count = static_cast<int>(samples.size());
    RealFft fft(fftSize);
    const int bins = fft.bins();
    std::vector<double> frame(static_cast<size_t>(fftSize), 0.0);
    std::vector<std::complex<double>> spectrum(static_cast<size_t>(bins));
    std::vector<double> magnitudes(static_cast<size_t>(frames) * static_cast<size_t>(bins));
    for (int j = 0; j < frames; ++j) {
        // With a window of 1024 and a hop of 256, frame 0 starts at sample -512 and frame 2 at
        // sample 0.
        const int first = j * hop - length / 2;
        for (int i = 0; i < length; ++i) {
            const int k = first + i;
            // Only the first `length` entries are rewritten for each frame; those beyond stay zero
            // from construction and are the zero padding.
            frame[static_cast<size_t>(i)] = k >= 0 && k < count ? samples[static_cast<size_t>(k)] * window[static_cast<size_t>(i)] : 0.0;
        }
        fft.transform(frame, spectrum);
        for (int b = 0; b < bins; ++b)
            magnitudes[static_cast<size_t>(j) * static_cast<size_t>(bins) + static_cast<size_t>(b)] = std::abs(spectrum[static_cast<size_t>(b)]);
    }
    return magnitudes;
}
