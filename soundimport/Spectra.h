#pragma once

// The transforms and windows that the analysis shares: a real FFT of one
// size, planned once and run on as many frames as wanted, and the windows
// that shape the frames.

#include <complex>
#include <span>
#include <vector>

// The periodic Hann window of n points: 0.5 - 0.5 cos(2 pi i / n).
std::vector<double> hannWindow(int n);
// The 4-term Blackman-Harris window of n points, sidelobes 92 dB down, its
// main lobe 4 bins either side of a partial.
std::vector<double> blackmanHarrisWindow(int n);

// The discrete Fourier transform of n real samples: n / 2 + 1 bins, the
// first sum unscaled. One object serves one thread at a time.
class RealFft {
public:
    explicit RealFft(int n);
    ~RealFft();
    RealFft(const RealFft&) = delete;
    RealFft& operator=(const RealFft&) = delete;

    int size() const { return n; }
    int bins() const { return n / 2 + 1; }
    // in has n samples; out gets n / 2 + 1 bins.
    void transform(std::span<const double> in, std::span<std::complex<double>> out);

private:
    int n;
    double* input;
    void* output;  // fftw_complex*
    void* plan;    // fftw_plan
};

// The other way, unscaled: n real samples from n / 2 + 1 bins, sample i
// the sum of bin k times e^(2 pi i k i / n) over the whole spectrum (the
// bins above n / 2 the mirror images of those below).
class InverseRealFft {
public:
    explicit InverseRealFft(int n);
    ~InverseRealFft();
    InverseRealFft(const InverseRealFft&) = delete;
    InverseRealFft& operator=(const InverseRealFft&) = delete;

    int size() const { return n; }
    void transform(std::span<const std::complex<double>> in, std::span<double> out);

private:
    int n;
    void* input;  // fftw_complex*
    double* output;
    void* plan;   // fftw_plan
};

// |STFT| of samples with `window`, frames `hop` apart whose centres start at
// sample 0 (the samples taken as zero outside), `frames` of them:
// magnitudes[frame * bins + bin], bins = fftSize / 2 + 1. fftSize is at
// least the window's length; the frame is zero-padded up to it.
std::vector<double> magnitudeFrames(std::span<const float> samples, const std::vector<double>& window, int hop,
                                    int frames, int fftSize);
