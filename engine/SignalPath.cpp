// The per-sample signal path, the reset and the pre-EQ glide.
#include "MatchEngine.h"

#include "Curves.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// Quad values live only inside the AVX2 and AVX-512 kernels, where everything is inlined, so the
// note on passing them to code built without AVX does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace alvemorne {

namespace {

// Two or four doubles in one register; every operation is the plain IEEE one per lane, so a
// packed section computes exactly what the scalar section computes. Quad is only used by the
// kernels built for AVX2 and AVX-512.
using Pair = double __attribute__((vector_size(16)));
using Quad = double __attribute__((vector_size(32)));
// Lane masks for them: all ones or all zeros per lane.
using PairMask = int64_t __attribute__((vector_size(16)));
using QuadMask = int64_t __attribute__((vector_size(32)));

// Lanes of a register; a plain double is a register of one lane.
template <class V>
constexpr int kLanes = sizeof(V) / sizeof(double);

template <class V>
double GetLane(const V& v, int lane) {
    if constexpr (kLanes<V> == 1) {
        (void)lane;
        return v;
    } else {
        return v[lane];
    }
}

template <class V>
void SetLane(V& v, int lane, double x) {
    if constexpr (kLanes<V> == 1) {
        (void)lane;
        v = x;
    } else {
        v[lane] = x;
    }
}

template <class V>
V Broadcast(double x) {
    if constexpr (kLanes<V> == 2)
        return V{x, x};
    else
        return V{x, x, x, x};
}

// The halves of a register that holds two of something (two sections of a channel, or two
// sections of both channels), and the register made of two halves.
inline double Low(Pair v) { return v[0]; }
inline double High(Pair v) { return v[1]; }
inline Pair Join(double low, double high) { return Pair{low, high}; }
inline Pair Low(Quad v) { return __builtin_shufflevector(v, v, 0, 1); }
inline Pair High(Quad v) { return __builtin_shufflevector(v, v, 2, 3); }
inline Quad Join(Pair low, Pair high) { return __builtin_shufflevector(low, high, 0, 1, 2, 3); }
// High(a) joined with Low(b), in one shuffle.
inline Pair Straddle(Pair a, Pair b) { return __builtin_shufflevector(a, b, 1, 2); }
inline Quad Straddle(Quad a, Quad b) { return __builtin_shufflevector(a, b, 2, 3, 4, 5); }

// A run of one section over a segment, with its coefficients and states held in registers.
// V is double (one channel), Pair or Quad (channels, bands or sections side by side).
template <class V>
struct Section {
    V b0, b1, b2, a1, a2, z1, z2;

    V Run(V x) {
        const V y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
    // As Biquad::ProcessBandPass: b1 and b2 are not read.
    V RunBandPass(V x) {
        const V u = b0 * x;
        const V y = u + z1;
        z1 = z2 - a1 * y;
        z2 = -u - a2 * y;
        return y;
    }
};

// The coefficients of one packed section from one Biquad per lane (zero for a null lane), each
// register built whole before it is stored: TakeNext reads them back within a few steps of the
// tick that wrote them, and a load forwards from one store but waits for stores of one lane at a
// time to finish.
template <class V>
void PackCoefficients(const Biquad* const* lanes, Section<V>& to) {
    V b0{}, b1{}, b2{}, a1{}, a2{};
    for (int i = 0; i < kLanes<V>; ++i) {
        if (!lanes[i]) continue;
        const BiquadCoeffs& c = lanes[i]->c;
        SetLane(b0, i, c.b0);
        SetLane(b1, i, c.b1);
        SetLane(b2, i, c.b2);
        SetLane(a1, i, c.a1);
        SetLane(a2, i, c.a2);
    }
    to.b0 = b0, to.b1 = b1, to.b2 = b2, to.a1 = a1, to.a2 = a2;
}

// One packed section from one Biquad per lane; a null lane runs on zero coefficients and state.
template <class V>
Section<V> Pack(const Biquad* const* lanes) {
    Section<V> p{};
    PackCoefficients(lanes, p);
    for (int i = 0; i < kLanes<V>; ++i) {
        if (!lanes[i]) continue;
        SetLane(p.z1, i, lanes[i]->z1);
        SetLane(p.z2, i, lanes[i]->z2);
    }
    return p;
}

// Writes the states back to the lanes' sections; null lanes are dropped.
template <class V>
void Unpack(const Section<V>& p, Biquad* const* lanes) {
    for (int i = 0; i < kLanes<V>; ++i) {
        if (!lanes[i]) continue;
        lanes[i]->z1 = GetLane(p.z1, i);
        lanes[i]->z2 = GetLane(p.z2, i);
    }
}

// A cascade of up to `Max` sections for one segment, channel c in lane c.
template <class L, int Max>
struct Chain {
    Section<L> s[Max];
    int count = 0;

    // Section k of channel c is chans[c][k].
    void Load(Biquad* const* chans, int n) {
        count = n;
        for (int k = 0; k < n; ++k) {
            const Biquad* lanes[kLanes<L>];
            for (int c = 0; c < kLanes<L>; ++c) lanes[c] = &chans[c][k];
            s[k] = Pack<L>(lanes);
        }
    }
    void Store(Biquad* const* chans) const {
        for (int k = 0; k < count; ++k) {
            Biquad* lanes[kLanes<L>];
            for (int c = 0; c < kLanes<L>; ++c) lanes[c] = &chans[c][k];
            Unpack(s[k], lanes);
        }
    }
    L Run(L x) {
        for (int k = 0; k < count; ++k) x = s[k].Run(x);
        return x;
    }
};

// Crossfading HP or LP cascade for one segment.
template <class L>
struct FadingChain {
    Chain<L, 4> now, old;
    double fade = 0;

    // An inactive filter loads nothing and stores nothing back.
    void Load(CrossfadeCascade& f, bool on) {
        Biquad* n[2] = {f.mNew[0], f.mNew[1]};
        Biquad* o[2] = {f.mOld[0], f.mOld[1]};
        fade = f.mFade;
        now.Load(n, on ? f.mNewCount : 0);
        old.Load(o, on && fade > 0 ? f.mOldCount : 0);
    }
    void Store(CrossfadeCascade& f) const {
        Biquad* n[2] = {f.mNew[0], f.mNew[1]};
        Biquad* o[2] = {f.mOld[0], f.mOld[1]};
        now.Store(n);
        old.Store(o);
        f.mFade = fade;
    }
    L Run(L x) {
        L y = now.Run(x);
        if (fade > 0) {
            const L yOld = old.Run(x);
            y = y + (yOld - y) * fade;
        }
        return y;
    }
};

// The analysis bank for one block, kLanes<B> bands to a register: both band-pass stages of
// every band (as band-passes: Biquad::ProcessBandPass) and its power follower. Disabled bands
// run on zero coefficients and are never written back.
template <class B>
struct AnalysisBank {
    static constexpr int kGroups = kBandCount / kLanes<B>;
    Section<B> stage1[kGroups], stage2[kGroups];
    B power[kGroups];

    void Load(MatchEngine& e) {
        for (int g = 0; g < kGroups; ++g) {
            const Biquad* s1[kLanes<B>];
            const Biquad* s2[kLanes<B>];
            for (int lane = 0; lane < kLanes<B>; ++lane) {
                const int i = g * kLanes<B> + lane;
                s1[lane] = e.mBandEnabled[i] ? &e.mAnalysisStage1[i] : nullptr;
                s2[lane] = e.mBandEnabled[i] ? &e.mAnalysisStage2[i] : nullptr;
                SetLane(power[g], lane, e.mBandPower[i]);
            }
            stage1[g] = Pack<B>(s1);
            stage2[g] = Pack<B>(s2);
        }
    }
    // The states go back at the end of a block; the powers after every segment, for the tick.
    void Store(MatchEngine& e) const {
        for (int g = 0; g < kGroups; ++g) {
            Biquad* s1[kLanes<B>];
            Biquad* s2[kLanes<B>];
            for (int lane = 0; lane < kLanes<B>; ++lane) {
                const int i = g * kLanes<B> + lane;
                s1[lane] = e.mBandEnabled[i] ? &e.mAnalysisStage1[i] : nullptr;
                s2[lane] = e.mBandEnabled[i] ? &e.mAnalysisStage2[i] : nullptr;
            }
            Unpack(stage1[g], s1);
            Unpack(stage2[g], s2);
        }
        StorePowers(e);
    }
    void StorePowers(MatchEngine& e) const {
        for (int g = 0; g < kGroups; ++g)
            for (int lane = 0; lane < kLanes<B>; ++lane) {
                const int i = g * kLanes<B> + lane;
                if (e.mBandEnabled[i]) e.mBandPower[i] = GetLane(power[g], lane);
            }
    }
    void Run(const double* mono, int len, double coef);
    // Bands never feed each other: they run in passes of three registers, whose z1 states and
    // powers stay in registers. Three registers of bands hold 15 states, which with the
    // temporaries is more than AVX2's 16 registers, so some must wait in memory: the z2 states
    // cost least there (each is written a multiply and a subtraction before it is read), and
    // the power coefficient. Left to itself the compiler parks z1 states instead, each then
    // paying a store-to-load round trip in its recurrence. Works on copies: `mono` might alias
    // the bank.
    void RunBands(const double* mono, int len, double coef) {
        for (int g = 0; g < kGroups; g += kPassGroups) RunPass(g, mono, len, coef);
    }

private:
    static constexpr int kPassGroups = 3;
    static_assert(kGroups % kPassGroups == 0);

