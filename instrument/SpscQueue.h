#pragma once

// A fixed-capacity queue between exactly one producer thread and one
// consumer thread, without locks and without allocation after construction:
// what a real-time audio thread may use to take and hand back messages.
// push fails when the queue is full, pop when it is empty; neither waits.

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <type_traits>

template <class T>
class SpscQueue {
    static_assert(std::is_trivially_copyable_v<T>, "messages are copied bytewise between threads");

public:
    // Holds up to `capacity` messages.
    explicit SpscQueue(std::size_t capacity) : size(capacity + 1), slots(std::make_unique<T[]>(size)) {}
    SpscQueue(const SpscQueue&) = delete;
    SpscQueue& operator=(const SpscQueue&) = delete;

    // Producer only.
    bool push(const T& message)
    {
        const std::size_t tail = writeIndex.load(std::memory_order_relaxed);
        const std::size_t next = advance(tail);
        if (next == readIndex.load(std::memory_order_acquire))
            return false;
        slots[tail] = message;
        writeIndex.store(next, std::memory_order_release);
        return true;
    }

    // Consumer only.
    std::optional<T> pop()
    {
        const std::size_t head = readIndex.load(std::memory_order_relaxed);
        if (head == writeIndex.load(std::memory_order_acquire))
            return std::nullopt;
        const T message = slots[head];
        readIndex.store(advance(head), std::memory_order_release);
        return message;
    }

private:
    std::size_t advance(std::size_t index) const { return index + 1 == size ? 0 : index + 1; }

    const std::size_t size;
    std::unique_ptr<T[]> slots;
    alignas(64) std::atomic<std::size_t> writeIndex{0};
    alignas(64) std::atomic<std::size_t> readIndex{0};
};
