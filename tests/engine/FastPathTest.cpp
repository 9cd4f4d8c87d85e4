// The engine's packed signal path and its control tick must compute exactly, bit for bit, what
// the plain per-sample algorithm computes. The plain algorithm is written out here as the reference.
#include "MatchEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace alvemorne;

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

double PlainGlide(double current, double target) {
    const double next = current * std::pow(target / current, 0.05);
    return std::abs(next / target - 1.0) < 0.001 ? target : next;
}

// The control tick as the algorithm states it: full redesigns on every glide step, each matrix
// row summed on its own, each section redesigned as soon as its gain has moved.
void PlainTick(MatchEngine& e) {
    const int N = e.mDelayTicks, M = e.mSettleTicks;
    if (e.mHpHz != e.mHpTargetHz || e.mLpHz != e.mLpTargetHz)
        e.SetFilterFrequencies(PlainGlide(e.mHpHz, e.mHpTargetHz), PlainGlide(e.mLpHz, e.mLpTargetHz));

    bool moved = false;
    for (int k = 0; k < 4; ++k) {
        PreEqValues& c = e.mPreEqCurrent[k];
        const PreEqValues& t = e.mPreEqTarget[k];
        if (c.freqHz == t.freqHz && c.gainDb == t.gainDb && c.q == t.q) continue;
        c.freqHz = PlainGlide(c.freqHz, t.freqHz);
        c.q = PlainGlide(c.q, t.q);
        c.gainDb = c.gainDb + (t.gainDb - c.gainDb) * 0.05;
        if (std::abs(c.gainDb - t.gainDb) < 0.01) c.gainDb = t.gainDb;
        moved = true;
    }
    if (moved || e.mPreEqShelfChanged) {
        e.mPreEqShelfChanged = false;
        e.UpdatePreEqCoefficients();
    }

    e.mGateOpen = 10.0 * std::log10(e.mGateMeanSquare + 1e-30) > e.mSettings.thresholdDb;
    double levels[kBandCount];
    int midCount = 0;
    for (int i = 0; i < kBandCount; ++i) {
        levels[i] = e.mBandEnabled[i] ? 10.0 * std::log10(e.mBandPower[i] + 1e-30) - e.mBandNormDb[i] : 0.0;
        if (e.mBandEnabled[i] && kBandCentresHz[i] >= 200 && kBandCentresHz[i] <= 5000) ++midCount;
        e.mBandLevelDb[i] = levels[i];
    }
    e.mHistoryIndex = (e.mHistoryIndex + 1) % kHistoryRows;
    std::memcpy(e.mLevelHistory[e.mHistoryIndex], levels, sizeof levels);
    if (e.mGateOpen) {
        ++e.mAboveCount;
        e.mBelowCount = 0;
    } else {
        ++e.mBelowCount;
        e.mAboveCount = 0;
    }
    const double* old = e.mLevelHistory[(e.mHistoryIndex - N + kHistoryRows) % kHistoryRows];
    const bool gated = e.mAboveCount > N + M;
    for (int i = 0; i < kBandCount; ++i) {
        if (!e.mBandEnabled[i]) continue;
        if (gated) {
            const double p = std::pow(10.0, old[i] / 10.0);
            if (e.mLearning) e.mLearnSum[i] += p;
            e.mSmoothedPower[i] = e.mSmoothedPower[i] < 0 ? p : e.mSmoothedPower[i] + (p - e.mSmoothedPower[i]) * e.mBalanceCoef;
            e.mSignalDb[i] = e.mSignalDb[i] <= -1000 ? old[i] : e.mSignalDb[i] + (old[i] - e.mSignalDb[i]) * e.mBalanceCoef;
        } else if (e.mBelowCount > N) {
            e.mFloorDb[i] = e.mFloorDb[i] <= -1000 ? levels[i] : e.mFloorDb[i] + (levels[i] - e.mFloorDb[i]) * e.mFloorCoef;
        }
    }
    if (gated) {
        const BalanceCurve b = BalanceCurveFromPowers(e.mSmoothedPower, e.mBandEnabled);
        for (int i = 0; i < kBandCount; ++i) e.mSmoothedBalance[i] = b[i];
    }
    if (e.mLearning && gated) ++e.mLearnCount; // the scenarios never run long enough to finish

    const double amount = e.mSettings.amount;
    const bool known = e.mSmoothedBalance[0] > -1000;
    double err[kBandCount], a = 0.0, b = 0.0;
    for (int i = 0; i < kBandCount; ++i) {
        err[i] = known && e.mBandEnabled[i] ? amount * (e.mTargetMinusCurve[i] + e.mTargetOffsetDb[i] - e.mSmoothedBalance[i]) : 0.0;
        if (known && e.mBandEnabled[i] && kBandCentresHz[i] >= 200 && kBandCentresHz[i] <= 5000) {
            a += err[i];
            b += e.mTargetMinusCurve[i] + e.mUserCurveDb[i] - e.mTargetBalance[i];
        }
    }
    const double mean = (a - amount * b) / std::max(midCount, 1);
    double w[kBandCount];
    for (int i = 0; i < kBandCount; ++i) {
        w[i] = 0.0;
        if (!e.mBandEnabled[i]) continue;
        double v = err[i] - mean;
        if (v < -e.mBandMaxCutDb[i]) v = -e.mBandMaxCutDb[i];
        if (v > e.mBandMaxBoostDb[i]) v = e.mBandMaxBoostDb[i];
        if (v > 0 && e.mFloorDb[i] > -1000 && e.mSignalDb[i] > -1000)
            v = std::min(e.mBandMaxBoostDb[i] * std::clamp((e.mSignalDb[i] - e.mFloorDb[i] - 6.0) / 12.0, 0.0, 1.0), v);
        w[i] = v * e.mExclusionWeight[i] * e.mRangeWeight[i];
    }
    bool any = false;
    for (int i = 0; i < kBandCount; ++i) {
        double g = 0.0;
        if (e.mBandEnabled[i])
            for (int j = 0; j < kBandCount; ++j) g += e.mInverseInteraction[i][j] * w[j];
        g = std::clamp(g, -24.0, 24.0);
        double cur = e.mCurrentGainDb[i];
        const double rate = std::abs(cur) > std::abs(g) || cur * g < 0 ? e.mShrinkCoef : e.mGrowCoef;
        cur += std::clamp((g - cur) * rate, -0.05, 0.05);
        if (std::abs(g - cur) < 0.005) cur = g;
        e.mCurrentGainDb[i] = cur;
        if (std::abs(cur - e.mAppliedGainDb[i]) >= 0.01 || (cur == g && cur != e.mAppliedGainDb[i])) {
            e.mAppliedGainDb[i] = cur;
            e.mEqSections[0][i].c = e.mEqSections[1][i].c = DesignPeakFromShape(e.mPeakShape[i].cosW0, e.mPeakShape[i].alpha, cur);
        }
        any = any || e.mAppliedGainDb[i] != 0.0;
    }
    if (!any && e.mEqActive)
        for (auto& channel : e.mEqSections)
            for (Biquad& section : channel) section.ClearState();
    e.mEqActive = any;
}

