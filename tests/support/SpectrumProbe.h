#pragma once

// The tests' ear for held notes: the amplitude of one partial in a stretch
// of sound, and the strongest thing between the partials. Each stretch is
// shaped by a 4-term Blackman-Harris window, whose sidelobes lie 92 dB
// down, so that a partial's own spread stays within a few bins of it.

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace spectrum {

inline std::vector<double> blackmanHarris(int n)
{
    std::vector<double> w(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        const double x = 2.0 * std::numbers::pi * k / n;
        w[static_cast<size_t>(k)] = 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
    }
    return w;
}

// The amplitude of a sine of `hz` in samples [begin, begin + n) at `rate`:
// a sine of amplitude a there reads a.
inline double amplitudeAt(const std::vector<float>& samples, std::size_t begin, int n, int rate, double hz)
{
    const std::vector<double> w = blackmanHarris(n);
    std::complex<double> sum = 0.0, turn = std::polar(1.0, -2.0 * std::numbers::pi * hz / rate), phasor = 1.0;
    double weight = 0.0;
    for (int k = 0; k < n; ++k) {
        sum += samples[begin + static_cast<size_t>(k)] * w[static_cast<size_t>(k)] * phasor;
        phasor *= turn;
        weight += w[static_cast<size_t>(k)];
    }
    return 2.0 * std::abs(sum) / weight;
}

// The amplitudes of sines of the given frequencies in samples [begin,
// begin + n) at `rate`, fitted together by least squares, so that partials
// closer than a window's resolution are still told apart.
inline std::vector<double> amplitudesOf(const std::vector<float>& samples, std::size_t begin, int n, int rate,
                                        const std::vector<double>& hz)
{
    const size_t unknowns = 2 * hz.size();
    std::vector<std::vector<double>> normal(unknowns, std::vector<double>(unknowns + 1, 0.0));
    std::vector<double> basis(unknowns);
    for (int k = 0; k < n; ++k) {
        for (size_t i = 0; i < hz.size(); ++i) {
            const double angle = 2.0 * std::numbers::pi * hz[i] * k / rate;
            basis[2 * i] = std::cos(angle);
            basis[2 * i + 1] = std::sin(angle);
        }
        const double y = samples[begin + static_cast<size_t>(k)];
        for (size_t r = 0; r < unknowns; ++r) {
            for (size_t c = 0; c < unknowns; ++c)
                normal[r][c] += basis[r] * basis[c];
            normal[r][unknowns] += basis[r] * y;
        }
    }
    for (size_t col = 0; col < unknowns; ++col) {  // Gauss-Jordan with partial pivoting
        size_t pivot = col;
        for (size_t r = col + 1; r < unknowns; ++r)
            if (std::fabs(normal[r][col]) > std::fabs(normal[pivot][col]))
                pivot = r;
        std::swap(normal[col], normal[pivot]);
        for (size_t r = 0; r < unknowns; ++r) {
            if (r == col || normal[col][col] == 0.0)
                continue;
            const double factor = normal[r][col] / normal[col][col];
            for (size_t c = col; c <= unknowns; ++c)
                normal[r][c] -= factor * normal[col][c];
        }
    }
    std::vector<double> amplitudes(hz.size());
    for (size_t i = 0; i < hz.size(); ++i) {
        const double a = normal[2 * i][unknowns] / normal[2 * i][2 * i];
        const double b = normal[2 * i + 1][unknowns] / normal[2 * i + 1][2 * i + 1];
        amplitudes[i] = std::hypot(a, b);
    }
    return amplitudes;
}

// Magnitudes of the n / 2 bins of samples [begin, begin + n) (n a power of
// two), scaled as amplitudeAt.
inline std::vector<double> magnitudes(const std::vector<float>& samples, std::size_t begin, int n)
{
    const std::vector<double> w = blackmanHarris(n);
    std::vector<std::complex<double>> x(static_cast<size_t>(n));
    double weight = 0.0;
    for (int k = 0; k < n; ++k) {
        x[static_cast<size_t>(k)] = samples[begin + static_cast<size_t>(k)] * w[static_cast<size_t>(k)];
        weight += w[static_cast<size_t>(k)];
    }
    for (size_t i = 1, j = 0; i < x.size(); ++i) {  // bit reversal
        size_t bit = x.size() >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(x[i], x[j]);
    }
    for (size_t length = 2; length <= x.size(); length <<= 1) {
        const std::complex<double> step = std::polar(1.0, -2.0 * std::numbers::pi / static_cast<double>(length));
        for (size_t start = 0; start < x.size(); start += length) {
            std::complex<double> turn = 1.0;
            for (size_t k = 0; k < length / 2; ++k, turn *= step) {
                const std::complex<double> a = x[start + k], b = x[start + k + length / 2] * turn;
                x[start + k] = a + b;
                x[start + k + length / 2] = a - b;
            }
        }
    }
    std::vector<double> bins(static_cast<size_t>(n / 2));
    for (size_t k = 0; k < bins.size(); ++k)
        bins[k] = 2.0 * std::abs(x[k]) / weight;
    return bins;
}

// The strongest bin more than `guard` bins away from every partial, in dB
// relative to the strongest partial's bin.
inline double strongestBetween(const std::vector<double>& bins, int rate, const std::vector<double>& partialsHz,
                               int guard = 6)
{
    const double binHz = rate / (2.0 * static_cast<double>(bins.size()));
    std::vector<bool> nearPartial(bins.size(), false);
    double strongestPartial = 0.0;
    for (double hz : partialsHz) {
        const long centre = std::lround(hz / binHz);
        for (long k = centre - guard; k <= centre + guard; ++k)
            if (k >= 0 && k < static_cast<long>(bins.size())) {
                nearPartial[static_cast<size_t>(k)] = true;
                strongestPartial = std::max(strongestPartial, bins[static_cast<size_t>(k)]);
            }
    }
    double between = 1e-30;
    for (size_t k = 1; k < bins.size(); ++k)
        if (!nearPartial[k])
            between = std::max(between, bins[k]);
    return 20.0 * std::log10(between / strongestPartial);
}

}  // namespace spectrum
