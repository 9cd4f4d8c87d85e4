// A fixed-capacity queue between exactly one producer thread and one consumer thread. Both
// sides are wait-free and never allocate; a push into a full queue is refused.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>

namespace iplug {

template <typename T, int Capacity>
class SpscQueue {
    static_assert(Capacity > 0);

public:
    // Producer thread only.
    bool Push(const T& item) {
        const size_t write = mWrite.load(std::memory_order_relaxed);
        const size_t next = Next(write);
        if (next == mRead.load(std::memory_order_acquire)) return false;
        mSlots[write] = item;
        mWrite.store(next, std::memory_order_release);
        return true;
    }

    // Consumer thread only.
    bool Pop(T& item) {
        const size_t read = mRead.load(std::memory_order_relaxed);
        if (read == mWrite.load(std::memory_order_acquire)) return false;
        item = mSlots[read];
        mRead.store(Next(read), std::memory_order_release);
        return true;
    }

    // Either side; a snapshot that may be stale by the time it is used.
    size_t ElementsAvailable() const {
        const size_t write = mWrite.load(std::memory_order_acquire);
        const size_t read = mRead.load(std::memory_order_acquire);
        return (write + kSlots - read) % kSlots;
    }

private:
    // One slot stays empty to tell a full queue from an empty one.
    static constexpr size_t kSlots = size_t(Capacity) + 1;
    static size_t Next(size_t i) { return i + 1 == kSlots ? 0 : i + 1; }

    std::array<T, kSlots> mSlots{};
    alignas(64) std::atomic<size_t> mWrite{0};
    alignas(64) std::atomic<size_t> mRead{0};
};

} // namespace iplug
