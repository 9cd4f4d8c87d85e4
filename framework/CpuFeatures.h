// What the processor offers, for code built twice (for the x86-64 baseline and for AVX2).
#pragma once

namespace iplug {

// Decided while the library loads, so that no call on the audio thread waits for it.
inline const bool kCpuHasAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();

} // namespace iplug
