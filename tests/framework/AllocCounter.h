// Counts the allocations the current thread makes while a counter is open (operator new in all
// its forms is replaced for the whole test program, modules loaded into it included).
#pragma once

namespace alvemorne::test {

class AllocationCounter {
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    // Allocations on this thread since construction.
    long Count() const;

private:
    long mStart;
};

} // namespace alvemorne::test