    // z is taken from memory once `after` is known, so no register holds it in between (one
    // lane of `after` names the dependence: a whole 256-bit operand is refused outside AVX code).
    template <class T>
    static void ReadLate(T& z, B after) {
        asm("" : "+m"(z) : "x"(after[0]));
    }

    // One stage as Section::RunBandPass, its z1 and z2 held apart from the section.
    [[gnu::always_inline]] static B Stage(const Section<B>& s, B x, B& z1, B& z2) {
        const B u = s.b0 * x;
        const B y = u + z1;
        const B a1y = s.a1 * y;
        ReadLate(z2, a1y);
        z1 = z2 - a1y;
        z2 = -u - s.a2 * y;
        return y;
    }

    // One sample of one register of bands: both stages, then the power.
    [[gnu::always_inline]] static void Step(const Section<B>& s1, const Section<B>& s2, B m, B& z1a, B& z2a, B& z1b,
                                            B& z2b, B& p, B& c) {
        const B y2 = Stage(s2, Stage(s1, m, z1a, z2a), z1b, z2b);
        const B d = y2 * y2 - p;
        ReadLate(c, d);
        p += d * c;
    }

    void RunPass(int first, const double* mono, int len, double coef) {
        Section<B>* s1 = stage1 + first;
        Section<B>* s2 = stage2 + first;
        B z1a0 = s1[0].z1, z1a1 = s1[1].z1, z1a2 = s1[2].z1;
        B z1b0 = s2[0].z1, z1b1 = s2[1].z1, z1b2 = s2[2].z1;
        B p0 = power[first], p1 = power[first + 1], p2 = power[first + 2];
        B z2[6] = {s1[0].z2, s2[0].z2, s1[1].z2, s2[1].z2, s1[2].z2, s2[2].z2};
        B c = Broadcast<B>(coef);
        for (int t = 0; t < len; ++t) {
            const B m = Broadcast<B>(mono[t]);
            Step(s1[0], s2[0], m, z1a0, z2[0], z1b0, z2[1], p0, c);
            Step(s1[1], s2[1], m, z1a1, z2[2], z1b1, z2[3], p1, c);
            Step(s1[2], s2[2], m, z1a2, z2[4], z1b2, z2[5], p2, c);
        }
        s1[0].z1 = z1a0, s1[1].z1 = z1a1, s1[2].z1 = z1a2;
        s2[0].z1 = z1b0, s2[1].z1 = z1b1, s2[2].z1 = z1b2;
        power[first] = p0, power[first + 1] = p1, power[first + 2] = p2;
        for (int g = 0; g < kPassGroups; ++g) {
            s1[g].z2 = z2[2 * g];
            s2[g].z2 = z2[2 * g + 1];
        }
    }
};

// The bank on its own, out of the large kernel functions it is called from, so that its loop
// gets the registers to itself; built for AVX2, which the AVX-512 kernel has as well.
[[gnu::target("avx2"), gnu::noinline, gnu::flatten]] void RunBankAvx2(AnalysisBank<Quad>& bank, const double* mono,
                                                                    int len, double coef) {
    bank.RunBands(mono, len, coef);
}

template <class B>
void AnalysisBank<B>::Run(const double* mono, int len, double coef) {
    if constexpr (std::is_same_v<B, Quad>)
        RunBankAvx2(*this, mono, len, coef);
    else
        RunBands(mono, len, coef);
}

// The 10 ms gate level and the mono mix, from one sample of the signal after the pre-EQ.
template <class L, int NC>
struct Listener {
    double meanSquare, coef;

