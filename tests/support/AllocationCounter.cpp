// The replaced global operator new and delete: plain malloc and free, counted while any
// AllocationCounter is alive. The sanitizers still see every block through malloc and free.
#include "AllocationCounter.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// Living counters across all threads; gAllocations grows only while this is above zero.
std::atomic<int> gActiveCounters{0};
// Never reset: each counter remembers the total at its start and reports the difference, which
// lets counters nest.
std::atomic<int64_t> gAllocations{0};
// Plain integers suffice for the per-thread pair, as each thread touches only its own copy.
thread_local int tActiveCounters = 0;
thread_local int64_t tAllocations = 0;

void* Allocate(std::size_t size, std::size_t alignment, bool mayThrow) {
    // Relaxed order is enough because the counts guard no other data. The request is counted
    // before it is tried, so a failed one counts too.
    if (gActiveCounters.load(std::memory_order_relaxed) > 0) gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (tActiveCounters > 0) ++tAllocations;
    if (size == 0) size = 1; // new must return a unique pointer even for zero bytes
    void* p = nullptr;
    // malloc already aligns for max_align_t. Only stricter requests, such as 64 bytes where that
    // is 16, need posix_memalign.
    if (alignment <= alignof(std::max_align_t)) {
        p = std::malloc(size);
    } else if (posix_memalign(&p, alignment, size) != 0) {
        // A failed posix_memalign need not leave the pointer null, so it is set here for the check
        // below.
        p = nullptr;
    }
    if (p == nullptr && mayThrow) throw std::bad_alloc();
    return p;
}

constexpr std::size_t kDefault = alignof(std::max_align_t);

} // namespace

namespace alvemorne::test {

// If this starts at a total of 5 and a nested counter at 7, then at 10 they report 5 and 3.
AllocationCounter::AllocationCounter() : mStart(gAllocations.load()) { gActiveCounters.fetch_add(1); }

AllocationCounter::~AllocationCounter() { gActiveCounters.fetch_sub(1); }

int64_t AllocationCounter::Count() const { return gAllocations.load() - mStart; }

// Construction and destruction change the calling thread's count, so both must happen on the same
// thread.
ThreadAllocationCounter::ThreadAllocationCounter() : mStart(tAllocations) { ++tActiveCounters; }

ThreadAllocationCounter::~ThreadAllocationCounter() { --tActiveCounters; }

int64_t ThreadAllocationCounter::Count() const { return tAllocations - mStart; }

} // namespace alvemorne::test

// Every form goes through Allocate, so each block comes from malloc or posix_memalign.
void* operator new(std::size_t size) { return Allocate(size, kDefault, true); }
void* operator new[](std::size_t size) { return Allocate(size, kDefault, true); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, kDefault, false); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, kDefault, false); }
void* operator new(std::size_t size, std::align_val_t a) { return Allocate(size, static_cast<std::size_t>(a), true); }
void* operator new[](std::size_t size, std::align_val_t a) { return Allocate(size, static_cast<std::size_t>(a), true); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return Allocate(size, static_cast<std::size_t>(a), false);
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return Allocate(size, static_cast<std::size_t>(a), false);
}

// free takes blocks from both sources, and null, so the size and alignment arguments below can be
// ignored.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
