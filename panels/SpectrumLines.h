#pragma once

// What the spectrum panel shows of the partial list. Each partial is a
// vertical line from its level down to the bottom edge, drawn in list order,
// so where lines share a column the later one covers the earlier. Drawing
// every partial would cost a line each; this keeps only the pieces that stay
// visible: per column, at most one run per change of colour.

#include <vector>

class List;

struct SpectrumLine {
    int column;
    int top;      // first row drawn
    int bottom;   // one past the last row drawn
    bool harmonic;
};

// The visible runs, column by column, for a panel `width` by `height`, each
// column's from the bottom up. Drawn from the last run to the first, so that
// a lower run (a later partial) covers the end of the one above as its line
// would, they give exactly the pixels of every partial's line in list order.
std::vector<SpectrumLine> visibleSpectrumLines(const List& partials, int width, int height);
