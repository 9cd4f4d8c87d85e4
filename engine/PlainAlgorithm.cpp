// The plain signal path and control tick (see PlainAlgorithm.h).
#include "PlainAlgorithm.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace alvemorne::plain {

namespace {

// Marks a level with no reading yet; the first reading then replaces it whole instead of being
// smoothed up from -1000. A silent band reads about -300 dB before normalisation, because of the
// 1e-30 added ahead of the logarithm.
constexpr double kNotMeasured = -1000.0;

// Old and new sections both start from the same input x, and mFade is the old cascade's share: at
// 0.25 the result is 0.75 new plus 0.25 old. At 0 the old sections stop running.
double RunCascade(CrossfadeCascade& f, int ch, double x) {
    double y = x;
    for (int k = 0; k < f.mNewCount; ++k) y = f.mNew[ch][k].Process(y);
    if (f.mFade > 0) {
        double yOld = x;
        for (int k = 0; k < f.mOldCount; ++k) yOld = f.mOld[ch][k].Process(yOld);
        y = y + (yOld - y) * f.mFade;
    }
    return y;
}

// Saturates, since overflowing a signed counter is undefined and a gate may stay open
// indefinitely.
void CountUp(int32_t& counter) {
    if (counter < std::numeric_limits<int32_t>::max()) ++counter;
}

} // namespace

