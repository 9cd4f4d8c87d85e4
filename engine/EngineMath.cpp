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

inline void Both(const double* lx, double* ly, int nl, const double* ex, double* ey, int ne) {
    for (int i = 0; i < nl || i < ne; i += 4) {
        if (i < nl) {
            const Double4 r = Log10(Double4{lx[i], lx[i + 1], lx[i + 2], lx[i + 3]});
            for (int k = 0; k < 4; ++k) ly[i + k] = r[k];
        }
        if (i < ne) {
            const Double4 r = Exp10(Double4{ex[i], ex[i + 1], ex[i + 2], ex[i + 3]});
            for (int k = 0; k < 4; ++k) ey[i + k] = r[k];
        }
    }
}

using ManyFn = void (*)(const double*, double*, int);
using BothFn = void (*)(const double*, double*, int, const double*, double*, int);

[[gnu::target("avx2"), gnu::flatten]] void Log10Avx2(const double* x, double* y, int n) { Many<Log10>(x, y, n); }
[[gnu::target("avx2"), gnu::flatten]] void Exp10Avx2(const double* x, double* y, int n) { Many<Exp10>(x, y, n); }
[[gnu::target("avx2"), gnu::flatten]] void BothAvx2(const double* lx, double* ly, int nl, const double* ex, double* ey, int ne) {
    Both(lx, ly, nl, ex, ey, ne);
}
[[gnu::flatten]] void Log10Base(const double* x, double* y, int n) { Many<Log10>(x, y, n); }
[[gnu::flatten]] void BothBase(const double* lx, double* ly, int nl, const double* ex, double* ey, int ne) {
    Both(lx, ly, nl, ex, ey, ne);
}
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

void Log10AndExp10Many(const double* lx, double* ly, int nl, const double* ex, double* ey, int ne) {
    static const BothFn f = HasAvx2() ? BothAvx2 : BothBase;
    f(lx, ly, nl, ex, ey, ne);
}

} // namespace alvemorne