    // Returns the mono mix.
    double Hear(L x) {
        double sum = 0.0, sumSquares = 0.0;
        for (int c = 0; c < NC; ++c) {
            const double v = GetLane(x, c);
            sum += v;
            sumSquares += v * v;
        }
        meanSquare += (sumSquares / NC - meanSquare) * coef;
        return sum / NC;
    }
};

constexpr int kMaxChain = kMaxChainSections;

// What the steady steps of a stereo run read and write besides the chain, indexed by step.
struct SteadySteps {
    const double* in[2];  // sample t of the run at in[c][t]
    double* out[2];       // the output of step t at out[c][t - (count - 1)]
    double* mono;         // the mix heard at step t at mono[t - monoShift]
    double* meanSquare;   // the gate's level, carried in and out
    double gateCoef, gain;
    int monoShift;
    int changeAt;         // the takes' start (-1: none)
    int keepFrom, ahead;  // the keeps' start and the sections that run ahead of the tap
    int tapSection;       // the section whose output the gate hears
};

// Pieces of the steady stretches' assembly (RunSteady, RunSteadyLong), which address a
// section's fields by these offsets.
static_assert(sizeof(Section<Quad>) == 224 && offsetof(Section<Quad>, b1) == 32 && offsetof(Section<Quad>, b2) == 64 &&
              offsetof(Section<Quad>, a1) == 96 && offsetof(Section<Quad>, a2) == 128 &&
              offsetof(Section<Quad>, z1) == 160 && offsetof(Section<Quad>, z2) == 192);
#define ALV_FRAME_OPERANDS                                                                                   \
    [end] "i"(offsetof(Frame, end)), [takeFrom] "i"(offsetof(Frame, takeFrom)),                              \
        [keepAt] "i"(offsetof(Frame, keepAt)), [ahead] "i"(offsetof(Frame, ahead)),                          \
        [next] "i"(offsetof(Frame, next)), [kept] "i"(offsetof(Frame, kept)),                                \
        [meanSquare] "i"(offsetof(Frame, meanSquare)), [gateCoef] "i"(offsetof(Frame, gateCoef)),            \
        [zero] "i"(offsetof(Frame, zero)), [half] "i"(offsetof(Frame, half))
#define ALV_CLOBBERS                                                                                         \
    "rax", "rdx", "r10", "r11", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "xmm8", "xmm9",  \
        "xmm10", "xmm11", "xmm12", "xmm13", "xmm14", "xmm15", "cc", "memory"
// The take of step t, if any: step takeFrom + j hands register j / 2 its new coefficients (from
// next), its first section's at even j, all at odd j; ymm<tmp> is free.
#define ALV_TAKE(k, tmp) "vmovupd " k "(%%r10), %%ymm" tmp "\n\tvmovupd %%ymm" tmp ", " k "(%%r11)\n\t"
#define ALV_TAKE_HALF(k, tmp)                                                                                \
    "vmovupd " k "(%%r11), %%ymm" tmp "\n\t"                                                               \
    "vblendpd $3, " k "(%%r10), %%ymm" tmp ", %%ymm" tmp "\n\t"                                            \
    "vmovupd %%ymm" tmp ", " k "(%%r11)\n\t"
#define ALV_TAKES(lastJ, tmp)                                                                                \
    "mov %[t], %%rax\n\t"                                                                                  \
    "sub %c[takeFrom](%[f]), %%rax\n\t"                                                                    \
    "cmp $" lastJ ", %%rax\n\t"                                                                            \
    "ja 3f\n\t"                                                                                            \
    "mov %%rax, %%rdx\n\t"                                                                                 \
    "shr $1, %%rdx\n\t"                                                                                    \
    "imul $224, %%rdx, %%rdx\n\t"                                                                          \
    "mov %c[next](%[f]), %%r10\n\t"                                                                        \
    "add %%rdx, %%r10\n\t"                                                                                 \
    "lea (%[s],%%rdx), %%r11\n\t"                                                                          \
    "test $1, %%al\n\t"                                                                                    \
    "jnz 2f\n\t" ALV_TAKE_HALF("0", tmp) ALV_TAKE_HALF("32", tmp) ALV_TAKE_HALF("64", tmp)                \
        ALV_TAKE_HALF("96", tmp) ALV_TAKE_HALF("128", tmp) "jmp 3f\n"                                       \
    "2:\n\t" ALV_TAKE("0", tmp) ALV_TAKE("32", tmp) ALV_TAKE("64", tmp) ALV_TAKE("96", tmp)               \
        ALV_TAKE("128", tmp) "3:\n\t"
// The gate hears the tap, its two lanes at v0 and v1: the mix (0 + v0 + v1) / 2 goes to heard,
// and xmm14 is left with the mean of the squares (0 + v0 v0 + v1 v1) / 2, which its level follows.
#define ALV_HEAR(v0, v1)                                                                                    \
    "vmovsd " v0 ", %%xmm14\n\t"                                                                           \
    "vaddsd %c[zero](%[f]), %%xmm14, %%xmm14\n\t"                                                          \
    "vaddsd " v1 ", %%xmm14, %%xmm14\n\t"                                                                  \
    "vmulsd %c[half](%[f]), %%xmm14, %%xmm14\n\t"                                                          \
    "vmovsd %%xmm14, (%[heard])\n\t"                                                                       \
    "vmovsd " v0 ", %%xmm14\n\t"                                                                           \
    "vmulsd %%xmm14, %%xmm14, %%xmm14\n\t"                                                                 \
    "vaddsd %c[zero](%[f]), %%xmm14, %%xmm14\n\t"                                                          \
    "vmovsd " v1 ", %%xmm15\n\t"                                                                           \
    "vmulsd %%xmm15, %%xmm15, %%xmm15\n\t"                                                                 \
    "vaddsd %%xmm15, %%xmm14, %%xmm14\n\t"                                                                 \
    "vmulsd %c[half](%[f]), %%xmm14, %%xmm14\n\t"

// A serial chain of sections, P = kLanes<V> / NC consecutive sections to a register (lane
// p * NC + c is section p of the register, channel c), run skewed over a segment: in step t
// section k works on sample t - k. The sections of one step are then independent, so their
// recurrences overlap instead of each waiting for the one before, and every section still
// sees the same inputs in the same order. R > 0 fixes the number of registers at compile
// time: the steps then unroll, and with enough vector registers the chain stays in them.
//
// Worked example: stereo with four lanes (P = 2), five sections (HP, LP and three peaks), a
// segment of len = 32 samples. Registers: r0 = sections 0 and 1, r1 = 2 and 3, r2 = 4 and a
// zero section beside it. A register's input is Feed(r): r0 takes the new sample into section
// 0 and section 0's output of the step before into section 1 (Join(in, Low(y[0]))); r1 takes
// section 1's and section 2's outputs of the step before (Straddle(y[0], y[1])). Register r
// first has work at step t = r P (its first section's sample 0) and last at t = len - 1 +
// its last section, so the steps run t = 0 .. len + count - 2 = 35:
//   t = 0: only section 0 has a sample: r0 runs one half (RunOneHalf keeps section 1's
//          states); Output(0) is section 0's sample 0.
//   t = 1: r0 runs whole (sample 1 in section 0, sample 0 in section 1).
//   t = 2: r1 starts with one half (sample 0 in section 2).
//   t = 4 .. 31: every register runs whole; Output(4), the chain's output, is sample t - 4.
//   t = 32: section 0 has no sample left: r0 runs its upper half only (sample 31 in section
//          1); and so on until t = 35, when only section 4 runs, on sample 31.
// The highest register with work at step t is min(registers - 1, t / P);
// the lowest not yet done is the first r with t - (r P + P - 1) < len.
template <class V, int NC, int R = 0>
struct SkewedChain {
    using L = std::conditional_t<NC == 2, Pair, double>;
    static constexpr int P = kLanes<V> / NC;
    static constexpr int kMaxRegisters = R > 0 ? R : (kMaxChain + P - 1) / P;
    // RunSteady is written for seven registers: their z1 states and all but the last output, with
    // the gate's level and two temporaries, fill AVX2's 16. RunSteadyLong is written for twelve.
    static constexpr bool kSteady = R == 7 && P == 2 && std::is_same_v<V, Quad>;
    static constexpr bool kSteadyLong = R == 12 && P == 2 && std::is_same_v<V, Quad>;
    Section<V> s[kMaxRegisters];
    V y[kMaxRegisters] = {}; // each register's output of the step before
    int count = 0;
    int registers = R; // a last register with one section runs a zero one beside it

    int Registers() const {
        if constexpr (R > 0)
            return R;
        else
            return registers;
    }

    // Section k (0 .. n-1) of channel c is *chans[c][k]; with R > 0, n fills R registers.
    void Load(Biquad* const (*chans)[kMaxChain], int n) {
        count = n;
        registers = (n + P - 1) / P;
        for (int r = 0; r < Registers(); ++r) {
            const Biquad* lanes[kLanes<V>];
            for (int p = 0; p < P; ++p)
                for (int c = 0; c < NC; ++c) lanes[p * NC + c] = r * P + p < n ? chans[c][r * P + p] : nullptr;
            s[r] = Pack<V>(lanes);
            next[r] = s[r];
        }
    }
    void Store(Biquad* const (*chans)[kMaxChain]) const {
        for (int r = 0; r < Registers(); ++r) {
            Biquad* lanes[kLanes<V>];
            for (int p = 0; p < P; ++p)
                for (int c = 0; c < NC; ++c) lanes[p * NC + c] = r * P + p < count ? chans[c][r * P + p] : nullptr;
            Unpack(s[r], lanes);
        }
    }

    // The sections' coefficients as a tick left them, for TakeNext to hand over. The sections
    // before `changing` keep theirs through the run: Load packed them for good.
    void LoadNext(Biquad* const (*chans)[kMaxChain], int changing) {
        for (int r = changing / P; r < Registers(); ++r) {
            const Biquad* lanes[kLanes<V>];
            for (int p = 0; p < P; ++p)
                for (int c = 0; c < NC; ++c) lanes[p * NC + c] = r * P + p < count ? chans[c][r * P + p] : nullptr;
            PackCoefficients(lanes, next[r]);
        }
    }

    // Before step t, when the coefficients change at sample `from` of the run: section k takes
    // the new ones at step from + k, just before it works on sample `from`, so every sample
    // before it is filtered with the old ones and every sample from it with the new ones. With
    // two sections to a register, the register's first section changes one step before its second.
    void TakeNext(int t, int from) {
        if constexpr (R > 0) {
#pragma GCC unroll 12
            for (int r = 0; r < R; ++r) TakeNextAt(r, t - from);
        } else {
            for (int r = 0; r < registers; ++r) TakeNextAt(r, t - from);
        }
    }

    // Step t of a segment of len samples (t = 0 .. len + count - 2): takes sample t when t < len;
    // afterwards Output(k) is section k's output for sample t - k, when that is in the segment.
    void Step(int t, L in, int len) {
        const int last = count - 1;
        if (t >= last && t < len) { // every section has a sample
#pragma GCC unroll 12
            for (int r = Registers() - 1; r >= 0; --r) y[r] = s[r].Run(Feed(r, in));
            return;
        }
        // The registers started and not yet done, from the top, so that each reads its
        // neighbour's output of the step before. With two sections to a register, a register's
        // first and last steps have a sample for only one of them; the other one's states stay.
        if constexpr (R > 0) {
#pragma GCC unroll 12
            for (int r = R - 1; r >= 0; --r) {
                const int first = r * P; // this register's first section works on sample t - first
                if (t < first || t - std::min(first + P - 1, last) >= len) continue;
                if (P == 2 && t == first)
                    RunOneHalf(r, Feed(r, in), NC);
                else if (P == 2 && t - first == len)
                    RunOneHalf(r, Feed(r, in), 0);
                else
                    y[r] = s[r].Run(Feed(r, in));
            }
        } else {
            int r = std::min(registers - 1, t / P);                           // highest started
            const int low = t - len - P + 1 >= 0 ? (t - len - P + 1) / P + 1 : 0; // lowest not done
            if (P == 2 && t == r * P) {
                RunOneHalf(r, Feed(r, in), NC);
                --r;
            }
            const bool lowEnds = P == 2 && low <= r && t - low * P == len;
            for (; r >= low + lowEnds; --r) y[r] = s[r].Run(Feed(r, in));
            if (lowEnds) RunOneHalf(low, Feed(low, in), 0);
        }
    }

