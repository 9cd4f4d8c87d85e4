// The replaced allocation functions behind AllocationCounter.
#include "AllocCounter.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// Replaces the global operator new and delete with versions built on malloc, posix_memalign and
// free, and counts allocations per thread. Each form of new goes through Allocate, which counts
// only while an AllocationCounter is open on the calling thread. Both variables are thread-local,
// so a counter has to be created, read and destroyed on one thread.
thread_local int tCounting = 0;
thread_local long tAllocations = 0;

void* Allocate(std::size_t size, std::size_t alignment) {
    // Counts the request before it is tried, so a failed one counts too.
    if (tCounting > 0) ++tAllocations;
    // malloc(0) may return null, which the throwing forms would take for lack of memory.
    if (size == 0) size = 1;
    void* p = nullptr;
    // The plain forms pass 0 and land here; only stricter alignments need posix_memalign, whose
    // memory free also accepts.
    if (alignment <= alignof(std::max_align_t)) {
        p = std::malloc(size);
    } else if (posix_memalign(&p, alignment, size) != 0) {
        p = nullptr;
    }
    return p;
}

} // namespace

namespace alvemorne::test {

// The total is never reset, so counters can nest: opened at totals 10 and 12 and read at 15, they
// give 5 and 3.
AllocationCounter::AllocationCounter() : mStart(tAllocations) { ++tCounting; }
AllocationCounter::~AllocationCounter() { --tCounting; }
long AllocationCounter::Count() const { return tAllocations - mStart; }

} // namespace alvemorne::test

void* operator new(std::size_t size) {
    if (void* p = Allocate(size, 0)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = Allocate(size, 0)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t a) {
    if (void* p = Allocate(size, std::size_t(a))) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t a) {
    if (void* p = Allocate(size, std::size_t(a))) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, 0); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, 0); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return Allocate(size, std::size_t(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return Allocate(size, std::size_t(a));
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
