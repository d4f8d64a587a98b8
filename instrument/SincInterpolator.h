#pragma once

// Reading a note's samples between them, for a note played faster or
// slower than it was rendered (a bent note, a note with vibrato): a
// Kaiser-windowed sinc of 48 taps whose pass band ends at 0.9 of the half
// rate, tabulated in 512 phases per tap and read in a straight line between
// them. Partials up to 0.8 of the half rate come through within 0.01 dB;
// what the reading would image or fold back lies 70 dB down or more. Read
// faster than the samples, the kernel widens by the speed, so that what
// would fold back above the half rate is filtered away first.
//
// The table is made once, by the first call of shared(), which the voice
// engine makes when it is constructed: never on the audio thread.

#include <array>
#include <cmath>

class SincInterpolator {
public:
    static constexpr int halfWidth = 24;   // taps on each side at speed 1
    static constexpr int phases = 512;     // table entries per tap

    static const SincInterpolator& shared();

    // The sound's value at `position` (in samples), reading it at `speed`
    // samples per output sample. at(n) gives sample n, any n.
    template <class At>
    float valueAt(double position, double speed, const At& at) const
    {
        const double squeeze = speed > 1.0 ? 1.0 / speed : 1.0;
        const double reach = halfWidth / squeeze;
        const auto first = static_cast<long>(std::floor(position - reach)) + 1;
        const auto last = static_cast<long>(std::floor(position + reach));
        double sum = 0.0;
        for (long n = first; n <= last; ++n)
            sum += static_cast<double>(at(n)) * kernel((static_cast<double>(n) - position) * squeeze);
        return static_cast<float>(sum * squeeze);
    }

private:
    SincInterpolator();
    double kernel(double x) const
    {
        const double index = (x + halfWidth) * phases;
        if (index <= 0.0 || index >= tableSize - 1)
            return 0.0;
        const auto i = static_cast<int>(index);
        const double between = index - i;
        return table[static_cast<size_t>(i)] + between * (table[static_cast<size_t>(i) + 1] - table[static_cast<size_t>(i)]);
    }

    static constexpr int tableSize = 2 * halfWidth * phases + 1;
    std::array<float, tableSize> table{};
};