    L Output(int k) const {
        V out{};
        if constexpr (R > 0) { // picked by fixed indices, so that y can stay in registers
#pragma GCC unroll 12
            for (int r = 0; r < R; ++r)
                if (r == k / P) out = y[r];
        } else {
            out = y[k / P];
        }
        if constexpr (P == 1)
            return out;
        else
            return k % P == 0 ? Low(out) : High(out);
    }

    // Before step t, for a tick after sample `from - 1`: the states of sections 0 .. ahead - 1
    // just before they work on sample `from`, as they run ahead of the tap. RestoreKept puts them
    // back when the chain must end at that tick.
    void KeepStatesBefore(int t, int from, int ahead) {
        for (int r = 0; r * P < ahead && r < Registers(); ++r) {
            const int first = r * P, sample = t - from;
            for (int p = 0; p < P; ++p)
                if (sample == first + p && first + p < ahead)
                    for (int c = 0; c < NC; ++c) {
                        SetLane(kept[r].z1, p * NC + c, GetLane(s[r].z1, p * NC + c));
                        SetLane(kept[r].z2, p * NC + c, GetLane(s[r].z2, p * NC + c));
                    }
        }
    }
    // What the stretches' assembly reads through one pointer, at the offsets ALV_FRAME_OPERANDS
    // names: the end step, the takes' start (far off when none), the keeps' start (-1 when no
    // section runs ahead) and their count, and the gate's level and constants.
    struct Frame {
        int64_t end, takeFrom, keepAt, ahead;
        Section<V>* next;
        Section<V>* kept;
        double meanSquare, gateCoef, zero, half;
    };
    Frame FrameFor(const SteadySteps& io, int t1) {
        return {t1, io.changeAt >= 0 ? io.changeAt : int64_t{1} << 40, io.ahead > 0 ? io.keepFrom : -1,
                io.ahead, next, kept, *io.meanSquare, io.gateCoef, 0.0, 0.5};
    }

    // Steps t0 .. t1 - 1 of a run (at most kTickSamples), each with a sample for every section and
    // none with a tick: what Step, the takes, the keeps, the gate and the output do there, in
    // their order. For the chain of seven registers whose tap is in the first one. The steps are
    // written out in assembly, so that what recurs from one step to the next stays in AVX2's 16
    // registers: seven z1 states, six outputs, the gate's level, two temporaries. Left to
    // itself the compiler parks z1 states on the stack, each then paying a store-to-load round
    // trip in its recurrence. What has slack waits in memory: the z2 states (each is written a
    // multiply and a subtraction before it is read) and the last register's output. Every
    // operation is Section::Run's and Listener::Hear's, in their order.
    [[gnu::target("avx2"), gnu::noinline]] void RunSteady(const SteadySteps& io, int t0, int t1) {
        static_assert(kSteady);
        Frame frame = FrameFor(io, t1);
        // Per step: the first register's output (the tap) and the last register's.
        alignas(32) V outputs[kTickSamples][2];
        int64_t t = t0;
        V* written = outputs[0];
        double* heard = io.mono + (t0 - io.monoShift);
        const int64_t tapLane = io.tapSection * 16; // bytes into the first register

// One register r of the step, its input in ymm15; z1 in ymm<z>, output in ymm<o>.
#define ALV_RUN(r, z, o)                                                                                    \
    "vmulpd " r "*224(%[s]), %%ymm15, %%ymm" o "\n\t"             /* y = b0 x */                           \
    "vaddpd %%ymm" z ", %%ymm" o ", %%ymm" o "\n\t"               /*   + z1 */                             \
    "vmulpd " r "*224+32(%[s]), %%ymm15, %%ymm" z "\n\t"          /* z1 = b1 x */                          \
    "vmulpd " r "*224+96(%[s]), %%ymm" o ", %%ymm14\n\t"          /*   - a1 y */                           \
    "vsubpd %%ymm14, %%ymm" z ", %%ymm" z "\n\t"                                                          \
    "vaddpd " r "*224+192(%[s]), %%ymm" z ", %%ymm" z "\n\t"      /*   + z2 */                             \
    "vmulpd " r "*224+64(%[s]), %%ymm15, %%ymm14\n\t"             /* z2 = b2 x */                          \
    "vmulpd " r "*224+128(%[s]), %%ymm" o ", %%ymm15\n\t"         /*   - a2 y */                           \
    "vsubpd %%ymm15, %%ymm14, %%ymm14\n\t"                                                                \
    "vmovupd %%ymm14, " r "*224+192(%[s])\n\t"
// Register r > 0: its input straddles the outputs of registers r - 1 and r of the step before.
#define ALV_STEP(r, z, o, before) "vperm2f128 $0x21, %%ymm" o ", %%ymm" before ", %%ymm15\n\t" ALV_RUN(r, z, o)
// The gate hears the step before's tap, whose inputs are long ready by then, and the chain's
// work need not wait behind its chain of scalar operations.
#define ALV_GATE                                                                                             \
    ALV_HEAR("-64(%[written],%[tapLane])", "-56(%[written],%[tapLane])")                                     \
    "vsubsd %%xmm13, %%xmm14, %%xmm14\n\t"                                                                   \
    "vmulsd %c[gateCoef](%[f]), %%xmm14, %%xmm14\n\t"                                                        \
    "vaddsd %%xmm14, %%xmm13, %%xmm13\n\t"                                                                   \
    "add $8, %[heard]\n\t"

        asm volatile(
            // z1 states in ymm0-6, the outputs of registers 0-5 of the step before in ymm7-12,
            // the gate's level in xmm13.
            "vmovupd 160(%[s]), %%ymm0\n\tvmovupd 384(%[s]), %%ymm1\n\tvmovupd 608(%[s]), %%ymm2\n\t"
            "vmovupd 832(%[s]), %%ymm3\n\tvmovupd 1056(%[s]), %%ymm4\n\tvmovupd 1280(%[s]), %%ymm5\n\t"
            "vmovupd 1504(%[s]), %%ymm6\n\t"
            "vmovupd (%[y]), %%ymm7\n\tvmovupd 32(%[y]), %%ymm8\n\tvmovupd 64(%[y]), %%ymm9\n\t"
            "vmovupd 96(%[y]), %%ymm10\n\tvmovupd 128(%[y]), %%ymm11\n\tvmovupd 160(%[y]), %%ymm12\n\t"
            "vmovsd %c[meanSquare](%[f]), %%xmm13\n"
            "jmp 6f\n"
            "1:\n\t"
            ALV_GATE
            "6:\n\t"
            ALV_TAKES("13", "14")
            // The keep: the first section's states just before it works on sample keepAt.
            "cmp %c[keepAt](%[f]), %[t]\n\t"
            "jne 4f\n\t"
            "mov %c[kept](%[f]), %%r10\n\t"
            "vmovupd %%xmm0, 160(%%r10)\n\t"
            "vmovupd 192(%[s]), %%xmm14\n\t"
            "vmovupd %%xmm14, 192(%%r10)\n"
            "4:\n\t"
            // The registers from the last, so that each reads its neighbour's output of the
            // step before. The last one's output goes through memory, with the same operations.
            "vperm2f128 $0x21, 192(%[y]), %%ymm12, %%ymm15\n\t"
            "vmulpd 6*224(%[s]), %%ymm15, %%ymm14\n\t"
            "vaddpd %%ymm6, %%ymm14, %%ymm14\n\t"
            "vmovupd %%ymm14, 192(%[y])\n\t"
            "vmovapd %%ymm14, 32(%[written])\n\t"
            "vmulpd 6*224+32(%[s]), %%ymm15, %%ymm6\n\t"
            "vmulpd 6*224+96(%[s]), %%ymm14, %%ymm14\n\t"
            "vsubpd %%ymm14, %%ymm6, %%ymm6\n\t"
            "vaddpd 6*224+192(%[s]), %%ymm6, %%ymm6\n\t"
            "vmulpd 6*224+64(%[s]), %%ymm15, %%ymm15\n\t"
            "vmovupd 192(%[y]), %%ymm14\n\t"
            "vmulpd 6*224+128(%[s]), %%ymm14, %%ymm14\n\t"
            "vsubpd %%ymm14, %%ymm15, %%ymm15\n\t"
            "vmovupd %%ymm15, 6*224+192(%[s])\n\t"
            ALV_STEP("5", "5", "12", "11") ALV_STEP("4", "4", "11", "10") ALV_STEP("3", "3", "10", "9")
            ALV_STEP("2", "2", "9", "8") ALV_STEP("1", "1", "8", "7")
            // Register 0: the new sample beside section 0's output of the step before.
            "vmovsd (%[in0],%[t],8), %%xmm14\n\t"
            "vmovhpd (%[in1],%[t],8), %%xmm14, %%xmm14\n\t"
            "vinsertf128 $1, %%xmm7, %%ymm14, %%ymm15\n\t"
            ALV_RUN("0", "0", "7")
            "vmovapd %%ymm7, (%[written])\n\t"
            "add $64, %[written]\n\t"
            "inc %[t]\n\t"
            "cmp %c[end](%[f]), %[t]\n\t"
            "jl 1b\n\t"
            ALV_GATE
            "vmovupd %%ymm0, 160(%[s])\n\tvmovupd %%ymm1, 384(%[s])\n\tvmovupd %%ymm2, 608(%[s])\n\t"
            "vmovupd %%ymm3, 832(%[s])\n\tvmovupd %%ymm4, 1056(%[s])\n\tvmovupd %%ymm5, 1280(%[s])\n\t"
            "vmovupd %%ymm6, 1504(%[s])\n\t"
            "vmovupd %%ymm7, (%[y])\n\tvmovupd %%ymm8, 32(%[y])\n\tvmovupd %%ymm9, 64(%[y])\n\t"
            "vmovupd %%ymm10, 96(%[y])\n\tvmovupd %%ymm11, 128(%[y])\n\tvmovupd %%ymm12, 160(%[y])\n\t"
            "vmovsd %%xmm13, %c[meanSquare](%[f])"
            : [t] "+r"(t), [written] "+r"(written), [heard] "+r"(heard)
            : [s] "r"(s), [y] "r"(y), [in0] "r"(io.in[0]), [in1] "r"(io.in[1]), [f] "r"(&frame),
              [tapLane] "r"(tapLane), ALV_FRAME_OPERANDS
            : ALV_CLOBBERS);
#undef ALV_RUN
#undef ALV_STEP
#undef ALV_GATE
        *io.meanSquare = frame.meanSquare;
        WriteOutputs(io, t0, t1, &outputs[0][1], 2);
    }

