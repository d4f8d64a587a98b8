/*
 * Turns two relaxed counters into a share of the work done.
 */
#include "RenderProgress.h"

#include <algorithm>

double RenderProgress::fraction() const noexcept
{
    const std::int64_t all = total.load(std::memory_order_relaxed);
    if (all <= 0)
        return 0.0;
    const double share = static_cast<double>(done.load(std::memory_order_relaxed)) / static_cast<double>(all);
    // The two loads are no joint snapshot and advance has no limit: 120 of 100 reads as 1.
    return std::clamp(share, 0.0, 1.0);
}

void RenderProgress::start(std::int64_t totalWork) noexcept
{
    done.store(0, std::memory_order_relaxed);
    total.store(totalWork, std::memory_order_relaxed);
}
