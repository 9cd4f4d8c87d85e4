// The 32-sample control tick: glides, gate, gated balance, noise floor, learning from the
// input and the gain law; and the target operations the owner calls between blocks.
#include "MatchEngine.h"
#include "PeakDesign.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace alvemorne {

namespace {

// Steers the matching equaliser from measured band levels. Tick glides the filter corners, stores
// the levels in a ring and lets a delayed gate decide whether they feed the signal averages and
// learning, or the noise floor. It ends in RunGainLaw, which compares the smoothed balance with
// the target, limits the difference and eases the section gains towards it. The target operations
// write the same target arrays and learning flag, so they belong between ticks, not during one.
constexpr double kNotMeasured = -1000.0;

void CountUp(int32_t& counter) {
    // Saturates: days of continuous signal must not wrap the gate counters.
    if (counter < std::numeric_limits<int32_t>::max()) ++counter;
}

// 10 log10(values + 1e-30) - offsets of all twelve bands in one batch; each value is what the
// scalar expression gives.
void LevelsDb(const double values[kBandCount], const double offsets[kBandCount], double levels[kBandCount]) {
    double x[kBandCount];
    for (int i = 0; i < kBandCount; ++i) x[i] = values[i] + 1e-30;
    Log10Many(x, levels, kBandCount);
    for (int i = 0; i < kBandCount; ++i) levels[i] = 10.0 * levels[i] - offsets[i];
}

// The balance from the levels 10 log10(p + 1e-30) of all twelve bands.
inline BalanceCurve BalanceFromLevels(const double all[kBandCount], const bool enabled[kBandCount]) {
    double levels[kBandCount] = {};
    double sum = 0.0;
    int count = 0;
    for (int i = 0; i < kBandCount; ++i) {
        if (!enabled[i]) continue;
        levels[i] = all[i];
        if (IsMidBand(i)) {
            sum += levels[i];
            ++count;
        }
    }
    const double mean = sum / (count > 0 ? count : 1);
    BalanceCurve r;
    for (int i = 0; i < kBandCount; ++i) r[i] = enabled[i] ? levels[i] - mean : 0.0;
    return r;
}

template <int K>
inline Pack<K> LoadPack(const double* p) {
    Pack<K> v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Lane by lane what std::clamp, std::min and std::abs give on one value.
inline Double4 Clamp4(Double4 v, Double4 lo, Double4 hi) { return v < lo ? lo : (hi < v ? hi : v); }
inline Double4 Abs4(Double4 v) { return v < 0.0 ? -v : v; }
inline Double4 Load4(const double* p) { return Double4{p[0], p[1], p[2], p[3]}; }
inline Double4 Splat4(double x) { return Double4{x, x, x, x}; }
inline void Store4(double* p, Double4 v) { std::memcpy(p, &v, sizeof v); }
// All ones where the flag is set: four bytes in one load, widened.
inline Int4 Mask4(const bool* p) {
    using Bytes4 = uint8_t __attribute__((vector_size(4)));
    Bytes4 bytes;
    std::memcpy(&bytes, p, sizeof bytes);
    return -__builtin_convertvector(bytes, Int4);
}

} // namespace

BalanceCurve BalanceCurveFromPowers(const double powers[kBandCount], const bool enabled[kBandCount]) {
    static constexpr double kNoOffsets[kBandCount] = {};
    double all[kBandCount];
    LevelsDb(powers, kNoOffsets, all);
    return BalanceFromLevels(all, enabled);
}

void MatchEngine::Tick() {
    if (mKernels >= Kernels::kAvx2)
        TickWide();
    else
        TickBase();
}

[[gnu::flatten]] void MatchEngine::TickBase() { TickBody<false>(); }
// Built for AVX2 with everything it calls here inlined: the four-lane law and designs need the
// wide registers, and one function keeps its values in them.
[[gnu::target("avx2"), gnu::flatten]] void MatchEngine::TickWide() { TickBody<true>(); }

template <bool Wide>
inline void MatchEngine::TickBody() {
    const double fs = mSampleRate;
    const int N = mDelayTicks, M = mSettleTicks;

    if (mHpHz != mHpTargetHz || mLpHz != mLpTargetHz) {
        // Only the cascade that moves is redesigned: the other one's frequency, slope and
        // sample rate are those it was designed with.
        const double hpHz = GlideRatio(mHpHz, mHpTargetHz), lpHz = GlideRatio(mLpHz, mLpTargetHz);
        if (hpHz != mHpHz) mHighPass.SetDesign(DesignButterworthCascade(true, hpHz, mHpSlopeDb, fs));
        if (lpHz != mLpHz) mLowPass.SetDesign(DesignButterworthCascade(false, lpHz, mLpSlopeDb, fs));
        mHpHz = hpHz;
        mLpHz = lpHz;
    }

    GlidePreEq();

    // The gate's level and the twelve band levels in one batch of sixteen; beside them the powers
    // of the levels of N ticks ago, when this tick is gated should the gate stay open (the row
    // is not the one this tick writes, as N >= 1), and from them the levels of the smoothed
    // powers this tick would leave: those are only kept if the tick is gated. The inputs are
    // built in registers: a vector read back from lanes just stored one by one would wait.
    Pack<4> x;
    for (int g = 0; g < 3; ++g) x.v[g] = Load4(mBandPower + 4 * g) + 1e-30;
    x.v[3] = Double4{mGateMeanSquare + 1e-30, 1, 1, 1};
    const double* old = mLevelHistory[((mHistoryIndex + 1 - N) % kHistoryRows + kHistoryRows) % kHistoryRows];
    const bool mayBeGated = int64_t{mAboveCount} + 1 > int64_t{N} + M;
    double y[16], powers[kBandCount], smoothed[kBandCount], smoothedDb[kBandCount];
    if (mayBeGated) {
        double oldTenths[kBandCount];
        for (int i = 0; i < kBandCount; ++i) oldTenths[i] = old[i] / 10.0;
        const Pack<3> p = Exp10(LoadPack<3>(oldTenths));
        const Pack<4> levelsLog = Log10(x);
        std::memcpy(powers, &p, sizeof p);
        std::memcpy(y, &levelsLog, sizeof y);
        Pack<3> sx;
        for (int g = 0; g < 3; ++g) {
            const Double4 s = Load4(mSmoothedPower + 4 * g);
            const Double4 next = Mask4(mBandEnabled + 4 * g) ? (s < 0.0 ? p.v[g] : s + (p.v[g] - s) * mBalanceCoef) : s;
            Store4(smoothed + 4 * g, next);
            sx.v[g] = next + 1e-30;
        }
        const Pack<3> smoothedLog = Log10(sx);
        std::memcpy(smoothedDb, &smoothedLog, sizeof smoothedLog);
    } else {
        const Pack<4> levelsLog = Log10(x);
        std::memcpy(y, &levelsLog, sizeof y);
    }
    mGateOpen = 10.0 * y[12] > mSettings.thresholdDb;

    double levels[kBandCount];
    for (int i = 0; i < kBandCount; ++i) levels[i] = 10.0 * y[i] - mBandNormDb[i];
    int midCount = 0;
    for (int i = 0; i < kBandCount; ++i) {
        if (!mBandEnabled[i]) levels[i] = 0.0;
        if (mBandEnabled[i] && IsMidBand(i)) ++midCount;
    }

    std::copy(levels, levels + kBandCount, mBandLevelDb);
    mHistoryIndex = (mHistoryIndex + 1) % kHistoryRows;
    std::copy(levels, levels + kBandCount, mLevelHistory[mHistoryIndex]);

    if (mGateOpen) {
        CountUp(mAboveCount);
        mBelowCount = 0;
    } else {
        CountUp(mBelowCount);
        mAboveCount = 0;
    }

    // Counters compared in 64 bits: a saturated count plus N + M must not wrap.
    const bool gated = int64_t{mAboveCount} > int64_t{N} + M;
    const bool floorMoves = int64_t{mBelowCount} > N;
    for (int i = 0; i < kBandCount; ++i) {
        if (!mBandEnabled[i]) continue;
        if (gated) {
            const double p = powers[i];
            if (mLearning) mLearnSum[i] += p;
            mSmoothedPower[i] = smoothed[i];
            mSignalDb[i] = mSignalDb[i] <= kNotMeasured ? old[i] : mSignalDb[i] + (old[i] - mSignalDb[i]) * mBalanceCoef;
        } else if (floorMoves) {
            mFloorDb[i] = mFloorDb[i] <= kNotMeasured ? levels[i] : mFloorDb[i] + (levels[i] - mFloorDb[i]) * mFloorCoef;
        }
    }

    if (gated) {
        double all[kBandCount];
        for (int i = 0; i < kBandCount; ++i) all[i] = 10.0 * smoothedDb[i];
        const BalanceCurve b = BalanceFromLevels(all, mBandEnabled);
        std::copy(b.v, b.v + kBandCount, mSmoothedBalance);
    }

    if (mLearning && gated) {
        // Saturates too: at absurd sample rates the run needs more ticks than an int32 counts.
        CountUp(mLearnCount);
        if (mLearnCount >= std::max(1.0, 3.0 * fs / kTickSamples)) {
            const BalanceCurve c = BalanceCurveFromPowers(mLearnSum, mBandEnabled);
            for (int i = 0; i < kBandCount; ++i) {
                if (mBandEnabled[i]) {
                    mTargetMinusCurve[i] = c[i] - mTargetOffsetDb[i];
                    mTargetBalance[i] = c[i] - mTargetOffsetDb[i] + mUserCurveDb[i];
                } else {
                    mTargetMinusCurve[i] = mTargetBalance[i] = 0.0;
                }
            }
            mHasTarget = true;
            mLearning = false;
        }
    }

    if constexpr (Wide)
        RunGainLawFourLanes(midCount);
    else
        RunGainLaw(midCount);
}


// The gain law with four bands to a register: every lane performs the scalar law's operations
// in its order (the matrix rows are summed over j in order, the rows side by side), so the
// gains and the redesign decisions are those of RunGainLaw.
// Inline, so that the AVX2 wrapper below takes it in whole (a function the dynamic linker could
// replace would stay a call, built for the baseline).
inline void MatchEngine::RunGainLawFourLanes(int midCount) {
    MatchEngine& e = *this;
    constexpr int kGroups = kBandCount / 4;
    const double amount = e.mSettings.amount;
    const bool known = e.mSmoothedBalance[0] > kNotMeasured;

    // The lanes stay in registers from one step to the next: a vector read back from lanes
    // stored one by one would wait for the stores.
    Double4 err[kGroups];
    Int4 enabled[kGroups];
    for (int g = 0; g < kGroups; ++g) {
        const int i = 4 * g;
        enabled[g] = Mask4(e.mBandEnabled + i);
        const Double4 v = amount * (Load4(e.mTargetMinusCurve + i) + Load4(e.mTargetOffsetDb + i) - Load4(e.mSmoothedBalance + i));
        err[g] = known ? (enabled[g] ? v : 0.0) : Splat4(0.0);
    }
    double a = 0.0, b = 0.0;
    if (known)
        for (int i = kMidBandFirst; i <= kMidBandLast; ++i)
            if (e.mBandEnabled[i]) {
                a += err[i / 4][i % 4];
                b += e.mTargetMinusCurve[i] + e.mUserCurveDb[i] - e.mTargetBalance[i];
            }
    const double mean = (a - amount * b) / std::max(midCount, 1);

    Double4 w[kGroups];
    for (int g = 0; g < kGroups; ++g) {
        const int i = 4 * g;
        const Double4 cut = Load4(e.mBandMaxCutDb + i), boost = Load4(e.mBandMaxBoostDb + i);
        const Double4 floor = Load4(e.mFloorDb + i), signal = Load4(e.mSignalDb + i);
        Double4 v = err[g] - mean;
        v = v < -cut ? -cut : v;
        v = v > boost ? boost : v;
        const Double4 r = Clamp4((signal - floor - 6.0) / 12.0, Splat4(0.0), Splat4(1.0));
        const Double4 guarded = v < boost * r ? v : boost * r; // std::min(boost r, v)
        v = ((v > 0.0) & (floor > kNotMeasured) & (signal > kNotMeasured)) ? guarded : v;
        const Double4 wv = v * Load4(e.mExclusionWeight + i) * Load4(e.mRangeWeight + i);
        w[g] = enabled[g] ? wv : 0.0;
    }

    Double4 sum[kGroups] = {};
    for (int j = 0; j < kBandCount; ++j)
        for (int g = 0; g < kGroups; ++g) sum[g] += Load4(e.mInverseByColumn[j] + 4 * g) * w[j / 4][j % 4];

    Int4 any = {};
    int moved[kBandCount];
    int movedCount = 0;
    for (int g = 0; g < kGroups; ++g) {
        const int i = 4 * g;
        const Double4 target = enabled[g] ? Clamp4(sum[g], Splat4(-24.0), Splat4(24.0)) : 0.0;
        Double4 cur = Load4(e.mCurrentGainDb + i);
        const Double4 rate = ((Abs4(cur) > Abs4(target)) | (cur * target < 0.0)) ? Splat4(e.mShrinkCoef) : Splat4(e.mGrowCoef);
        cur += Clamp4((target - cur) * rate, Splat4(-0.05), Splat4(0.05));
        cur = Abs4(target - cur) < 0.005 ? target : cur;
        const Double4 applied = Load4(e.mAppliedGainDb + i);
        const Int4 redesign = (Abs4(cur - applied) >= 0.01) | ((cur == target) & (cur != applied));
        const Double4 newApplied = redesign ? cur : applied;
        Store4(e.mCurrentGainDb + i, cur);
        Store4(e.mAppliedGainDb + i, newApplied);
        any |= newApplied != 0.0;
        for (int k = 0; k < 4; ++k)
            if (redesign[k]) moved[movedCount++] = i + k;
    }
    e.RedesignPeaks<true>(moved, movedCount);

    const bool anyApplied = (any[0] | any[1] | any[2] | any[3]) != 0;
    if (!anyApplied && e.mEqActive)
        for (auto& channel : e.mEqSections)
            for (Biquad& section : channel) section.ClearState();
    e.mEqActive = anyApplied;
}

void MatchEngine::RunGainLaw(int midCount) {
    const double amount = mSettings.amount;
    const bool known = mSmoothedBalance[0] > kNotMeasured;

    double e[kBandCount];
    double a = 0.0, b = 0.0;
    for (int i = 0; i < kBandCount; ++i) {
        e[i] = known && mBandEnabled[i]
                   ? amount * (mTargetMinusCurve[i] + mTargetOffsetDb[i] - mSmoothedBalance[i])
                   : 0.0;
        if (known && mBandEnabled[i] && IsMidBand(i)) {
            a += e[i];
            b += mTargetMinusCurve[i] + mUserCurveDb[i] - mTargetBalance[i];
        }
    }
    const double mean = (a - amount * b) / std::max(midCount, 1);

    double w[kBandCount];
    for (int i = 0; i < kBandCount; ++i) {
        if (!mBandEnabled[i]) {
            w[i] = 0.0;
            continue;
        }
        double v = e[i] - mean;
        if (v < -mBandMaxCutDb[i]) v = -mBandMaxCutDb[i];
        if (v > mBandMaxBoostDb[i]) v = mBandMaxBoostDb[i];
        // Boost guard: nothing within 6 dB of the noise floor, the full limit from 18 dB above.
        if (v > 0 && mFloorDb[i] > kNotMeasured && mSignalDb[i] > kNotMeasured) {
            const double r = std::clamp((mSignalDb[i] - mFloorDb[i] - 6.0) / 12.0, 0.0, 1.0);
            v = std::min(mBandMaxBoostDb[i] * r, v);
        }
        w[i] = v * mExclusionWeight[i] * mRangeWeight[i];
    }

    // G = M^-1 w, each row summed in its plain order, the twelve rows side by side.
    double g[kBandCount] = {};
    for (int j = 0; j < kBandCount; ++j)
        for (int i = 0; i < kBandCount; ++i) g[i] += mInverseInteraction[i][j] * w[j];

    bool any = false;
    int moved[kBandCount];
    int movedCount = 0;
    for (int i = 0; i < kBandCount; ++i) {
        const double target = mBandEnabled[i] ? std::clamp(g[i], -24.0, 24.0) : 0.0;

        double cur = mCurrentGainDb[i];
        const double rate = (std::abs(cur) > std::abs(target) || cur * target < 0) ? mShrinkCoef : mGrowCoef;
        cur += std::clamp((target - cur) * rate, -0.05, 0.05);
        if (std::abs(target - cur) < 0.005) cur = target;
        mCurrentGainDb[i] = cur;

        if (std::abs(cur - mAppliedGainDb[i]) >= 0.01 || (cur == target && cur != mAppliedGainDb[i])) {
            mAppliedGainDb[i] = cur;
            moved[movedCount++] = i;
        }
        any = any || mAppliedGainDb[i] != 0.0;
    }
    RedesignPeaks<false>(moved, movedCount);

    if (!any && mEqActive)
        for (auto& channel : mEqSections)
            for (Biquad& section : channel) section.ClearState();
    mEqActive = any;
}

namespace {

// The moved bands' peaks designed in K groups of four side by side, each lane exactly as
// DesignPeakFromShape designs it; a short last group repeats its first band.
template <int K>
inline void DesignPeakPacks(MatchEngine& e, const int* moved, int movedCount) {
    Pack<K> cosW0, alpha, gain;
    for (int j = 0; j < 4 * K; ++j) {
        const int band = moved[j < movedCount ? j : j / 4 * 4];
        cosW0.v[j / 4][j % 4] = e.mPeakShape[band].cosW0;
        alpha.v[j / 4][j % 4] = e.mPeakShape[band].alpha;
        gain.v[j / 4][j % 4] = e.mAppliedGainDb[band];
    }
    Pack<K> b0, b1, b2, a2;
    peak_detail::PeakFromShape(cosW0, alpha, gain, b0, b1, b2, a2);
    for (int j = 0; j < movedCount; ++j) {
        const int g = j / 4, k = j % 4;
        const BiquadCoeffs c = {b0.v[g][k], b1.v[g][k], b2.v[g][k], b1.v[g][k], a2.v[g][k]};
        e.mEqSections[0][moved[j]].c = e.mEqSections[1][moved[j]].c = c;
    }
}

} // namespace

template <bool Wide>
inline void MatchEngine::RedesignPeaks(const int* moved, int movedCount) {
    if constexpr (Wide) {
        // All groups at once, so that their long chains overlap.
        switch ((movedCount + 3) / 4) {
        case 1: DesignPeakPacks<1>(*this, moved, movedCount); break;
        case 2: DesignPeakPacks<2>(*this, moved, movedCount); break;
        case 3: DesignPeakPacks<3>(*this, moved, movedCount); break;
        default: break;
        }
        return;
    }
    // Four at a time; a short last group repeats its first band.
    for (int k = 0; k < movedCount; k += 4) {
        double cosW0[4], alpha[4], gain[4];
        int bands[4];
        for (int j = 0; j < 4; ++j) {
            bands[j] = moved[k + j < movedCount ? k + j : k];
            cosW0[j] = mPeakShape[bands[j]].cosW0;
            alpha[j] = mPeakShape[bands[j]].alpha;
            gain[j] = mAppliedGainDb[bands[j]];
        }
        BiquadCoeffs peaks[4];
        DesignPeaksFromShape(cosW0, alpha, gain, peaks);
        for (int j = 0; j < 4 && k + j < movedCount; ++j) mEqSections[0][bands[j]].c = mEqSections[1][bands[j]].c = peaks[j];
    }
}

void MatchEngine::ApplyTarget(const BalanceCurve& v) {
    for (int i = 0; i < kBandCount; ++i) {
        mTargetMinusCurve[i] = mBandEnabled[i] ? v[i] - mUserCurveDb[i] : 0.0;
        mTargetBalance[i] = v[i];
    }
    mHasTarget = true;
    mLearning = false;
}

void MatchEngine::ClearTarget() {
    std::fill(mTargetMinusCurve, mTargetMinusCurve + kBandCount, 0.0);
    std::fill(mTargetBalance, mTargetBalance + kBandCount, 0.0);
    mHasTarget = false;
    mLearning = false;
}

// Copies both arrays verbatim, so their relation to the user curve at saving time survives. The
// first is the target without the curve, the second with it.
void MatchEngine::RestoreTarget(const double first[kBandCount], const double second[kBandCount]) {
    std::copy(first, first + kBandCount, mTargetMinusCurve);
    std::copy(second, second + kBandCount, mTargetBalance);
    mHasTarget = true;
    mLearning = false;
}

// The previous target stays in force until enough gated ticks have been summed.
void MatchEngine::StartLearning() {
    mLearning = true;
    mLearnCount = 0;
    std::fill(mLearnSum, mLearnSum + kBandCount, 0.0);
}

void MatchEngine::CancelLearning() { mLearning = false; }

// Cancelling leaves the count alone, so the value holds until learning starts again.
double MatchEngine::LearnProgress() const {
    return std::min(1.0, mLearnCount / std::max(1.0, 3.0 * mSampleRate / kTickSamples));
}

} // namespace alvemorne
