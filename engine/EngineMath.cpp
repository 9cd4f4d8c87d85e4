// The batch forms of Log10 and Exp10, built twice: for AVX2 and for the x86-64 baseline.
#include "EngineMath.h"

namespace alvemorne {

namespace {

template <Double4 (*F)(Double4)>
inline void Many(const double* x, double* y, int n) {
    for (int i = 0; i < n; i += 4) {
        const Double4 r = F(Double4{x[i], x[i + 1], x[i + 2], x[i + 3]});
        for (int k = 0; k < 4; ++k) y[i + k] = r[k];
    }
}

using ManyFn = void (*)(const double*, double*, int);

[[gnu::target("avx2"), gnu::flatten]] void Log10Avx2(const double* x, double* y, int n) { Many<Log10>(x, y, n); }
[[gnu::target("avx2"), gnu::flatten]] void Exp10Avx2(const double* x, double* y, int n) { Many<Exp10>(x, y, n); }
[[gnu::flatten]] void Log10Base(const double* x, double* y, int n) { Many<Log10>(x, y, n); }
[[gnu::flatten]] void Exp10Base(const double* x, double* y, int n) { Many<Exp10>(x, y, n); }

bool HasAvx2() {
    __builtin_cpu_init(); // may run before the constructors that would otherwise do it
    return __builtin_cpu_supports("avx2");
}

} // namespace

void Log10Many(const double* x, double* y, int n) {
    static const ManyFn f = HasAvx2() ? Log10Avx2 : Log10Base;
    f(x, y, n);
}

void Exp10Many(const double* x, double* y, int n) {
    static const ManyFn f = HasAvx2() ? Exp10Avx2 : Exp10Base;
    f(x, y, n);
}

} // namespace alvemorne