// The signal path one sample at a time, as the algorithm states it.
template <typename T>
void ReferenceProcess(MatchEngine& e, T** in, T** out, int nChannels, int nFrames) {
    if (nChannels < 1) return;
    for (int c = 2; c < nChannels; ++c)
        if (out[c] != in[c]) std::memcpy(out[c], in[c], sizeof(T) * nFrames);
    const int nc = std::min(nChannels, 2);
    for (int n = 0; n < nFrames; ++n) {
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
        for (CrossfadeCascade* f : {&e.mHighPass, &e.mLowPass})
            if (f->mFade > 0) f->mFade = std::max(0.0, f->mFade - f->mFadeStep);
        e.mGateMeanSquare += (sumSquares / nc - e.mGateMeanSquare) * e.mGateCoef;
        const double m = sum / nc;
        for (int i = 0; i < kBandCount; ++i) {
            if (!e.mBandEnabled[i]) continue;
            const double u = e.mAnalysisStage2[i].Process(e.mAnalysisStage1[i].Process(m));
            e.mBandPower[i] += (u * u - e.mBandPower[i]) * e.mBandPowerCoef;
        }
        if (e.mOutputGain != e.mOutputGainTarget) {
            e.mOutputGain += (e.mOutputGainTarget - e.mOutputGain) * e.mOutputGainCoef;
            if (std::abs(e.mOutputGain - e.mOutputGainTarget) < 1e-6) e.mOutputGain = e.mOutputGainTarget;
        }
        for (int c = 0; c < nc; ++c) {
            double v = y[c];
            if (e.mEqActive)
                for (int i = 0; i < kBandCount; ++i)
                    if (e.mBandEnabled[i]) v = e.mEqSections[c][i].Process(v);
            if (e.mOutputGain != 1.0) v *= e.mOutputGain;
            out[c][n] = static_cast<T>(v);
        }
        if (++e.mSampleCounter == kTickSamples) {
            e.mSampleCounter = 0;
            PlainTick(e);
        }
    }
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void ExpectSameBiquads(const Biquad* a, const Biquad* b, int n, const std::string& what) {
    for (int k = 0; k < n; ++k) {
        ASSERT_TRUE(SameBits(a[k].z1, b[k].z1) && SameBits(a[k].z2, b[k].z2)) << what << " section " << k;
        ASSERT_TRUE(a[k].c == b[k].c) << what << " coefficients " << k;
    }
}

void ExpectSameState(const MatchEngine& a, const MatchEngine& b) {
    for (int c = 0; c < 2; ++c) {
        ExpectSameBiquads(a.mHighPass.mNew[c], b.mHighPass.mNew[c], 4, "hp new");
        ExpectSameBiquads(a.mHighPass.mOld[c], b.mHighPass.mOld[c], 4, "hp old");
        ExpectSameBiquads(a.mLowPass.mNew[c], b.mLowPass.mNew[c], 4, "lp new");
        ExpectSameBiquads(a.mLowPass.mOld[c], b.mLowPass.mOld[c], 4, "lp old");
        ExpectSameBiquads(a.mPreEqSections[c], b.mPreEqSections[c], 4, "pre-eq");
        ExpectSameBiquads(a.mEqSections[c], b.mEqSections[c], kBandCount, "eq");
    }
    ExpectSameBiquads(a.mAnalysisStage1, b.mAnalysisStage1, kBandCount, "analysis 1");
    ExpectSameBiquads(a.mAnalysisStage2, b.mAnalysisStage2, kBandCount, "analysis 2");
    for (int i = 0; i < kBandCount; ++i) {
        ASSERT_TRUE(SameBits(a.mBandPower[i], b.mBandPower[i])) << "band power " << i;
        ASSERT_TRUE(SameBits(a.mAppliedGainDb[i], b.mAppliedGainDb[i])) << "applied gain " << i;
        ASSERT_TRUE(SameBits(a.mSmoothedBalance[i], b.mSmoothedBalance[i])) << "balance " << i;
        ASSERT_TRUE(SameBits(a.mCurrentGainDb[i], b.mCurrentGainDb[i])) << "current gain " << i;
        ASSERT_TRUE(SameBits(a.mSmoothedPower[i], b.mSmoothedPower[i])) << "smoothed power " << i;
        ASSERT_TRUE(SameBits(a.mSignalDb[i], b.mSignalDb[i])) << "signal level " << i;
        ASSERT_TRUE(SameBits(a.mFloorDb[i], b.mFloorDb[i])) << "floor " << i;
        ASSERT_TRUE(SameBits(a.mBandLevelDb[i], b.mBandLevelDb[i])) << "band level " << i;
        ASSERT_TRUE(SameBits(a.mLearnSum[i], b.mLearnSum[i])) << "learning sum " << i;
    }
    for (int k = 0; k < 4; ++k)
        ASSERT_TRUE(SameBits(a.mPreEqCurrent[k].freqHz, b.mPreEqCurrent[k].freqHz) && SameBits(a.mPreEqCurrent[k].gainDb, b.mPreEqCurrent[k].gainDb) &&
                    SameBits(a.mPreEqCurrent[k].q, b.mPreEqCurrent[k].q))
            << "pre-EQ values " << k;
    ASSERT_TRUE(SameBits(a.mHpHz, b.mHpHz) && SameBits(a.mLpHz, b.mLpHz)) << "filter frequencies";
    ASSERT_EQ(a.mPreEqActive, b.mPreEqActive);
    ASSERT_EQ(a.mGateOpen, b.mGateOpen);
    ASSERT_EQ(a.mBelowCount, b.mBelowCount);
    ASSERT_TRUE(SameBits(a.mGateMeanSquare, b.mGateMeanSquare));
    ASSERT_TRUE(SameBits(a.mOutputGain, b.mOutputGain));
    ASSERT_TRUE(SameBits(a.mHighPass.mFade, b.mHighPass.mFade));
    ASSERT_TRUE(SameBits(a.mLowPass.mFade, b.mLowPass.mFade));
    ASSERT_EQ(a.mSampleCounter, b.mSampleCounter);
    ASSERT_EQ(a.mAboveCount, b.mAboveCount);
    ASSERT_EQ(a.mEqActive, b.mEqActive);
}

struct Scenario {
    const char* name;
    int channels;
    double sampleRate;
    bool inPlace;
    bool everything; // HP/LP, pre-EQ, target and a slope change mid-run
    int hpSlope = 18, lpSlope = 48; // the slopes before the change
    bool preEq = true;              // the pre-EQ boosts and cuts from the start
};

EngineSettings BusySettings(const Scenario& sc) {
    EngineSettings s;
    s.amount = 1;
    s.speed = 1;
    s.hpOn = s.lpOn = true;
    s.hpFreqHz = 60;
    s.lpFreqHz = 12000;
    s.hpSlope = sc.hpSlope;
    s.lpSlope = sc.lpSlope;
    s.outputDb = 3;
    if (sc.preEq)
        for (int k = 0; k < 4; ++k) s.preEqBands[k].gainDb = k % 2 ? 4 : -2;
    return s;
}

const char* KernelName(MatchEngine::Kernels k) {
    switch (k) {
    case MatchEngine::Kernels::kSse2: return "SSE2";
    case MatchEngine::Kernels::kAvx2: return "AVX2";
    case MatchEngine::Kernels::kAvx512: return "AVX-512";
    }
    return "?";
}

template <typename T>
void RunScenario(const Scenario& sc, MatchEngine::Kernels kernels) {
    auto fast = std::make_unique<MatchEngine>();
    fast->UseKernels(kernels);
    SCOPED_TRACE(std::string(sc.name) + (std::is_same_v<T, float> ? " float, " : " double, ") +
                 KernelName(fast->ActiveKernels()) + " kernels");
    if (sc.everything) fast->ApplySettings(BusySettings(sc));
    fast->Prepare(sc.sampleRate);
    if (sc.everything) {
        BalanceCurve target;
        for (int i = 0; i < kBandCount; ++i) target[i] = (i % 3) - 1.0;
        fast->ApplyTarget(target);
    }
    auto ref = std::make_unique<MatchEngine>(*fast);

    std::mt19937 rng(11);
    std::normal_distribution<double> noise(0.0, 0.2);
    const int blockSizes[] = {1, 31, 100, 512, 7, 64, 333};
    const int nc = sc.channels;
    for (int round = 0; round < 60; ++round) {
        const int frames = blockSizes[round % 7];
        std::vector<std::vector<T>> inBuf(nc, std::vector<T>(frames)), fastOut(nc, std::vector<T>(frames)),
            refOut(nc, std::vector<T>(frames));
        for (auto& ch : inBuf)
            for (T& x : ch) x = static_cast<T>(round > 40 && round < 45 ? 0.0 : noise(rng)); // a gap closes the gate
        std::vector<std::vector<T>> fastIn = inBuf, refIn = inBuf;
        std::vector<T*> fi(nc), fo(nc), ri(nc), ro(nc);
        for (int c = 0; c < nc; ++c) {
            fi[c] = fastIn[c].data();
            ri[c] = refIn[c].data();
            fo[c] = sc.inPlace ? fi[c] : fastOut[c].data();
            ro[c] = sc.inPlace ? ri[c] : refOut[c].data();
        }
        if (sc.everything && round == 10) {
            fast->StartLearning();
            ref->StartLearning();
        }
        // A slope change starts both crossfades; the HP and one pre-EQ band glide.
        EngineSettings s = BusySettings(sc);
        s.hpSlope = 36;
        s.lpSlope = 6;
        s.hpFreqHz = 90;
        s.preEqBands[1].gainDb = -6;
        if (sc.everything && round == 20) {
            fast->ApplySettings(s);
            ref->ApplySettings(s);
        }
        // A shelf switched to a peak redesigns the whole pre-EQ while another band glides.
        if (sc.everything && round == 35) {
            s.preEqBands[0].shelf = false;
            s.preEqBands[2].gainDb = 5;
            fast->ApplySettings(s);
            ref->ApplySettings(s);
        }
        fast->Process(fi.data(), fo.data(), nc, frames);
        ReferenceProcess(*ref, ri.data(), ro.data(), nc, frames);
        for (int c = 0; c < nc; ++c)
            for (int n = 0; n < frames; ++n)
                ASSERT_TRUE(SameBits(double(fo[c][n]), double(ro[c][n])))
                    << "round " << round << " channel " << c << " frame " << n;
        ExpectSameState(*fast, *ref);
    }
    if (sc.everything) {
        EXPECT_TRUE(fast->mEqActive) << "the scenario must engage the peaking sections";
    }
}

const Scenario kScenarios[] = {
    {"idle mono", 1, 48000, false, false},
    {"idle stereo in place", 2, 48000, true, false},
    {"busy mono 44.1k", 1, 44100, false, true},
    {"busy stereo 48k", 2, 48000, false, true},
    {"busy stereo in place 96k", 2, 96000, true, true},
    {"busy stereo 22.05k (disabled bands)", 2, 22050, false, true},
    {"busy three channels", 3, 48000, false, true},
    // An odd number of sections in one channel's path (the wide kernels pair them up).
    {"busy stereo 32k (odd section count)", 2, 32000, false, true, 6, 12},
    {"busy mono 32k (odd section count)", 1, 32000, true, true, 18, 24},
    // HP and LP at 12 dB/oct and the peaking sections, the plug-in's usual path, until the change.
    {"usual stereo 48k", 2, 48000, false, true, 12, 12, false},
    {"usual stereo 32k (odd section count)", 2, 32000, true, true, 6, 12, false},
};

// Every kernel set up to the best this CPU runs (the others fall back to it).
TEST(FastPath, MatchesThePlainAlgorithmBitForBit) {
    using K = MatchEngine::Kernels;
    for (const K kernels : {K::kSse2, K::kAvx2, K::kAvx512}) {
        if (kernels > MatchEngine::BestKernels()) continue;
        for (const Scenario& sc : kScenarios) {
            RunScenario<double>(sc, kernels);
            RunScenario<float>(sc, kernels);
        }
    }
}

} // namespace

