#pragma once

// The weighted percentile p (0 to 1) of values: the smallest value at which
// the weights of the values up to it reach p of all the weights. 0 for no
// values.

#include <algorithm>
#include <numeric>
#include <vector>

inline double weightedPercentile(const std::vector<double>& values, const std::vector<double>& weights, double p)
{
    std::vector<size_t> order(values.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return values[a] < values[b]; });
    const double total = std::accumulate(weights.begin(), weights.end(), 0.0);
    double running = 0.0;
    for (size_t i : order) {
        running += weights[i];
        if (running >= p * total)
            return values[i];
    }
    return values.empty() ? 0.0 : values[order.back()];
}
