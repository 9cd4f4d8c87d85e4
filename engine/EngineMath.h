// The few elementary functions the engine's tick and designs share: the base-10 logarithm and
// power, and the geometric glide step. The fast tick and the plain algorithm call these very
// functions, so both compute the same bits; and being the program's own, the results do not
// depend on the C library's version. Any thread; never allocates.
//
// Log10 and Exp10 are one algorithm over a plain double, four doubles or packs of them side by side:
// each lane of a wide form performs exactly the operations of the scalar form (only +, -, *, /,
// comparisons and bit moves; the program is built without contracted multiply-adds), so a lane
// equals the scalar result bit for bit. Both stay within one unit in the last place of the
// exact value (tests/engine/EngineMathTest.cpp checks them against long double).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi" // four-lane values never cross a non-inlined call

namespace alvemorne {

using Double4 = double __attribute__((vector_size(32)));
using Int4 = int64_t __attribute__((vector_size(32)));
// K four-lane registers side by side, each operation applied to all K before the next one:
// the K dependency chains of one call overlap instead of waiting on each other.
template <int K>
struct Pack {
    Double4 v[K];
};
template <int K>
struct IntPack {
    Int4 v[K];
};

#define ALVEMORNE_PACK_OPERATOR(P, OP)                                                        \
    template <int K>                                                                          \
    inline auto operator OP(const P<K>& a, const P<K>& b) {                                   \
        P<K> r;                                                                               \
        for (int k = 0; k < K; ++k) r.v[k] = a.v[k] OP b.v[k];                                \
        return r;                                                                             \
    }                                                                                         \
    template <int K, class S, class = std::enable_if_t<std::is_arithmetic_v<S>>>              \
    inline P<K> operator OP(const P<K>& a, S b) {                                             \
        P<K> r;                                                                               \
        for (int k = 0; k < K; ++k) r.v[k] = a.v[k] OP b;                                     \
        return r;                                                                             \
    }                                                                                         \
    template <int K, class S, class = std::enable_if_t<std::is_arithmetic_v<S>>>              \
    inline P<K> operator OP(S a, const P<K>& b) {                                             \
        P<K> r;                                                                               \
        for (int k = 0; k < K; ++k) r.v[k] = a OP b.v[k];                                     \
        return r;                                                                             \
    }

#define ALVEMORNE_PACK_COMPARISON(OP)                                                         \
    template <int K>                                                                          \
    inline IntPack<K> operator OP(const Pack<K>& a, const Pack<K>& b) {                       \
        IntPack<K> r;                                                                         \
        for (int k = 0; k < K; ++k) r.v[k] = a.v[k] OP b.v[k];                                \
        return r;                                                                             \
    }

ALVEMORNE_PACK_OPERATOR(Pack, +)
ALVEMORNE_PACK_OPERATOR(Pack, -)
ALVEMORNE_PACK_OPERATOR(Pack, *)
ALVEMORNE_PACK_OPERATOR(Pack, /)
ALVEMORNE_PACK_OPERATOR(IntPack, +)
ALVEMORNE_PACK_OPERATOR(IntPack, -)
ALVEMORNE_PACK_OPERATOR(IntPack, &)
ALVEMORNE_PACK_OPERATOR(IntPack, |)
ALVEMORNE_PACK_OPERATOR(IntPack, >>)
ALVEMORNE_PACK_OPERATOR(IntPack, <<)
ALVEMORNE_PACK_COMPARISON(<)
ALVEMORNE_PACK_COMPARISON(>)
ALVEMORNE_PACK_COMPARISON(==)

#undef ALVEMORNE_PACK_OPERATOR
#undef ALVEMORNE_PACK_COMPARISON

template <int K>
inline Pack<K> operator-(const Pack<K>& a) {
    Pack<K> r;
    for (int k = 0; k < K; ++k) r.v[k] = -a.v[k];
    return r;
}

namespace math_detail {

template <class V>
struct IntOf;
template <>
struct IntOf<double> {
    using type = int64_t;
};
template <>
struct IntOf<Double4> {
    using type = Int4;
};
template <int K>
struct IntOf<Pack<K>> {
    using type = IntPack<K>;
};
template <class V>
using IntV = typename IntOf<V>::type;

template <class V>
inline IntV<V> Bits(V v) {
    IntV<V> i;
    std::memcpy(&i, &v, sizeof v);
    return i;
}
template <class V>
inline V FromBits(IntV<V> i) {
    V v;
    std::memcpy(&v, &i, sizeof v);
    return v;
}
template <class V>
inline V Splat(double x) {
    if constexpr (sizeof(V) == sizeof(double)) {
        return x;
    } else if constexpr (sizeof(V) == sizeof(Double4)) {
        return V{x, x, x, x};
    } else {
        V v;
        for (auto& r : v.v) r = Double4{x, x, x, x};
        return v;
    }
}
// mask ? a : b, lane by lane (a comparison's result is the mask).
template <class V, class M>
inline V Select(M mask, V a, V b) {
    return mask ? a : b;
}
template <int K>
inline Pack<K> Select(const IntPack<K>& mask, const Pack<K>& a, const Pack<K>& b) {
    Pack<K> r;
    for (int k = 0; k < K; ++k) r.v[k] = mask.v[k] ? a.v[k] : b.v[k];
    return r;
}

// log10(2) and 1/ln(10) split into a head of 32 significant bits (its products with small
// integers and with 21-bit heads are exact) and the rest; ln(10) with a 26-bit head.
inline constexpr double kLog10Of2Hi = 0x1.3441350ap-2;
inline constexpr double kLog10Of2Lo = -0x1.0c0219dc1da99p-39;
inline constexpr double kInvLn10Hi = 0x1.bcb7b152p-2;
inline constexpr double kInvLn10Lo = 0x1.b9438ca9aadd5p-36;
inline constexpr double kLn10Hi = 0x1.26bb1b8p+1;
inline constexpr double kLn10Lo = 0x1.daaa8ac16ea57p-26;
inline constexpr double kLn10 = 0x1.26bb1bbb55516p+1;
inline constexpr double kLog2Of10 = 0x1.a934f0979a371p+1;

template <class V>
inline V Log10(V x) {
    using I = IntV<V>;
    // x = 2^k m with m in [sqrt(1/2), sqrt(2)); subnormal inputs are scaled up first.
    const auto tiny = x < Splat<V>(0x1p-1022);
    const V xs = Select(tiny, x * 0x1p54, x);
    const I bits = Bits(xs);
    const I exponent = (bits >> 52) & 0x7ff;
    V m = FromBits<V>((bits & 0x000fffffffffffff) | 0x3ff0000000000000);
    const auto high = m > Splat<V>(0x1.6a09e667f3bcdp+0); // sqrt(2)
    m = Select(high, m * 0.5, m);
    // The exponent as a double: its 11 bits under the mantissa of 2^52.
    V k = FromBits<V>(exponent | 0x4330000000000000) - 0x1p52 - 1023.0;
    k = k + Select(high, Splat<V>(1.0), Splat<V>(0.0)) + Select(tiny, Splat<V>(-54.0), Splat<V>(0.0));

    // ln(1 + f) = 2 atanh(s) with s = f / (2 + f): f - f^2/2 + s (f^2/2 + R), where
    // R = 2 s^2 / 3 + 2 s^4 / 5 + ... (|s| <= 0.1716: ten terms reach below 2^-60).
    const V f = m - 1.0; // exact
    const V hfsq = 0.5 * f * f;
    const V s = f / (2.0 + f);
    const V z = s * s;
    const V r =
        z * (2.0 / 3 + z * (2.0 / 5 + z * (2.0 / 7 + z * (2.0 / 9 + z * (2.0 / 11 + z * (2.0 / 13 + z * (2.0 / 15 + z * (2.0 / 17 + z * (2.0 / 19 + z * (2.0 / 21))))))))));
    // The large part f - f^2/2 as a 21-bit head and a tail, so that head x 1/ln(10) is exact.
    const V hi = FromBits<V>(Bits(f - hfsq) & static_cast<int64_t>(0xffffffff00000000));
    const V lo = (f - hi) - hfsq + s * (hfsq + r);

    // log10(x) = k log10(2) + ln(1 + f) / ln(10), heads summed last.
    const V valHi = hi * kInvLn10Hi;
    const V y = k * kLog10Of2Hi;
    V valLo = k * kLog10Of2Lo + (lo + hi) * kInvLn10Lo + lo * kInvLn10Hi;
    const V w = y + valHi;
    valLo = valLo + ((y - w) + valHi);
    const V result = valLo + w;

    // 0 gives -inf, +inf itself, negatives and NaN give NaN.
    const V inf = Splat<V>(HUGE_VAL);
    const V special = Select(x == Splat<V>(0.0), -inf, Select(x == inf, inf, Splat<V>(NAN)));
    return Select((x > Splat<V>(0.0)) & (x < inf), result, special);
}

template <class V>
inline V Exp10(V x) {
    using I = IntV<V>;
    // Beyond these 10^x is infinite or zero anyway; they keep the exponent arithmetic in range.
    V xc = Select(x > Splat<V>(310.0), Splat<V>(310.0), x);
    xc = Select(xc < Splat<V>(-330.0), Splat<V>(-330.0), xc);

    // 10^x = 2^n 10^r with n = round(x log2(10)) and |r| <= log10(2) / 2.
    const V shifted = xc * kLog2Of10 + 0x1.8p52; // n in the low mantissa bits
    const V n = shifted - 0x1.8p52;
    const V rHi = xc - n * kLog10Of2Hi; // exact
    const V rLo = -(n * kLog10Of2Lo);
    const V r = rHi + rLo;
    const V rErr = (rHi - r) + rLo;

    // t = r ln(10) as a head and a tail: r's 26-bit head times ln(10)'s 26-bit head is exact.
    const V split = r * 134217729.0; // 2^27 + 1
    const V rh = split - (split - r);
    const V rl = r - rh;
    const V tHi = rh * kLn10Hi;
    const V tLo = rl * kLn10Hi + r * kLn10Lo + rErr * kLn10;

    // e^t = e^tHi (1 + tLo) with e^tHi = 1 + tHi + p, p = tHi^2/2! + ... + tHi^14/14! (|t| <= 0.35:
    // the next term is below 2^-57; the tail is up to 2^-28 t, so its product is kept whole).
    const V p = tHi * tHi *
                (1.0 / 2 + tHi * (1.0 / 6 + tHi * (1.0 / 24 + tHi * (1.0 / 120 + tHi * (1.0 / 720 + tHi * (1.0 / 5040 + tHi * (1.0 / 40320 + tHi * (1.0 / 362880 + tHi * (1.0 / 3628800 + tHi * (1.0 / 39916800 + tHi * (1.0 / 479001600 + tHi * (1.0 / 6227020800 + tHi * (1.0 / 87178291200)))))))))))));
    const V q = p + (tLo + tLo * (tHi + p));
    // 1 + tHi with its rounding error kept, so that only the last addition rounds.
    const V one = 1.0 + tHi;
    const V oneErr = (1.0 - one) + tHi;
    const V mantissa = one + (oneErr + q);

    // Times 2^n in two steps, so that 2^1024 x 0.99 stays finite and results below the
    // normal range are rounded once.
    const I ni = Bits(shifted) - 0x4338000000000000;
    const I n1 = ni >> 1;
    const I n2 = ni - n1;
    return mantissa * FromBits<V>((n1 + 1023) << 52) * FromBits<V>((n2 + 1023) << 52);
}

} // namespace math_detail

inline double Log10(double x) { return math_detail::Log10(x); }
inline double Exp10(double x) { return math_detail::Exp10(x); }
inline Double4 Log10(Double4 x) { return math_detail::Log10(x); }
inline Double4 Exp10(Double4 x) { return math_detail::Exp10(x); }
template <int K>
inline Pack<K> Log10(const Pack<K>& x) {
    return math_detail::Log10(x);
}
template <int K>
inline Pack<K> Exp10(const Pack<K>& x) {
    return math_detail::Exp10(x);
}

// y[i] = Log10(x[i]) and y[i] = Exp10(x[i]) for n values, n a multiple of 4, built for AVX2 where
// the CPU has it (the four-lane form needs the wide registers to pay). Same bits as the scalar
// functions on every CPU.
void Log10Many(const double* x, double* y, int n);
void Exp10Many(const double* x, double* y, int n);

// One geometric glide step of a frequency or a Q: 5 % of the remaining ratio, landing on the
// target once within 0.1 % of it. A value already at its target stays there, which is what the
// step would give (the targets are clamped, finite and positive).
inline double GlideRatio(double current, double target) {
    if (current == target) return target;
    const double next = current * std::pow(target / current, 0.05);
    return std::abs(next / target - 1.0) < 0.001 ? target : next;
}

} // namespace alvemorne

#pragma GCC diagnostic pop