// The order of steps matters: the history row is written before it is read, so a delay of 0 ticks
// yields this tick's own levels.
void Tick(MatchEngine& e) {
    const int N = e.mDelayTicks, M = e.mSettleTicks;
    const double fs = e.mSampleRate;

    // 1. HP/LP glide.
    if (e.mHpHz != e.mHpTargetHz || e.mLpHz != e.mLpTargetHz)
        e.SetFilterFrequencies(GlideRatio(e.mHpHz, e.mHpTargetHz), GlideRatio(e.mLpHz, e.mLpTargetHz));

    // 2. Pre-EQ glide.
    bool moved = false;
    for (int k = 0; k < 4; ++k) {
        PreEqValues& c = e.mPreEqCurrent[k];
        const PreEqValues& t = e.mPreEqTarget[k];
        if (c.freqHz == t.freqHz && c.gainDb == t.gainDb && c.q == t.q) continue;
        c.freqHz = GlideRatio(c.freqHz, t.freqHz);
        c.q = GlideRatio(c.q, t.q);
        c.gainDb = c.gainDb + (t.gainDb - c.gainDb) * 0.05;
        // Without this snap the 5% steps would only creep closer, and the exact comparison above
        // would keep forcing redesigns.
        if (std::abs(c.gainDb - t.gainDb) < 0.01) c.gainDb = t.gainDb;
        moved = true;
    }
    // A shelf switch changes no gliding value, so it needs its own flag to force a redesign.
    if (moved || e.mPreEqShelfChanged) {
        e.mPreEqShelfChanged = false;
        e.UpdatePreEqCoefficients();
    }

    // 3. Gate.
    e.mGateOpen = 10.0 * Log10(e.mGateMeanSquare + 1e-30) > e.mSettings.thresholdDb;

    // 4. Band levels.
    double levels[kBandCount];
    int midCount = 0;
    for (int i = 0; i < kBandCount; ++i) {
        levels[i] = e.mBandEnabled[i] ? 10.0 * Log10(e.mBandPower[i] + 1e-30) - e.mBandNormDb[i] : 0.0;
        if (e.mBandEnabled[i] && IsMidBand(i)) ++midCount;
    }

    // 5. History.
    std::memcpy(e.mBandLevelDb, levels, sizeof levels);
    // Advanced before the write, so the index names the newest row. The delayed read below wraps
    // backwards: index 3 with N = 10 gives -7, then row 505.
    e.mHistoryIndex = (e.mHistoryIndex + 1) % kHistoryRows;
    std::memcpy(e.mLevelHistory[e.mHistoryIndex], levels, sizeof levels);

    // 6. Gate counters.
    if (e.mGateOpen) {
        CountUp(e.mAboveCount);
        e.mBelowCount = 0;
    } else {
        CountUp(e.mBelowCount);
        e.mAboveCount = 0;
    }

    // 7., 8. Gated smoothing of the levels of N ticks ago, or the floor.
    const double* old = e.mLevelHistory[((e.mHistoryIndex - N) % kHistoryRows + kHistoryRows) % kHistoryRows];
    // Guarantees that the delayed row itself dates from a settled, open gate: with N = 10 and M =
    // 5 the first pass is at count 16, whose row was written on the 6th open tick. The sum is
    // 64-bit so it cannot overflow.
    const bool gated = int64_t{e.mAboveCount} > int64_t{N} + M;
    for (int i = 0; i < kBandCount; ++i) {
        if (!e.mBandEnabled[i]) continue;
        if (gated) {
            const double p = Exp10(old[i] / 10.0);
            if (e.mLearning) e.mLearnSum[i] += p;
            e.mSmoothedPower[i] = e.mSmoothedPower[i] < 0 ? p : e.mSmoothedPower[i] + (p - e.mSmoothedPower[i]) * e.mBalanceCoef;
            e.mSignalDb[i] = e.mSignalDb[i] <= kNotMeasured ? old[i] : e.mSignalDb[i] + (old[i] - e.mSignalDb[i]) * e.mBalanceCoef;
        } else if (int64_t{e.mBelowCount} > N) {
            // The floor follows the current levels, and only after more than N closed ticks;
            // between the two conditions neither signal nor floor moves.
            e.mFloorDb[i] = e.mFloorDb[i] <= kNotMeasured ? levels[i] : e.mFloorDb[i] + (levels[i] - e.mFloorDb[i]) * e.mFloorCoef;
        }
    }

    // 9. Smoothed balance.
    if (gated) {
        const BalanceCurve b = BalanceCurveFromPowers(e.mSmoothedPower, e.mBandEnabled);
        for (int i = 0; i < kBandCount; ++i) e.mSmoothedBalance[i] = b[i];
    }

    // 10. Learning completion.
    if (e.mLearning && gated) {
        CountUp(e.mLearnCount);
        // Only gated ticks count, so pauses extend learning. At 48 kHz this is 3 * 48000 / 32 =
        // 4500 ticks.
        if (e.mLearnCount >= std::max(1.0, 3.0 * fs / kTickSamples)) {
            const BalanceCurve c = BalanceCurveFromPowers(e.mLearnSum, e.mBandEnabled);
            for (int i = 0; i < kBandCount; ++i) {
                // The offset is removed here because the gain law adds the current one back.
                e.mTargetMinusCurve[i] = e.mBandEnabled[i] ? c[i] - e.mTargetOffsetDb[i] : 0.0;
                e.mTargetBalance[i] = e.mBandEnabled[i] ? c[i] - e.mTargetOffsetDb[i] + e.mUserCurveDb[i] : 0.0;
            }
            e.mHasTarget = true;
            e.mLearning = false;
        }
    }

    // 11. Gain law.
    const double amount = e.mSettings.amount;
    const bool known = e.mSmoothedBalance[0] > kNotMeasured;
    double err[kBandCount], a = 0.0, b = 0.0;
    for (int i = 0; i < kBandCount; ++i) {
        err[i] = known && e.mBandEnabled[i] ? amount * (e.mTargetMinusCurve[i] + e.mTargetOffsetDb[i] - e.mSmoothedBalance[i]) : 0.0;
        if (known && e.mBandEnabled[i] && IsMidBand(i)) {
            a += err[i];
            // Zero, apart from rounding, right after learning; it grows when the user curve
            // departs from the one contained in the target balance.
            b += e.mTargetMinusCurve[i] + e.mUserCurveDb[i] - e.mTargetBalance[i];
        }
    }
    // Removes the common level offset but leaves the share in b: a = 6, b = 2, amount 1 and four
    // mid bands give 1, not 1.5. With no mid band both sums are 0.
    const double mean = (a - amount * b) / std::max(midCount, 1);
    double w[kBandCount];
    for (int i = 0; i < kBandCount; ++i) {
        w[i] = 0.0;
        if (!e.mBandEnabled[i]) continue;
        double v = err[i] - mean;
        if (v < -e.mBandMaxCutDb[i]) v = -e.mBandMaxCutDb[i];
        if (v > e.mBandMaxBoostDb[i]) v = e.mBandMaxBoostDb[i];
        // Limits boosts, not cuts, by the distance from signal to floor: none up to 6 dB, half the
        // maximum at 12 dB, all of it from 18 dB.
        if (v > 0 && e.mFloorDb[i] > kNotMeasured && e.mSignalDb[i] > kNotMeasured)
            v = std::min(e.mBandMaxBoostDb[i] * std::clamp((e.mSignalDb[i] - e.mFloorDb[i] - 6.0) / 12.0, 0.0, 1.0), v);
        w[i] = v * e.mExclusionWeight[i] * e.mRangeWeight[i];
    }
    bool any = false;
    for (int i = 0; i < kBandCount; ++i) {
        double g = 0.0;
        if (e.mBandEnabled[i])
            for (int j = 0; j < kBandCount; ++j) g += e.mInverseInteraction[i][j] * w[j];
        // A matrix row mixes all bands, so its sum can exceed the limits applied to each band
        // above.
        g = std::clamp(g, -24.0, 24.0);
        double cur = e.mCurrentGainDb[i];
        // A change of sign counts as shrinking even towards a larger gain: from 1 to -4 dB uses
        // the shrink rate.
        const double rate = std::abs(cur) > std::abs(g) || cur * g < 0 ? e.mShrinkCoef : e.mGrowCoef;
        cur += std::clamp((g - cur) * rate, -0.05, 0.05);
        if (std::abs(g - cur) < 0.005) cur = g;
        e.mCurrentGainDb[i] = cur;
        // Small moves wait until they add up to 0.01 dB, but arrival at the goal is applied
        // however small the remainder. Only coefficients change, so the filter states carry on.
        if (std::abs(cur - e.mAppliedGainDb[i]) >= 0.01 || (cur == g && cur != e.mAppliedGainDb[i])) {
            e.mAppliedGainDb[i] = cur;
            e.mEqSections[0][i].c = e.mEqSections[1][i].c =
                DesignPeakFromShape(e.mPeakShape[i].cosW0, e.mPeakShape[i].alpha, cur);
        }
        any = any || e.mAppliedGainDb[i] != 0.0;
    }
    // Cleared on switching off, so stale states cannot sound when the sections start again.
    if (!any && e.mEqActive)
        for (auto& channel : e.mEqSections)
            for (Biquad& section : channel) section.ClearState();
    e.mEqActive = any;
}

