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

std::vector<WaveformPoint> waveformPath(const std::vector<WaveformColumn>& runs)
{
    std::vector<WaveformPoint> path;
    path.reserve(runs.size() * 5);
    for (size_t i = 0; i < runs.size(); ++i) {
        const int x = static_cast<int>(i);
        const WaveformColumn& run = runs[i];
        path.push_back({x, run.top});
        path.push_back({x, run.bottom + 1});
        if (i + 1 < runs.size()) {
            // A row of both runs, so that the step to the next column draws
            // only pixels the runs hold.
            const int shared = std::clamp(std::max(run.top, runs[i + 1].top), run.top, run.bottom);
            path.push_back({x, shared});
            path.push_back({x + 1, shared});
        }
    }
    return path;
}