    // The same stretch for the longest chain, twelve registers: their z1 states fill ymm0-11 and
    // every output waits in memory, in y. Each register's input straddles two of them; the
    // higher one is still in a register from the step of the register above. Four temporaries
    // rotate: the register above's lower neighbour becomes this one's own output, loaded once.
    // The sections ahead of the tap keep their states at steps keepFrom .. keepFrom + ahead - 1,
    // one section per step: at those steps the z1 states of the registers that keep go to memory
    // first, and the keep copies its lanes from there.
    [[gnu::target("avx2"), gnu::noinline]] void RunSteadyLong(const SteadySteps& io, int t0, int t1) {
        static_assert(kSteadyLong);
        Frame frame = FrameFor(io, t1);
        alignas(32) V outputs[kTickSamples]; // the last register's output, per step
        int64_t t = t0;
        V* written = outputs;
        double* heard = io.mono + (t0 - io.monoShift);
        const double* tapAt = reinterpret_cast<const double*>(&y[io.tapSection / 2]) + io.tapSection % 2 * 2;

// Register r: its input in ymm<x>, built from y[r - 1] (loaded into ymm<b>) and y[r] (in
// ymm<a>, which then takes the new output); z1 in ymm<r>, ymm<tmp> a temporary.
#define ALV_RUN(r, a, x, tmp)                                                                             \
    "vmulpd " #r "*224(%[s]), %%ymm" x ", %%ymm" a "\n\t"          /* y = b0 x */                          \
    "vaddpd %%ymm" #r ", %%ymm" a ", %%ymm" a "\n\t"               /*   + z1 */                            \
    "vmovupd %%ymm" a ", " #r "*32(%[y])\n\t"                                                             \
    "vmulpd " #r "*224+32(%[s]), %%ymm" x ", %%ymm" #r "\n\t"      /* z1 = b1 x */                         \
    "vmulpd " #r "*224+96(%[s]), %%ymm" a ", %%ymm" tmp "\n\t"     /*   - a1 y */                          \
    "vsubpd %%ymm" tmp ", %%ymm" #r ", %%ymm" #r "\n\t"                                                   \
    "vaddpd " #r "*224+192(%[s]), %%ymm" #r ", %%ymm" #r "\n\t"    /*   + z2 */                            \
    "vmulpd " #r "*224+64(%[s]), %%ymm" x ", %%ymm" tmp "\n\t"     /* z2 = b2 x */                         \
    "vmulpd " #r "*224+128(%[s]), %%ymm" a ", %%ymm" x "\n\t"      /*   - a2 y */                          \
    "vsubpd %%ymm" x ", %%ymm" tmp ", %%ymm" tmp "\n\t"                                                   \
    "vmovupd %%ymm" tmp ", " #r "*224+192(%[s])\n\t"
#define ALV_STEP(r, below, a, b, x, tmp)                                                                  \
    "vmovupd " #below "*32(%[y]), %%ymm" b "\n\t"                                                         \
    "vperm2f128 $0x21, %%ymm" a ", %%ymm" b ", %%ymm" x "\n\t" ALV_RUN(r, a, x, tmp)
#define ALV_Z1(r) "vmovupd %%ymm" #r ", " #r "*224+160(%[s])\n\t"

        asm volatile(
            "vmovupd 160(%[s]), %%ymm0\n\tvmovupd 384(%[s]), %%ymm1\n\tvmovupd 608(%[s]), %%ymm2\n\t"
            "vmovupd 832(%[s]), %%ymm3\n\tvmovupd 1056(%[s]), %%ymm4\n\tvmovupd 1280(%[s]), %%ymm5\n\t"
            "vmovupd 1504(%[s]), %%ymm6\n\tvmovupd 1728(%[s]), %%ymm7\n\tvmovupd 1952(%[s]), %%ymm8\n\t"
            "vmovupd 2176(%[s]), %%ymm9\n\tvmovupd 2400(%[s]), %%ymm10\n\tvmovupd 2624(%[s]), %%ymm11\n"
            "1:\n\t"
            ALV_TAKES("23", "12")
            // The keep: section k = t - keepAt, just before it works on sample keepAt.
            "mov %[t], %%rax\n\t"
            "sub %c[keepAt](%[f]), %%rax\n\t"
            "cmp %c[ahead](%[f]), %%rax\n\t"
            "jae 4f\n\t"
            ALV_Z1(0) ALV_Z1(1) ALV_Z1(2) ALV_Z1(3) ALV_Z1(4) ALV_Z1(5)
            "cmpq $12, %c[ahead](%[f])\n\t" // the higher registers only when sections there keep
            "jbe 5f\n\t"
            ALV_Z1(6) ALV_Z1(7) ALV_Z1(8) ALV_Z1(9) ALV_Z1(10) ALV_Z1(11)
            "5:\n\t"
            "mov %%rax, %%rdx\n\t"
            "shr $1, %%rdx\n\t"
            "imul $224, %%rdx, %%rdx\n\t"
            "and $1, %%eax\n\t"
            "shl $4, %%eax\n\t"
            "add %%rax, %%rdx\n\t"
            "mov %c[kept](%[f]), %%r10\n\t"
            "vmovupd 160(%[s],%%rdx), %%xmm12\n\t"
            "vmovupd %%xmm12, 160(%%r10,%%rdx)\n\t"
            "vmovupd 192(%[s],%%rdx), %%xmm12\n\t"
            "vmovupd %%xmm12, 192(%%r10,%%rdx)\n"
            "4:\n\t"
            // The registers from the last, so that each reads its neighbours' outputs of the
            // step before.
            "vmovupd 11*32(%[y]), %%ymm12\n\t"
            ALV_STEP(11, 10, "12", "13", "14", "15") ALV_STEP(10, 9, "13", "14", "15", "12")
            ALV_STEP(9, 8, "14", "15", "12", "13") ALV_STEP(8, 7, "15", "12", "13", "14")
            ALV_STEP(7, 6, "12", "13", "14", "15") ALV_STEP(6, 5, "13", "14", "15", "12")
            ALV_STEP(5, 4, "14", "15", "12", "13") ALV_STEP(4, 3, "15", "12", "13", "14")
            ALV_STEP(3, 2, "12", "13", "14", "15") ALV_STEP(2, 1, "13", "14", "15", "12")
            ALV_STEP(1, 0, "14", "15", "12", "13")
            // Register 0: the new sample beside section 0's output of the step before.
            "vmovsd (%[in0],%[t],8), %%xmm13\n\t"
            "vmovhpd (%[in1],%[t],8), %%xmm13, %%xmm13\n\t"
            "vinsertf128 $1, %%xmm15, %%ymm13, %%ymm13\n\t"
            ALV_RUN(0, "15", "13", "14")
            "vmovupd 11*32(%[y]), %%ymm12\n\t"
            "vmovapd %%ymm12, (%[written])\n\t"
            ALV_HEAR("(%[tap])", "8(%[tap])")
            "vmovsd %c[meanSquare](%[f]), %%xmm13\n\t"
            "vsubsd %%xmm13, %%xmm14, %%xmm14\n\t"
            "vmulsd %c[gateCoef](%[f]), %%xmm14, %%xmm14\n\t"
            "vaddsd %%xmm14, %%xmm13, %%xmm13\n\t"
            "vmovsd %%xmm13, %c[meanSquare](%[f])\n\t"
            "add $8, %[heard]\n\t"
            "add $32, %[written]\n\t"
            "inc %[t]\n\t"
            "cmp %c[end](%[f]), %[t]\n\t"
            "jl 1b\n\t"
            ALV_Z1(0) ALV_Z1(1) ALV_Z1(2) ALV_Z1(3) ALV_Z1(4) ALV_Z1(5)
            ALV_Z1(6) ALV_Z1(7) ALV_Z1(8) ALV_Z1(9) ALV_Z1(10) ALV_Z1(11)
            : [t] "+r"(t), [written] "+r"(written), [heard] "+r"(heard)
            : [s] "r"(s), [y] "r"(y), [in0] "r"(io.in[0]), [in1] "r"(io.in[1]), [f] "r"(&frame),
              [tap] "r"(tapAt), ALV_FRAME_OPERANDS
            : ALV_CLOBBERS);
#undef ALV_RUN
#undef ALV_STEP
#undef ALV_Z1
        *io.meanSquare = frame.meanSquare;
        WriteOutputs(io, t0, t1, outputs, 1);
    }

