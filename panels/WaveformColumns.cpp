#include "WaveformColumns.h"

#include "PanelMath.h"

#include <algorithm>

std::vector<WaveformColumn> waveformColumns(const float* samples, int count, int width, int height)
{
    std::vector<WaveformColumn> columns;
    if (samples == nullptr || count <= 0 || width <= 0)
        return columns;
    columns.reserve(static_cast<size_t>(width));
    int column = -1;
    int previousRow = 0;  // the last sample of the column before
    for (int j = 0; j < count; ++j) {
        const int x = sampleToColumn(j, width, count);
        if (x >= width)
            break;
        const int row = sampleToRow(samples[j], height);
        if (x != column) {
            // From the last sample before, the line reaches this one through
            // any column between them that holds no sample of its own.
            const int joined = column < 0 ? row : previousRow;
            const WaveformColumn reach{std::min(row, joined), std::max(row, joined)};
            columns.resize(static_cast<size_t>(x) + 1, reach);
            column = x;
        } else {
            WaveformColumn& run = columns.back();
            run.top = std::min(run.top, row);
            run.bottom = std::max(run.bottom, row);
        }
        previousRow = row;
    }
    return columns;
}
