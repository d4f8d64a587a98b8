#pragma once

// The inverse Fourier transform of a real signal's spectrum, by FFTW, for
// any length: out[j] = sum over k of spectrum[k] e^(2 pi i k j / n), the
// bins above n / 2 being the others' conjugates (out has n samples,
// spectrum n / 2 + 1 bins). Safe from any thread but a real-time one: it
// allocates, and plans under a lock.

#include <complex>
#include <span>

void inverseRealTransform(std::span<const std::complex<double>> spectrum, std::span<double> out);