namespace {

// The filter loss as its formula reads, with no cached terms.
double PlainFilterLossDb(const MatchEngine& e, int band) {
    if (!e.mSettings.hpOn && !e.mSettings.lpOn) return 0.0;
    const double kH = std::tan(M_PI * e.mHpTargetHz / e.mSampleRate);
    const double kL = std::tan(M_PI * e.mLpTargetHz / e.mSampleRate);
    const double nH = SnapSlopeDbPerOct(e.mHpSlopeDb) / 6, nL = SnapSlopeDbPerOct(e.mLpSlopeDb) / 6;
    double sum = 0.0, total = 0.0;
    for (const SubPoint& p : e.mSubPoints[band]) {
        double h = 1.0;
        if (e.mSettings.hpOn) h = 1.0 / (1.0 + std::pow(kH / p.tanWarp, 2.0 * nH));
        if (e.mSettings.lpOn) h = h / (1.0 + std::pow(p.tanWarp / kL, 2.0 * nL));
        sum += p.weight * h;
        total += p.weight;
    }
    return 10.0 * std::log10((sum + 1e-30) / (total + 1e-30));
}

TEST(FastPath, CachedFilterLossTermsGiveThePlainFormulasResult) {
    struct Case {
        double fs;
        bool hp, lp;
        double hpHz, lpHz;
        int hpSlope, lpSlope;
    };
    const Case cases[] = {{48000, true, false, 100, 20000, 12, 12}, {48000, true, true, 300, 5000, 30, 48},
                          {44100, false, true, 20, 1500, 6, 18},    {96000, true, true, 40, 16000, 24, 36},
                          {48000, true, true, 300, 5000, 30, 48}};
    auto e = std::make_unique<MatchEngine>();
    for (const Case& c : cases) {
        EngineSettings s;
        s.hpOn = c.hp;
        s.lpOn = c.lp;
        s.hpFreqHz = c.hpHz;
        s.lpFreqHz = c.lpHz;
        s.hpSlope = c.hpSlope;
        s.lpSlope = c.lpSlope;
        e->ApplySettings(s);
        e->Prepare(c.fs);
        // Settings moved after Prepare reuse or refresh the cache; both must match.
        s.hpFreqHz *= 1.5;
        e->ApplySettings(s);
        for (int i = 0; i < kBandCount; ++i) {
            if (!e->mBandEnabled[i]) continue;
            EXPECT_TRUE(SameBits(e->FilterLossDb(i), PlainFilterLossDb(*e, i))) << "fs " << c.fs << " band " << i;
        }
    }
}

TEST(FastPath, MagnitudeAtAPrecomputedPointIsTheSame) {
    const BiquadCoeffs designs[] = {DesignPeak(1000, 6, 2.1, 48000), DesignShelf(true, 8000, -4, 0.707, 44100),
                                    DesignBandPass(250, 2.14, 96000)};
    for (const BiquadCoeffs& d : designs)
        for (double f : {31.0, 100.0, 1007.94, 16127.0})
            EXPECT_TRUE(SameBits(d.MagnitudeDb(f, 48000), d.MagnitudeDb(UnitCirclePoint::At(f, 48000)))) << f;
}

} // namespace