    // The chain's output of steps t0 .. t1 - 1, from the last register's output of step t0 + k
    // at last[k * stride].
    void WriteOutputs(const SteadySteps& io, int t0, int t1, const V* last, int stride) const {
        const int outLane = (count - 1) % 2 == 1 ? 2 : 0; // the last section's lanes
        for (int k = 0; k < t1 - t0; ++k) {
            const V& v = last[k * stride];
            Pair o = {v[outLane], v[outLane + 1]};
            if (io.gain != 1.0) o = o * io.gain;
            io.out[0][t0 + k - (count - 1)] = o[0];
            io.out[1][t0 + k - (count - 1)] = o[1];
        }
    }

    void RestoreKept(int ahead) {
        for (int r = 0; r * P < ahead && r < Registers(); ++r)
            for (int p = 0; p < P && r * P + p < ahead; ++p)
                for (int c = 0; c < NC; ++c) {
                    SetLane(s[r].z1, p * NC + c, GetLane(kept[r].z1, p * NC + c));
                    SetLane(s[r].z2, p * NC + c, GetLane(kept[r].z2, p * NC + c));
                }
    }

private:
    Section<V> next[kMaxRegisters];
    Section<V> kept[kMaxRegisters];

    void TakeNextAt(int r, int sample) {
        const int first = r * P;
        if (sample == first + P - 1) {
            Take(s[r], next[r], 0, kLanes<V>);
        } else if (P == 2 && sample == first) {
            Take(s[r], next[r], 0, NC);
        }
    }
    static void Take(Section<V>& to, const Section<V>& from, int firstLane, int endLane) {
        if constexpr (kLanes<V> == 1) {
            (void)firstLane;
            (void)endLane;
            to.b0 = from.b0, to.b1 = from.b1, to.b2 = from.b2, to.a1 = from.a1, to.a2 = from.a2;
        } else {
            // Whole registers, blended: the next step reads each back in one load, which a
            // store of one lane at a time would hold up until the stores are done.
            using Mask = std::conditional_t<kLanes<V> == 2, PairMask, QuadMask>;
            Mask taken;
            for (int i = 0; i < kLanes<V>; ++i) taken[i] = i >= firstLane && i < endLane ? -1 : 0;
            to.b0 = taken ? from.b0 : to.b0;
            to.b1 = taken ? from.b1 : to.b1;
            to.b2 = taken ? from.b2 : to.b2;
            to.a1 = taken ? from.a1 : to.a1;
            to.a2 = taken ? from.a2 : to.a2;
        }
    }

