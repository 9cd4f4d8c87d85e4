// The per-sample signal path, the reset and the pre-EQ glide.
#include "MatchEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace alvemorne {

namespace {

// Two doubles in one SSE2 register; every operation is the plain IEEE one per lane, so a
// packed section computes exactly what the scalar section computes.
using Pair = double __attribute__((vector_size(16)));

// A run of one section over a segment, with its coefficients and states held in registers.
// L is double (one channel) or Pair (both channels, or two analysis bands).
template <class L>
struct Section {
    L b0, b1, b2, a1, a2, z1, z2;

    L Run(L x) {
        const L y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

template <class L>
L Lane(double v0, double v1) {
    if constexpr (std::is_same_v<L, double>) {
        (void)v1;
        return v0;
    } else {
        return Pair{v0, v1};
    }
}

template <class L>
double Get(const L& v, int lane) {
    if constexpr (std::is_same_v<L, double>) {
        (void)lane;
        return v;
    } else {
        return v[lane];
    }
}

// Loads channel sections (channel 0, and channel 1 when L is a Pair) into a packed section.
template <class L>
Section<L> Load(const Biquad* const* chans, int k) {
    const Biquad& s0 = chans[0][k];
    const Biquad& s1 = std::is_same_v<L, double> ? s0 : chans[1][k];
    return {Lane<L>(s0.c.b0, s1.c.b0), Lane<L>(s0.c.b1, s1.c.b1), Lane<L>(s0.c.b2, s1.c.b2),
            Lane<L>(s0.c.a1, s1.c.a1), Lane<L>(s0.c.a2, s1.c.a2), Lane<L>(s0.z1, s1.z1),
            Lane<L>(s0.z2, s1.z2)};
}

template <class L>
void Store(const Section<L>& p, Biquad* const* chans, int k) {
    constexpr int nc = std::is_same_v<L, double> ? 1 : 2;
    for (int c = 0; c < nc; ++c) {
        chans[c][k].z1 = Get(p.z1, c);
        chans[c][k].z2 = Get(p.z2, c);
    }
}

// A cascade of up to `Max` sections in registers for one segment.
template <class L, int Max>
struct Chain {
    Section<L> s[Max];
    int count = 0;

    void Load(Biquad* const* chans, const int* index, int n) {
        count = n;
        for (int k = 0; k < n; ++k) s[k] = alvemorne::Load<L>(chans, index ? index[k] : k);
    }
    void Store(Biquad* const* chans, const int* index) const {
        for (int k = 0; k < count; ++k) alvemorne::Store<L>(s[k], chans, index ? index[k] : k);
    }
    L Run(L x) {
        for (int k = 0; k < count; ++k) x = s[k].Run(x);
        return x;
    }
};

// Crossfading HP or LP cascade held in registers for one segment.
template <class L>
struct FadingChain {
    Chain<L, 4> now, old;
    double fade = 0;

    // An inactive filter loads nothing and stores nothing back.
    void Load(CrossfadeCascade& f, int nc, bool on) {
        Biquad* n[2] = {f.mNew[0], f.mNew[nc > 1 ? 1 : 0]};
        Biquad* o[2] = {f.mOld[0], f.mOld[nc > 1 ? 1 : 0]};
        fade = f.mFade;
        now.Load(n, nullptr, on ? f.mNewCount : 0);
        old.Load(o, nullptr, on && fade > 0 ? f.mOldCount : 0);
    }
    void Store(CrossfadeCascade& f, int nc) const {
        Biquad* n[2] = {f.mNew[0], f.mNew[nc > 1 ? 1 : 0]};
        Biquad* o[2] = {f.mOld[0], f.mOld[nc > 1 ? 1 : 0]};
        now.Store(n, nullptr);
        old.Store(o, nullptr);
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

constexpr int kBandPairs = kBandCount / 2;

} // namespace

template <typename T, int NC>
void MatchEngine::RunSegment(T** in, T** out, int offset, int len) {
    using L = std::conditional_t<NC == 2, Pair, double>;

    // Flags change only at ticks and between blocks, so they hold for the whole segment.
    const bool hpOn = mSettings.hpOn, lpOn = mSettings.lpOn;
    const bool preEqActive = mPreEqActive, eqActive = mEqActive;

    FadingChain<L> hp, lp;
    hp.Load(mHighPass, NC, hpOn);
    lp.Load(mLowPass, NC, lpOn);
    const double fadeStepHp = mHighPass.mFadeStep, fadeStepLp = mLowPass.mFadeStep;

    Biquad* preEqChans[2] = {mPreEqSections[0], mPreEqSections[NC > 1 ? 1 : 0]};
    Chain<L, 4> preEq;
    preEq.Load(preEqChans, nullptr, preEqActive ? 4 : 0);

    Biquad* eqChans[2] = {mEqSections[0], mEqSections[NC > 1 ? 1 : 0]};
    int eqIndex[kBandCount];
    int eqCount = 0;
    if (eqActive)
        for (int i = 0; i < kBandCount; ++i)
            if (mBandEnabled[i]) eqIndex[eqCount++] = i;
    Chain<L, kBandCount> eq;
    eq.Load(eqChans, eqIndex, eqCount);

    // The analysis bank two bands to a register; disabled bands run on zero coefficients
    // and are never written back.
    Section<Pair> stage1[kBandPairs], stage2[kBandPairs];
    Pair power[kBandPairs];
    for (int j = 0; j < kBandPairs; ++j) {
        const int a = 2 * j, b = 2 * j + 1;
        const Biquad zero{{0, 0, 0, 0, 0}, 0, 0};
        const Biquad& s1a = mBandEnabled[a] ? mAnalysisStage1[a] : zero;
        const Biquad& s1b = mBandEnabled[b] ? mAnalysisStage1[b] : zero;
        const Biquad& s2a = mBandEnabled[a] ? mAnalysisStage2[a] : zero;
        const Biquad& s2b = mBandEnabled[b] ? mAnalysisStage2[b] : zero;
        const Biquad* p1[2] = {&s1a, &s1b};
        const Biquad* p2[2] = {&s2a, &s2b};
        stage1[j] = Load<Pair>(p1, 0);
        stage2[j] = Load<Pair>(p2, 0);
        power[j] = Pair{mBandPower[a], mBandPower[b]};
    }
    const double powerCoef = mBandPowerCoef, gateCoef = mGateCoef;
    double gateMeanSquare = mGateMeanSquare;
    double gain = mOutputGain;
    const double gainTarget = mOutputGainTarget, gainCoef = mOutputGainCoef;

    // Three passes over the segment (filters and gate, analysis, peaking sections and gain):
    // each keeps fewer dependency chains in flight, and the order of operations within every
    // section is unchanged.
    L filtered[kTickSamples];
    double mono[kTickSamples];
    for (int t = 0; t < len; ++t) {
        const int n = offset + t;
        L x = Lane<L>(static_cast<double>(in[0][n]), static_cast<double>(in[NC > 1 ? 1 : 0][n]));
        if (hpOn) x = hp.Run(x);
        if (lpOn) x = lp.Run(x);
        if (preEqActive) x = preEq.Run(x);
        if (hp.fade > 0) hp.fade = std::max(0.0, hp.fade - fadeStepHp);
        if (lp.fade > 0) lp.fade = std::max(0.0, lp.fade - fadeStepLp);
        filtered[t] = x;

        double sum = 0.0, sumSquares = 0.0;
        for (int c = 0; c < NC; ++c) {
            const double v = Get(x, c);
            sum += v;
            sumSquares += v * v;
        }
        gateMeanSquare += (sumSquares / NC - gateMeanSquare) * gateCoef;
        mono[t] = sum / NC;
    }

    for (int t = 0; t < len; ++t) {
        const Pair m = {mono[t], mono[t]};
        for (int j = 0; j < kBandPairs; ++j) {
            const Pair u = stage2[j].Run(stage1[j].Run(m));
            power[j] += (u * u - power[j]) * powerCoef;
        }
    }

    for (int t = 0; t < len; ++t) {
        const int n = offset + t;
        if (gain != gainTarget) {
            gain += (gainTarget - gain) * gainCoef;
            if (std::abs(gain - gainTarget) < 1e-6) gain = gainTarget;
        }
        L y = filtered[t];
        if (eqActive) y = eq.Run(y);
        if (gain != 1.0) y = y * gain;
        for (int c = 0; c < NC; ++c) out[c][n] = static_cast<T>(Get(y, c));
    }

    hp.Store(mHighPass, NC);
    lp.Store(mLowPass, NC);
    preEq.Store(preEqChans, nullptr);
    eq.Store(eqChans, eqIndex);
    for (int j = 0; j < kBandPairs; ++j) {
        for (int lane = 0; lane < 2; ++lane) {
            const int i = 2 * j + lane;
            if (!mBandEnabled[i]) continue;
            mAnalysisStage1[i].z1 = stage1[j].z1[lane];
            mAnalysisStage1[i].z2 = stage1[j].z2[lane];
            mAnalysisStage2[i].z1 = stage2[j].z1[lane];
            mAnalysisStage2[i].z2 = stage2[j].z2[lane];
            mBandPower[i] = power[j][lane];
        }
    }
    mGateMeanSquare = gateMeanSquare;
    mOutputGain = gain;
}

template <typename T>
void MatchEngine::Process(T** in, T** out, int nChannels, int nFrames) {
    if (nChannels < 1) return;
    for (int c = 2; c < nChannels; ++c)
        if (out[c] != in[c]) std::memmove(out[c], in[c], sizeof(T) * static_cast<size_t>(std::max(nFrames, 0)));

    // Work in segments that end at the ticks, so ticks fall every 32 samples across blocks.
    for (int n = 0; n < nFrames;) {
        const int len = std::min(nFrames - n, kTickSamples - mSampleCounter);
        if (nChannels == 1)
            RunSegment<T, 1>(in, out, n, len);
        else
            RunSegment<T, 2>(in, out, n, len);
        n += len;
        mSampleCounter += len;
        if (mSampleCounter == kTickSamples) {
            mSampleCounter = 0;
            Tick();
        }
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
    mPreEqActive = false;
    for (int k = 0; k < 4; ++k) {
        const PreEqValues& v = mPreEqCurrent[k];
        const bool shelf = (k == 0 || k == 3) && mSettings.preEqBands[k].shelf;
        const BiquadCoeffs c = shelf ? DesignShelf(k == 3, v.freqHz, v.gainDb, v.q, mSampleRate)
                                     : DesignPeak(v.freqHz, v.gainDb, v.q, mSampleRate);
        mPreEqSections[0][k].c = c;
        mPreEqSections[1][k].c = c;
        if (v.gainDb != 0.0) mPreEqActive = true;
    }
    if (!mPreEqActive)
        for (auto& channel : mPreEqSections)
            for (Biquad& section : channel) section.ClearState();
}

namespace {

// One geometric glide step: 5 % of the remaining ratio, landing within 0.1 %.
double GlideRatio(double current, double target) {
    const double next = current * std::pow(target / current, 0.05);
    return std::abs(next / target - 1.0) < 0.001 ? target : next;
}

} // namespace

void MatchEngine::GlidePreEq() {
    bool moved = false;
    for (int k = 0; k < 4; ++k) {
        PreEqValues& c = mPreEqCurrent[k];
        const PreEqValues& t = mPreEqTarget[k];
        if (!(c.freqHz == t.freqHz && c.gainDb == t.gainDb && c.q == t.q)) {
            c.freqHz = GlideRatio(c.freqHz, t.freqHz);
            c.q = GlideRatio(c.q, t.q);
            double g = c.gainDb + (t.gainDb - c.gainDb) * 0.05;
            if (std::abs(g - t.gainDb) < 0.01) g = t.gainDb;
            c.gainDb = g;
            moved = true;
        }
    }
    if (moved || mPreEqShelfChanged) {
        mPreEqShelfChanged = false;
        UpdatePreEqCoefficients();
    }
}

} // namespace alvemorne
