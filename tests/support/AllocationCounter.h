// Counts heap allocations made through the global operator new while a counter is alive, so a
// test can show that a real-time path allocates nothing. Linking this library replaces every
// form of the global operator new and delete for the whole test program.
#pragma once

#include <cstdint>

namespace alvemorne::test {

// Counts the operator new calls of every thread from construction until Count() is read.
// Counters may nest; each sees every allocation made during its own lifetime.
class AllocationCounter {
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    // Allocations since construction.
    int64_t Count() const;

private:
    int64_t mStart;
};

// Counts only the operator new calls of the thread that made it, so one thread's real-time path
// can be checked while other threads allocate freely. Use it on one thread only.
class ThreadAllocationCounter {
public:
    ThreadAllocationCounter();
    ~ThreadAllocationCounter();
    ThreadAllocationCounter(const ThreadAllocationCounter&) = delete;
    ThreadAllocationCounter& operator=(const ThreadAllocationCounter&) = delete;

    int64_t Count() const;

private:
    int64_t mStart;
};

} // namespace alvemorne::test
