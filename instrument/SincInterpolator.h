#pragma once

// Reading a note's samples between them, for a note played faster or
// slower than it was rendered (a bent note, a note with vibrato): a
// Kaiser-windowed sinc of 48 taps whose pass band ends at 0.9 of the half
// rate, tabulated in 512 phases and read in a straight line between them.
// Partials up to 0.8 of the half rate come through within 0.01 dB; what
// the reading would image or fold back lies 70 dB down or more. Read faster
// than the samples, the kernel widens by the speed, so that what would
// fold back above the half rate is filtered away first.
//
// The table is made once, by the first call of shared(), which the voice
// engine makes when it is constructed: never on the audio thread.

#include <array>
#include <cmath>

class SincInterpolator {
public:
    static constexpr int halfWidth = 24;   // taps on each side at speed 1
    static constexpr int phases = 512;     // table rows between two taps
    // Up to this frequency, in cycles per sample, the pass band is flat: a
    // sound whose frequencies, sped up, stay below it reads at speed 1's
    // kernel, with nothing to filter away.
    static constexpr double flatBand = 0.4;

    static const SincInterpolator& shared();

    // How far either side of a position a reading at `speed` looks.
    static int reach(double speed) { return speed > 1.0 ? static_cast<int>(halfWidth * speed) + 1 : halfWidth; }

    // The value at `position` (in samples) of `samples`, reading at
    // `speed` samples per output sample. Every sample from
    // floor(position) - reach(speed) to floor(position) + reach(speed) must
    // be there to read.
    float valueAt(const float* samples, double position, double speed) const;

    // The same where samples have to be looked up one by one: at(n) gives
    // sample n, any n.
    template <class At>
    float valueAt(double position, double speed, const At& at) const
    {
        const double squeeze = speed > 1.0 ? 1.0 / speed : 1.0;
        const long base = wholePart(position);
        const int span = reach(speed);
        double x = (static_cast<double>(base - span + 1) - position) * squeeze;
        double sum = 0.0;
        for (long n = base - span + 1; n <= base + span; ++n, x += squeeze)
            sum += static_cast<double>(at(n)) * kernel(x);
        return static_cast<float>(sum * squeeze);
    }

private:
    SincInterpolator();
    // The kernel at x from the table: x = t - (halfWidth - 1) - p / phases
    // for a whole tap t and a phase p between rows.
    double kernel(double x) const
    {
        // u = tap - phase / phases, the tap the smallest whole number at or above u.
        const double u = x + (halfWidth - 1);
        if (!(u > -1.0 && u <= columns))
            return 0.0;
        const long above = wholePart(u + 1.0);  // floor(u) + 1
        const long tap = static_cast<double>(above - 1) == u ? above - 1 : above;
        const double index = (static_cast<double>(tap) - u) * phases;
        const auto phase = static_cast<size_t>(index);
        const double between = index - static_cast<double>(phase);
        const auto t = static_cast<size_t>(tap);
        const float a = rows[phase][t];
        const float b = rows[phase + 1][t];
        return a + between * (b - a);
    }
    // floor() of a number at or above 0, without a call.
    static long wholePart(double x) { return static_cast<long>(x); }
    // At speed 1: row p, tap t holds the kernel at t - (halfWidth - 1) -
    // p / phases, for the tap t of a reading whose position lies p / phases
    // past a whole sample; the row after the last is the first, one tap on.
    static constexpr int columns = 2 * halfWidth;
    std::array<std::array<float, columns + 1>, phases + 1> rows{};
};