template <typename T>
void Process(MatchEngine& e, T** in, T** out, int nChannels, int nFrames) {
    if (nChannels < 1) return;
    for (int c = 2; c < nChannels; ++c)
        if (out[c] != in[c]) std::memmove(out[c], in[c], sizeof(T) * static_cast<size_t>(std::max(nFrames, 0)));
    const int nc = std::min(nChannels, 2);
    for (int n = 0; n < nFrames; ++n) {
        // 1. Filters and pre-EQ per channel.
        double y[2];
        double sum = 0.0, sumSquares = 0.0;
        for (int c = 0; c < nc; ++c) {
            double x = static_cast<double>(in[c][n]);
            if (e.mSettings.hpOn) x = RunCascade(e.mHighPass, c, x);
            if (e.mSettings.lpOn) x = RunCascade(e.mLowPass, c, x);
            if (e.mPreEqActive)
                for (Biquad& s : e.mPreEqSections[c]) x = s.Process(x);
            y[c] = x;
            sum += x;
            sumSquares += x * x;
        }
        // 2. Both crossfades advance, whether or not their filters run.
        for (CrossfadeCascade* f : {&e.mHighPass, &e.mLowPass})
            if (f->mFade > 0) f->mFade = std::max(0.0, f->mFade - f->mFadeStep);
        // 3. Gate level; 4. analysis of the mono mix.
        e.mGateMeanSquare += (sumSquares / nc - e.mGateMeanSquare) * e.mGateCoef;
        // The gate averages squares per channel while the bands see the mix: 0.5 and -0.5 give a
        // mean square of 0.25 but m = 0. Both are taken before the peaking sections, so applied
        // gains do not feed back into the measurement.
        const double m = sum / nc;
        for (int i = 0; i < kBandCount; ++i) {
            if (!e.mBandEnabled[i]) continue;
            const double u = e.mAnalysisStage2[i].ProcessBandPass(e.mAnalysisStage1[i].ProcessBandPass(m));
            e.mBandPower[i] += (u * u - e.mBandPower[i]) * e.mBandPowerCoef;
        }
        // 5. Output gain glide.
        if (e.mOutputGain != e.mOutputGainTarget) {
            e.mOutputGain += (e.mOutputGainTarget - e.mOutputGain) * e.mOutputGainCoef;
            // Landing exactly on the target ends the glide and lets a gain of 1.0 skip the
            // multiplication below.
            if (std::abs(e.mOutputGain - e.mOutputGainTarget) < 1e-6) e.mOutputGain = e.mOutputGainTarget;
        }
        // 6. Peaking sections and output gain per channel.
        for (int c = 0; c < nc; ++c) {
            double v = y[c];
            if (e.mEqActive)
                for (int i = 0; i < kBandCount; ++i)
                    if (e.mBandEnabled[i]) v = e.mEqSections[c][i].Process(v);
            if (e.mOutputGain != 1.0) v *= e.mOutputGain;
            // Both inputs of this frame have been read by now, which is what allows in and out to
            // share buffers.
            out[c][n] = static_cast<T>(v);
        }
        // 7. The tick.
        if (++e.mSampleCounter == kTickSamples) {
            // The counter lives in the engine, so ticks keep their 32-sample spacing across blocks
            // of any length; new gains apply from the next sample.
            e.mSampleCounter = 0;
            Tick(e);
        }
    }
}

template void Process<double>(MatchEngine&, double**, double**, int, int);
template void Process<float>(MatchEngine&, float**, float**, int, int);

} // namespace alvemorne::plain