    // Register r's input: the sample for the first section, else the output of the section
    // before it at the previous step.
    V Feed(int r, L in) const {
        if constexpr (P == 1)
            return r == 0 ? in : y[r - 1];
        else
            return r == 0 ? Join(in, Low(y[0])) : Straddle(y[r - 1], y[r]);
    }
    // Runs register r with the NC lanes from idleLane on keeping their states.
    void RunOneHalf(int r, V x, int idleLane) {
        const V z1 = s[r].z1, z2 = s[r].z2;
        y[r] = s[r].Run(x);
        for (int i = idleLane; i < idleLane + NC; ++i) {
            SetLane(s[r].z1, i, GetLane(z1, i));
            SetLane(s[r].z2, i, GetLane(z2, i));
        }
    }
};
#undef ALV_TAKE
#undef ALV_TAKE_HALF
#undef ALV_TAKES
#undef ALV_HEAR
#undef ALV_FRAME_OPERANDS
#undef ALV_CLOBBERS

} // namespace

template <typename T, int NC, bool Wide>
void MatchEngine::ProcessSegments(T** in, T** out, int nFrames) {
    // Bands four to a register with AVX2, two without. The bank stays packed for the whole
    // block: its coefficients never change inside it, and only its powers are read between
    // segments (by the tick).
    AnalysisBank<std::conditional_t<Wide, Quad, Pair>> bank;
    bank.Load(*this);
    for (int n = 0; n < nFrames;) {
        if (TicksKeepTheFilters()) {
            // The usual case: the chain runs on through the ticks.
            n = RunThroughTicks<T, NC, Wide>(bank, in, out, n, nFrames);
            continue;
        }
        // Segments end at the ticks, so ticks fall every 32 samples across blocks.
        const int len = std::min(nFrames - n, kTickSamples - mSampleCounter);
        RunSegment<T, NC, Wide>(bank, in, out, n, len);
        bank.StorePowers(*this);
        n += len;
        mSampleCounter += len;
        if (mSampleCounter == kTickSamples) {
            mSampleCounter = 0;
            Tick();
        }
    }
    bank.Store(*this);
}

bool MatchEngine::TicksKeepTheFilters() const {
    // Within a block a tick can change the HP/LP and pre-EQ coefficients only while they glide
    // (or a shelf switch is pending), and the path's shape only through a fade; otherwise it
    // changes the peaking sections alone.
    const bool fading = (mSettings.hpOn && mHighPass.mFade > 0) || (mSettings.lpOn && mLowPass.mFade > 0);
    if (fading || mHpHz != mHpTargetHz || mLpHz != mLpTargetHz || mPreEqShelfChanged) return false;
    for (int k = 0; k < 4; ++k) {
        const PreEqValues &c = mPreEqCurrent[k], &t = mPreEqTarget[k];
        if (!(c.freqHz == t.freqHz && c.gainDb == t.gainDb && c.q == t.q)) return false;
    }
    return true;
}

int MatchEngine::ChainSections(Biquad* (&sections)[2][kMaxChainSections], bool withFilters, int& tap) {
    int count = 0;
    auto add = [&](Biquad* ch0, Biquad* ch1) {
        sections[0][count] = ch0;
        sections[1][count++] = ch1;
    };
    if (withFilters) {
        if (mSettings.hpOn)
            for (int k = 0; k < mHighPass.mNewCount; ++k) add(&mHighPass.mNew[0][k], &mHighPass.mNew[1][k]);
        if (mSettings.lpOn)
            for (int k = 0; k < mLowPass.mNewCount; ++k) add(&mLowPass.mNew[0][k], &mLowPass.mNew[1][k]);
        if (mPreEqActive)
            for (int k = 0; k < 4; ++k) add(&mPreEqSections[0][k], &mPreEqSections[1][k]);
    }
    tap = count;
    if (mEqActive)
        for (int i = 0; i < kBandCount; ++i)
            if (mBandEnabled[i]) add(&mEqSections[0][i], &mEqSections[1][i]);
    return count;
}

template <typename T, int NC, bool Wide, class Bank>
int MatchEngine::RunThroughTicks(Bank& bank, T** in, T** out, int offset, int nFrames) {
    using L = std::conditional_t<NC == 2, Pair, double>;
    using ChainRegister = std::conditional_t<NC == 2 && Wide, Quad, Pair>;

    Biquad* sections[2][kMaxChain];
    int tap = 0;
    const int count = ChainSections(sections, true, tap);
    if (count == 0) { // nothing filters: a segment passes the samples through
        const int len = std::min(nFrames - offset, kTickSamples - mSampleCounter);
        RunSegment<T, NC, Wide>(bank, in, out, offset, len);
        bank.StorePowers(*this);
        mSampleCounter += len;
        if (mSampleCounter == kTickSamples) {
            mSampleCounter = 0;
            Tick();
        }
        return offset + len;
    }
    const int lag = count - 1;
    const bool eqWasActive = mEqActive;

    // Samples are counted from `offset`. The run ends at the block's end, or at a tick that
    // switches the peaking sections on or off (the next run then has the other chain).
    int end = nFrames - offset;
    int tickAt = kTickSamples - mSampleCounter; // first sample after the next tick
    int segmentStart = 0;                       // first sample since the last tick
    int changeAt = -1;                          // sample from which new peak coefficients hold
    const int ahead = std::max(tap - 1, 0);     // sections that work past the tick before it runs
    bool ticked = false, rewind = false;
    double gain = mOutputGain;
    const double gainTarget = mOutputGainTarget, gainCoef = mOutputGainCoef;
    double mono[kTickSamples];

    auto run = [&](auto& chain) {
        using Chain = std::decay_t<decltype(chain)>;
        chain.Load(sections, count);
        Listener<L, NC> gate{mGateMeanSquare, mGateCoef};
        // The tick, once its last sample has reached the tap: the sections after the tap
        // have not yet worked on the next sample, those before it keep their coefficients.
        auto tick = [&] {
            bank.Run(mono, tickAt - segmentStart, mBandPowerCoef);
            bank.StorePowers(*this);
            mGateMeanSquare = gate.meanSquare;
            mSampleCounter = 0;
            Tick();
            ticked = true;
            if (mEqActive != eqWasActive) {
                end = tickAt; // drain what is in flight with the old chain
                rewind = true;
            } else {
                chain.LoadNext(sections, tap); // only the peaking sections change at a tick
                changeAt = tickAt;
            }
            segmentStart = tickAt;
            tickAt += kTickSamples;
        };
        L x{};
        for (int t = 0; t < end + lag;) {
            // Between a run's first and last steps, with the output gain settled, the steps up to
            // the next tick run as one stretch.
            if constexpr (std::is_same_v<T, double>) {
                if constexpr (Chain::kSteady || Chain::kSteadyLong) {
                    if ((Chain::kSteadyLong ? tap >= 1 : tap == 1 || tap == 2) && t >= lag && t < end &&
                        gain == gainTarget) {
                        const int tickStep = tickAt + tap - 2; // the step that hears sample tickAt - 1
                        const bool ticks = tickAt <= end;
                        const int stop = std::min(ticks ? std::min(end, tickStep + 1) : end, t + kTickSamples);
                        const SteadySteps io{{in[0] + offset, in[1] + offset}, {out[0] + offset, out[1] + offset},
                                             mono, &gate.meanSquare, mGateCoef, gain, segmentStart + tap - 1,
                                             changeAt, tickAt, ahead, tap - 1};
                        if constexpr (Chain::kSteady)
                            chain.RunSteady(io, t, stop);
                        else
                            chain.RunSteadyLong(io, t, stop);
                        t = stop;
                        // The steps after it hold the last sample, as the step-by-step loop leaves them.
                        for (int c = 0; c < NC; ++c) SetLane(x, c, in[c][offset + t - 1]);
                        if (ticks && t == tickStep + 1) tick();
                        continue;
                    }
                }
            }
            if (t < end)
                for (int c = 0; c < NC; ++c) SetLane(x, c, static_cast<double>(in[c][offset + t]));
            if (changeAt >= 0 && t >= changeAt && t <= changeAt + count) chain.TakeNext(t, changeAt);
            // The sections before the tap run ahead of the tick by up to tap - 1 samples.
            if (t >= tickAt && t < tickAt + ahead) chain.KeepStatesBefore(t, tickAt, ahead);
            chain.Step(t, x, end);
            // The mix for the gate and the analysis: the sample at the tap.
            const int heard = tap == 0 ? t : t - (tap - 1);
            if (heard >= 0 && heard < end) mono[heard - segmentStart] = gate.Hear(tap == 0 ? x : chain.Output(tap - 1));
            const int done = t - lag;
            if (done >= 0 && done < end) {
                if (gain != gainTarget) {
                    gain += (gainTarget - gain) * gainCoef;
                    if (std::abs(gain - gainTarget) < 1e-6) gain = gainTarget;
                }
                L y = chain.Output(lag);
                if (gain != 1.0) y = y * gain;
                for (int c = 0; c < NC; ++c) out[c][offset + done] = static_cast<T>(GetLane(y, c));
            }
            if (heard == tickAt - 1 && tickAt <= end) tick();
            ++t;
        }
        // Sections that worked on samples past the new end take them back.
        if (rewind) chain.RestoreKept(ahead);
        chain.Store(sections);
        mGateMeanSquare = gate.meanSquare;
    };
    // Fixed lengths for the plug-in's usual path and for the longest one (HP and LP at 48 dB/oct,
    // every pre-EQ band and the peaking sections): their steps unroll.
    constexpr int kUsualRegisters = (1 + 1 + kBandCount + 1) / 2;
    constexpr int kLongestRegisters = (kMaxChain + 1) / 2;
    const int registers = (count + 1) / 2;
    if (std::is_same_v<T, double> && Wide && NC == 2 && registers == kUsualRegisters) {
        SkewedChain<ChainRegister, NC, kUsualRegisters> chain;
        run(chain);
    } else if (std::is_same_v<T, double> && Wide && NC == 2 && registers == kLongestRegisters) {
        SkewedChain<ChainRegister, NC, kLongestRegisters> chain;
        run(chain);
    } else {
        SkewedChain<ChainRegister, NC> chain;
        run(chain);
    }

    if (end > segmentStart) {
        bank.Run(mono, end - segmentStart, mBandPowerCoef);
        bank.StorePowers(*this);
    }
    mSampleCounter = (ticked ? 0 : mSampleCounter) + (end - segmentStart);
    // The tick that switched the peaking sections off cleared their states; the drain ran
    // them on to the end of the old chain's samples, so they are cleared again.
    if (eqWasActive && !mEqActive)
        for (auto& channel : mEqSections)
            for (Biquad& section : channel) section.ClearState();
    // Both fades move once per sample, whether or not their filters run.
    for (CrossfadeCascade* f : {&mHighPass, &mLowPass})
        for (int t = 0; t < end && f->mFade > 0; ++t) f->mFade = std::max(0.0, f->mFade - f->mFadeStep);
    mOutputGain = gain;
    return offset + end;
}

// The same block built for AVX2 and for AVX-512 (F and VL), with everything it calls in this
// file built into it. Both compute on four doubles to a 256-bit register (Quad): AVX-512VL
// gives 32 such registers (ymm0-31) instead of AVX2's 16, which is what lets the usual path's
// fixed chain and the analysis bank stay in registers; the compiler also uses 512-bit
// registers (zmm) for a few wide loads, stores and index loops around them. Neither may
// contract a multiply and an add: the whole program is built with -ffp-contract=off.
template <typename T, int NC>
[[gnu::target("avx2"), gnu::flatten]] void MatchEngine::ProcessAvx2(T** in, T** out, int nFrames) {
    ProcessSegments<T, NC, true>(in, out, nFrames);
}

template <typename T, int NC>
[[gnu::target("avx2,avx512f,avx512vl"), gnu::flatten]] void MatchEngine::ProcessAvx512(T** in, T** out, int nFrames) {
    ProcessSegments<T, NC, true>(in, out, nFrames);
}

template <typename T, int NC, bool Wide, class Bank>
void MatchEngine::RunSegment(Bank& bank, T** in, T** out, int offset, int len) {
    using L = std::conditional_t<NC == 2, Pair, double>;
    // Chain sections one per register for stereo without AVX2, otherwise two (of both
    // channels) per register.
    using ChainRegister = std::conditional_t<NC == 2 && Wide, Quad, Pair>;

    // Flags change only at ticks and between blocks, so they hold for the whole segment.
    const bool hpOn = mSettings.hpOn, lpOn = mSettings.lpOn;
    const bool preEqActive = mPreEqActive;
    const double fadeStepHp = mHighPass.mFadeStep, fadeStepLp = mLowPass.mFadeStep;
    // While a running filter crossfades, the filters run sample by sample ahead of the chain;
    // otherwise every section is one serial chain and the gate listens at the pre-EQ's output.
    const bool crossfading = (hpOn && mHighPass.mFade > 0) || (lpOn && mLowPass.mFade > 0);

    Biquad* sections[2][kMaxChain];
    int tap = 0; // sections before the peaking ones
    const int count = ChainSections(sections, !crossfading, tap);

    FadingChain<L> hp, lp;
    Biquad* preEqChans[2] = {mPreEqSections[0], mPreEqSections[1]};
    Chain<L, 4> preEq;
    hp.Load(mHighPass, crossfading && hpOn);
    lp.Load(mLowPass, crossfading && lpOn);
    preEq.Load(preEqChans, crossfading && preEqActive ? 4 : 0);

    double gain = mOutputGain;
    const double gainTarget = mOutputGainTarget, gainCoef = mOutputGainCoef;

    // Three passes over the segment (filters, gate and chain; analysis; gain): each keeps only
    // independent work in flight, and the order of operations within every section is unchanged.
    L filtered[kTickSamples];
    double mono[kTickSamples];
    auto filterAndChain = [&](auto& chain) {
        chain.Load(sections, count);
        Listener<L, NC> gate{mGateMeanSquare, mGateCoef};
        const int lag = count > 0 ? count - 1 : 0;
        L x{};
        for (int t = 0; t < len + lag; ++t) {
            if (t < len) {
                const int n = offset + t;
                for (int c = 0; c < NC; ++c) SetLane(x, c, static_cast<double>(in[c][n]));
                if (crossfading) {
                    if (hpOn) x = hp.Run(x);
                    if (lpOn) x = lp.Run(x);
                    if (preEqActive) x = preEq.Run(x);
                }
                // Both fades move once per sample, whether or not their filters run.
                if (hp.fade > 0) hp.fade = std::max(0.0, hp.fade - fadeStepHp);
                if (lp.fade > 0) lp.fade = std::max(0.0, lp.fade - fadeStepLp);
                if (tap == 0) mono[t] = gate.Hear(x);
            }
            if (count == 0) {
                filtered[t] = x;
                continue;
            }
            chain.Step(t, x, len);
            if (tap > 0 && t - (tap - 1) >= 0 && t - (tap - 1) < len) mono[t - (tap - 1)] = gate.Hear(chain.Output(tap - 1));
            if (t >= lag) filtered[t - lag] = chain.Output(lag);
        }
        chain.Store(sections);
        mGateMeanSquare = gate.meanSquare;
    };
    // The plug-in's usual path (HP and LP at 12 dB/oct, all twelve peaking sections) gets a
    // chain of fixed length; the 32 registers of AVX-512 then hold all of it.
    constexpr int kUsualRegisters = (1 + 1 + kBandCount + 1) / 2;
    if (std::is_same_v<T, double> && Wide && NC == 2 && (count + 1) / 2 == kUsualRegisters) {
        SkewedChain<ChainRegister, NC, kUsualRegisters> chain;
        filterAndChain(chain);
    } else {
        SkewedChain<ChainRegister, NC> chain;
        filterAndChain(chain);
    }
    bank.Run(mono, len, mBandPowerCoef);

    for (int t = 0; t < len; ++t) {
        const int n = offset + t;
        if (gain != gainTarget) {
            gain += (gainTarget - gain) * gainCoef;
            if (std::abs(gain - gainTarget) < 1e-6) gain = gainTarget;
        }
        L y = filtered[t];
        if (gain != 1.0) y = y * gain;
        for (int c = 0; c < NC; ++c) out[c][n] = static_cast<T>(GetLane(y, c));
    }

    hp.Store(mHighPass);
    lp.Store(mLowPass);
    preEq.Store(preEqChans);
    mOutputGain = gain;
}

MatchEngine::Kernels MatchEngine::BestKernels() {
    __builtin_cpu_init(); // may run before the constructors that would otherwise do it
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl")) return Kernels::kAvx512;
    if (__builtin_cpu_supports("avx2")) return Kernels::kAvx2;
    return Kernels::kSse2;
}

void MatchEngine::UseKernels(Kernels kernels) { mKernels = std::min(kernels, BestKernels()); }

template <typename T>
void MatchEngine::Process(T** in, T** out, int nChannels, int nFrames) {
    if (nChannels < 1) return;
    for (int c = 2; c < nChannels; ++c)
        if (out[c] != in[c]) std::memmove(out[c], in[c], sizeof(T) * static_cast<size_t>(std::max(nFrames, 0)));

    switch (mKernels) {
    case Kernels::kAvx512:
        nChannels == 1 ? ProcessAvx512<T, 1>(in, out, nFrames) : ProcessAvx512<T, 2>(in, out, nFrames);
        break;
    case Kernels::kAvx2:
        nChannels == 1 ? ProcessAvx2<T, 1>(in, out, nFrames) : ProcessAvx2<T, 2>(in, out, nFrames);
        break;
    case Kernels::kSse2:
        nChannels == 1 ? ProcessSegments<T, 1, false>(in, out, nFrames) : ProcessSegments<T, 2, false>(in, out, nFrames);
        break;
    }
}

template void MatchEngine::Process<double>(double**, double**, int, int);
template void MatchEngine::Process<float>(float**, float**, int, int);

void MatchEngine::Reset() {
    for (int i = 0; i < kBandCount; ++i) {
        mAnalysisStage1[i].ClearState();
        mAnalysisStage2[i].ClearState();
        mBandPower[i] = 0;
        mSmoothedBalance[i] = mSignalDb[i] = mFloorDb[i] = -1000;
        mSmoothedPower[i] = -1;
        mAppliedGainDb[i] = mCurrentGainDb[i] = 0;
        mEqSections[0][i] = mEqSections[1][i] = Biquad{};
        mLearnSum[i] = 0;
    }
    for (auto& channel : mPreEqSections)
        for (Biquad& section : channel) section.ClearState();
    mHighPass.Reset();
    mLowPass.Reset();
    mOutputGain = mOutputGainTarget = std::pow(10.0, mSettings.outputDb / 20.0);
    mLearning = false;
    mLearnCount = mHistoryIndex = mAboveCount = mBelowCount = mSampleCounter = 0;
    mGateMeanSquare = 0;
    mEqActive = false;
    mGateOpen = false;
}

void MatchEngine::UpdatePreEqCoefficients() {
    for (int k = 0; k < 4; ++k) RedesignPreEqBand(k);
    SettlePreEqActive();
}

void MatchEngine::RedesignPreEqBand(int k) {
    const PreEqValues& v = mPreEqCurrent[k];
    const BiquadCoeffs c = DesignPreEqBand(k, v.freqHz, v.gainDb, v.q, mSettings.preEqBands[k].shelf, mSampleRate);
    mPreEqSections[0][k].c = c;
    mPreEqSections[1][k].c = c;
}

void MatchEngine::SettlePreEqActive() {
    mPreEqActive = false;
    for (const PreEqValues& v : mPreEqCurrent)
        if (v.gainDb != 0.0) mPreEqActive = true;
    if (!mPreEqActive)
        for (auto& channel : mPreEqSections)
            for (Biquad& section : channel) section.ClearState();
}

void MatchEngine::GlidePreEq() {
    bool moved[4] = {};
    bool anyMoved = false;
    for (int k = 0; k < 4; ++k) {
        PreEqValues& c = mPreEqCurrent[k];
        const PreEqValues& t = mPreEqTarget[k];
        if (!(c.freqHz == t.freqHz && c.gainDb == t.gainDb && c.q == t.q)) {
            c.freqHz = GlideRatio(c.freqHz, t.freqHz);
            c.q = GlideRatio(c.q, t.q);
            double g = c.gainDb + (t.gainDb - c.gainDb) * 0.05;
            if (std::abs(g - t.gainDb) < 0.01) g = t.gainDb;
            c.gainDb = g;
            moved[k] = anyMoved = true;
        }
    }
    if (mPreEqShelfChanged) {
        mPreEqShelfChanged = false;
        UpdatePreEqCoefficients();
    } else if (anyMoved) {
        // A band that did not move keeps its design: the same values give the same coefficients.
        for (int k = 0; k < 4; ++k)
            if (moved[k]) RedesignPreEqBand(k);
        SettlePreEqActive();
    }
}

} // namespace alvemorne
