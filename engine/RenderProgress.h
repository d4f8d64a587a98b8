#pragma once

// Shared between a render running on a worker thread and the thread that
// waits for it: the waiting side can cancel the render and read how far it
// has come, the render checks and advances it. Use one per render; a cancel
// that comes before the render starts still stops it.

#include <atomic>
#include <cstdint>

class RenderProgress {
public:
    // Asks the render to stop soon; it then returns false.
    void cancel() noexcept { stopRequested.store(true, std::memory_order_relaxed); }
    bool cancelled() const noexcept
    {
        return stopRequested.load(std::memory_order_relaxed) ||
               (watched != nullptr && watched->load(std::memory_order_relaxed) != watchedValue);
    }
    // The render also stops once `counter` no longer holds `value`: a thread
    // that must not wait (a real-time one) stops whatever render runs by
    // moving a counter on, with no pointer to the render's progress.
    void cancelWhenChanged(const std::atomic<std::uint64_t>& counter, std::uint64_t value) noexcept
    {
        watched = &counter;
        watchedValue = value;
    }
    // The share of the work done so far, 0 to 1 (0 before the render starts).
    double fraction() const noexcept;

    // For the renderer: how much work the render has in all, and each piece done.
    void start(std::int64_t totalWork) noexcept;
    void advance(std::int64_t work) noexcept { done.fetch_add(work, std::memory_order_relaxed); }

private:
    std::atomic<bool> stopRequested{false};
    const std::atomic<std::uint64_t>* watched = nullptr;
    std::uint64_t watchedValue = 0;
    std::atomic<std::int64_t> total{0};
    std::atomic<std::int64_t> done{0};
};
