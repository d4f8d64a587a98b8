#include "SpectrumLines.h"

#include "Curves.h"
#include "List.h"
#include "PanelMath.h"

#include <algorithm>

std::vector<SpectrumLine> visibleSpectrumLines(const List& partials, int width, int height)
{
    std::vector<SpectrumLine> lines;
    if (width <= 0 || height <= 0)
        return lines;
    // Walking from the tail, a partial shows only above everything drawn
    // after it: above the highest top seen so far in its column.
    std::vector<int> covered(static_cast<size_t>(width), height);
    std::vector<int> lastRun(static_cast<size_t>(width), -1);
    for (const Harmonic* p = partials.tail; p != nullptr; p = p->prev) {
        const int x = frequencyToColumn(p->freq, width);
        if (x < 0 || x >= width)
            continue;
        const int top = std::max(levelToRow(p->amp, height), 0);
        int& below = covered[static_cast<size_t>(x)];
        if (top >= below)
            continue;
        const bool harmonic = partials.isHarmonic(p->freq);
        int& run = lastRun[static_cast<size_t>(x)];
        if (run >= 0 && lines[static_cast<size_t>(run)].harmonic == harmonic) {
            lines[static_cast<size_t>(run)].top = top;  // the same colour continues upwards
        } else {
            run = static_cast<int>(lines.size());
            lines.push_back({x, top, below, harmonic});
        }
        below = top;
    }
    return lines;
}
