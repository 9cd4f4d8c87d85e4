// Flush-to-zero and denormals-are-zero for the current thread while the guard lives.
#pragma once

#if !defined(__SSE2__) && !defined(_M_X64)
#error "DenormalGuard sets the SSE control register: build for x86-64"
#endif

#include <xmmintrin.h>

namespace alvemorne {

// Sets FTZ and DAZ on construction and puts the thread's whole control register back on
// destruction, so quiet passages cannot fall into slow denormal arithmetic. Any thread, the
// audio thread included: two register instructions, no allocation, no system call.
class DenormalGuard {
public:
    DenormalGuard() noexcept : mSaved(_mm_getcsr()) { _mm_setcsr(mSaved | kFlushToZero | kDenormalsAreZero); }
    ~DenormalGuard() { _mm_setcsr(mSaved); }

    DenormalGuard(const DenormalGuard&) = delete;
    DenormalGuard& operator=(const DenormalGuard&) = delete;

    static constexpr unsigned kFlushToZero = 0x8000;     // MXCSR bit 15
    static constexpr unsigned kDenormalsAreZero = 0x0040; // MXCSR bit 6

private:
    unsigned mSaved;
};

} // namespace alvemorne
