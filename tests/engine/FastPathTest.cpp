// The engine's packed signal path and its control tick must compute exactly, bit for bit, what
// the plain per-sample algorithm computes (engine/PlainAlgorithm.h), on every kernel set this
// CPU runs, for both sample types, across the paths and transitions the plug-in meets.
#include "MatchEngine.h"
#include "Parameters.h"
#include "PlainAlgorithm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace alvemorne;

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
    for (int i = 0; i < kBandCount; ++i) {
        ASSERT_TRUE(SameBits(a.mTargetMinusCurve[i], b.mTargetMinusCurve[i])) << "target minus curve " << i;
        ASSERT_TRUE(SameBits(a.mTargetBalance[i], b.mTargetBalance[i])) << "target balance " << i;
    }
    ASSERT_EQ(a.mHasTarget, b.mHasTarget);
    ASSERT_EQ(a.mLearning, b.mLearning);
    ASSERT_EQ(a.mLearnCount, b.mLearnCount);
    ASSERT_EQ(a.mHistoryIndex, b.mHistoryIndex);
    ASSERT_EQ(std::memcmp(a.mLevelHistory, b.mLevelHistory, sizeof a.mLevelHistory), 0) << "level history";
}

// Settings, events and input level of one run. Events run on both engines before a round.
struct Scenario {
    const char* name;
    int channels;
    double sampleRate;
    bool inPlace;
    EngineSettings (*settings)();
    void (*events)(MatchEngine&, int round);
    double (*level)(int round); // noise RMS of the round
    int rounds;
    // What the run was meant to reach and did not, or null: a scenario that never reaches
    // the path it names would compare nothing.
    const char* (*unmet)(const MatchEngine&);
};

// HP/LP, pre-EQ boosts and cuts, Amount 100, Speed 100, Output +3 dB.
template <int HpSlope, int LpSlope, bool PreEq>
EngineSettings Busy() {
    EngineSettings s;
    s.amount = 1;
    s.speed = 1;
    s.hpOn = s.lpOn = true;
    s.hpFreqHz = 60;
    s.lpFreqHz = 12000;
    s.hpSlope = HpSlope;
    s.lpSlope = LpSlope;
    s.outputDb = 3;
    if (PreEq)
        for (int k = 0; k < 4; ++k) s.preEqBands[k].gainDb = k % 2 ? 4 : -2;
    return s;
}

void ApplyRampTarget(MatchEngine& e) {
    BalanceCurve target;
    for (int i = 0; i < kBandCount; ++i) target[i] = (i % 3) - 1.0;
    e.ApplyTarget(target);
}

// A target, learning started, a slope change on both cascades while the HP and one pre-EQ band
// glide, then a shelf switched to a peak (the whole pre-EQ redesigned) while another band glides.
template <int HpSlope, int LpSlope, bool PreEq>
void BusyEvents(MatchEngine& e, int round) {
    EngineSettings s = Busy<HpSlope, LpSlope, PreEq>();
    s.hpSlope = 36;
    s.lpSlope = 6;
    s.hpFreqHz = 90;
    s.preEqBands[1].gainDb = -6;
    if (round == 0) ApplyRampTarget(e);
    if (round == 10) e.StartLearning();
    if (round == 20) e.ApplySettings(s);
    if (round == 35) {
        s.preEqBands[0].shelf = false;
        s.preEqBands[2].gainDb = 5;
        e.ApplySettings(s);
    }
}

double NoiseWithGap(int round) { return round > 40 && round < 45 ? 0.0 : 0.2; } // the gap closes the gate
double Steady(int) { return 0.2; }

const char* NeedsEq(const MatchEngine& e) { return e.mEqActive ? nullptr : "the peaking sections never ran"; }
const char* NeedsNothing(const MatchEngine&) { return nullptr; }

EngineSettings Idle() { return {}; }

// The plug-in's parameter defaults: HP and LP on at 12 dB/oct, Amount 50, the fixed chain of
// fourteen sections.
EngineSettings PluginDefaults() {
    double values[plugin::kNumParams];
    for (int i = 0; i < plugin::kNumParams; ++i) values[i] = plugin::ParamTable()[i].defaultValue;
    return plugin::MakeEngineSettings(values);
}

// The noise floor is measured while the gate stays closed for more than N ticks, then the
// signal 16 dB above it: the boost guard allows (16 - 6) / 12 of the boost limit.
EngineSettings GuardSettings() {
    EngineSettings s = Busy<12, 12, false>();
    s.thresholdDb = -20;
    return s;
}
void BoostingTarget(MatchEngine& e, int round) {
    if (round != 0) return;
    BalanceCurve target;
    for (int i = 0; i < kBandCount; ++i) target[i] = i % 2 ? 6 : -6;
    e.ApplyTarget(target);
}
double QuietThenLoud(int round) { return round < 70 ? 0.03 : 0.2; }
const char* NeedsFloorAndSignal(const MatchEngine& e) {
    for (int i = 0; i < kBandCount; ++i)
        if (e.mBandEnabled[i] && (e.mFloorDb[i] <= -1000 || e.mSignalDb[i] <= -1000)) return "no floor or no signal level";
    return NeedsEq(e);
}

void StartLearningAtOnce(MatchEngine& e, int round) {
    if (round == 0) e.StartLearning();
}
const char* NeedsLearnedTarget(const MatchEngine& e) {
    return !e.mLearning && e.mHasTarget ? nullptr : "learning from the input did not complete";
}

EngineSettings HpAlone() {
    EngineSettings s;
    s.amount = 1;
    s.hpOn = true;
    s.hpFreqHz = 80;
    s.hpSlope = 24;
    return s;
}
void MoveHp(MatchEngine& e, int round) {
    EngineSettings s = HpAlone();
    s.hpFreqHz = 200;
    if (round == 20) e.ApplySettings(s);
}
EngineSettings LpAlone() {
    EngineSettings s;
    s.amount = 1;
    s.lpOn = true;
    s.lpFreqHz = 5000;
    s.lpSlope = 36;
    return s;
}

// Only the HP slope changes: one cascade fades, the other runs on.
void HpSlopeOnly(MatchEngine& e, int round) {
    EngineSettings s = Busy<18, 48, true>();
    s.hpSlope = 6;
    if (round == 15) e.ApplySettings(s);
}

// Both slopes change, then the HP is switched off while both fade and back on after.
void SwitchedMidFade(MatchEngine& e, int round) {
    EngineSettings s = Busy<18, 48, true>();
    s.hpSlope = 48;
    s.lpSlope = 12;
    if (round >= 15) e.ApplySettings(s);
    s.hpOn = false;
    if (round == 17) e.ApplySettings(s);
    s.hpOn = true;
    if (round == 19) e.ApplySettings(s);
    if (round == 15 && !(e.mHighPass.mFade > 0 && e.mLowPass.mFade > 0)) ADD_FAILURE() << "no fade started";
}

// Only the HP slope changes and the HP is switched off while it fades: its fade runs on with
// nothing else changing, and the chain runs on through the ticks.
void OffWhileFading(MatchEngine& e, int round) {
    EngineSettings s = Busy<18, 48, false>();
    s.hpSlope = 36;
    if (round == 15) e.ApplySettings(s);
    s.hpOn = false;
    if (round == 16) e.ApplySettings(s);
    if (round == 16 && !(e.mHighPass.mFade > 0)) ADD_FAILURE() << "the fade has already ended";
}

// The plug-in's defaults with a boosting target, then Amount 0 at Speed 100: every gain glides
// back to 0 dB and the peaking sections switch off at a tick inside a block, which ends the run
// there.
void AmountToZero(MatchEngine& e, int round) {
    BoostingTarget(e, round);
    if (round != 60) return;
    if (!e.mEqActive) ADD_FAILURE() << "the peaking sections are not running yet";
    EngineSettings s = PluginDefaults();
    s.amount = 0;
    s.speed = 1;
    e.ApplySettings(s);
}
// The longest chain with a boosting target, then Amount 0 and 100 in turn at Speed 100, so that
// the peaking sections switch off again and again, at ticks that fall at other points of the
// blocks.
void LongestChainOffAndOn(MatchEngine& e, int round) {
    BoostingTarget(e, round);
    if (round % 300 != 60 && (round % 300 != 0 || round == 0)) return;
    EngineSettings s = Busy<48, 48, true>();
    s.amount = round % 300 == 60 ? 0 : 1;
    s.speed = 1;
    e.ApplySettings(s);
}
const char* NeedsEqSwitchedOff(const MatchEngine& e) {
    return e.mEqActive ? "the peaking sections never switched off" : nullptr;
}

// One section in all: the HP at 12 dB/oct, nothing else runs.
EngineSettings OneSection() {
    EngineSettings s;
    s.hpOn = true;
    s.hpFreqHz = 120;
    return s;
}

const Scenario kScenarios[] = {
    {"idle mono", 1, 48000, false, Idle, nullptr, NoiseWithGap, 60, NeedsNothing},
    {"idle stereo in place", 2, 48000, true, Idle, nullptr, NoiseWithGap, 60, NeedsNothing},
    {"busy mono 44.1k", 1, 44100, false, Busy<18, 48, true>, BusyEvents<18, 48, true>, NoiseWithGap, 60, NeedsEq},
    {"busy stereo 48k", 2, 48000, false, Busy<18, 48, true>, BusyEvents<18, 48, true>, NoiseWithGap, 60, NeedsEq},
    {"busy stereo in place 96k", 2, 96000, true, Busy<18, 48, true>, BusyEvents<18, 48, true>, NoiseWithGap, 60, NeedsEq},
    {"busy stereo 22.05k (disabled bands)", 2, 22050, false, Busy<18, 48, true>, BusyEvents<18, 48, true>, NoiseWithGap, 60,
     NeedsEq},
    {"busy three channels", 3, 48000, false, Busy<18, 48, true>, BusyEvents<18, 48, true>, NoiseWithGap, 60, NeedsEq},
    // An odd number of sections in one channel's path (the wide kernels pair them up).
    {"busy stereo 32k (odd section count)", 2, 32000, false, Busy<6, 12, true>, BusyEvents<6, 12, true>, NoiseWithGap, 60,
     NeedsEq},
    {"busy mono 32k (odd section count)", 1, 32000, true, Busy<18, 24, true>, BusyEvents<18, 24, true>, NoiseWithGap, 60,
     NeedsEq},
    // HP and LP at 12 dB/oct and the peaking sections until the change.
    {"usual stereo 48k", 2, 48000, false, Busy<12, 12, false>, BusyEvents<12, 12, false>, NoiseWithGap, 60, NeedsEq},
    {"usual stereo 32k (odd section count)", 2, 32000, true, Busy<6, 12, false>, BusyEvents<6, 12, false>, NoiseWithGap, 60,
     NeedsEq},
    {"plug-in defaults stereo 48k", 2, 48000, false, PluginDefaults, nullptr, Steady, 90, NeedsEq},
    // The longest chain: HP and LP at 48 dB/oct, every pre-EQ band and the peaking sections.
    {"longest chain stereo 48k", 2, 48000, false, Busy<48, 48, true>, BoostingTarget, Steady, 90, NeedsEq},
    {"longest chain stereo in place 96k", 2, 96000, true, Busy<48, 48, true>, BoostingTarget, NoiseWithGap, 90, NeedsEq},
    {"plug-in defaults mono 44.1k", 1, 44100, true, PluginDefaults, nullptr, Steady, 90, NeedsEq},
    {"plug-in defaults stereo, peaking sections switched off", 2, 48000, false, PluginDefaults, AmountToZero, Steady,
     420, NeedsEqSwitchedOff},
    {"longest chain stereo 32k (odd section count)", 2, 32000, false, Busy<48, 48, true>, BoostingTarget, Steady, 90,
     NeedsEq},
    {"longest chain stereo, peaking sections switched off and on", 2, 48000, false, Busy<48, 48, true>,
     LongestChainOffAndOn, Steady, 900, NeedsEqSwitchedOff},
    {"floor tracking and boost guard stereo 48k", 2, 48000, false, GuardSettings, BoostingTarget, QuietThenLoud, 200,
     NeedsFloorAndSignal},
    {"learning completes mono 22.05k", 1, 22050, false, PluginDefaults, StartLearningAtOnce, Steady, 520,
     NeedsLearnedTarget},
    {"learning completes stereo 48k", 2, 48000, true, PluginDefaults, StartLearningAtOnce, Steady, 1050, NeedsLearnedTarget},
    {"HP alone stereo, gliding", 2, 48000, false, HpAlone, MoveHp, Steady, 60, NeedsEq},
    {"LP alone mono", 1, 48000, false, LpAlone, nullptr, Steady, 60, NeedsEq},
    {"one cascade crossfades stereo", 2, 48000, false, Busy<18, 48, true>, HpSlopeOnly, Steady, 60, NeedsEq},
    {"HP switched off and on mid-fade stereo", 2, 48000, false, Busy<18, 48, true>, SwitchedMidFade, Steady, 60, NeedsEq},
    {"HP switched off while only it fades, stereo", 2, 48000, false, Busy<18, 48, false>, OffWhileFading, Steady, 60, NeedsEq},
    {"one-section chain stereo", 2, 48000, false, OneSection, nullptr, Steady, 40, NeedsNothing},
    {"one-section chain mono", 1, 48000, true, OneSection, nullptr, Steady, 40, NeedsNothing},
};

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
    fast->ApplySettings(sc.settings());
    fast->Prepare(sc.sampleRate);
    auto ref = std::make_unique<MatchEngine>(*fast);

    std::mt19937 rng(11);
    std::normal_distribution<double> noise(0.0, 1.0);
    const int blockSizes[] = {1, 31, 100, 512, 7, 64, 333};
    const int nc = sc.channels;
    for (int round = 0; round < sc.rounds; ++round) {
        const int frames = blockSizes[round % 7];
        const double level = sc.level(round);
        std::vector<std::vector<T>> inBuf(nc, std::vector<T>(frames)), fastOut(nc, std::vector<T>(frames)),
            refOut(nc, std::vector<T>(frames));
        for (auto& ch : inBuf)
            for (T& x : ch) x = static_cast<T>(level * noise(rng));
        std::vector<std::vector<T>> fastIn = inBuf, refIn = inBuf;
        std::vector<T*> fi(nc), fo(nc), ri(nc), ro(nc);
        for (int c = 0; c < nc; ++c) {
            fi[c] = fastIn[c].data();
            ri[c] = refIn[c].data();
            fo[c] = sc.inPlace ? fi[c] : fastOut[c].data();
            ro[c] = sc.inPlace ? ri[c] : refOut[c].data();
        }
        if (sc.events) {
            sc.events(*fast, round);
            sc.events(*ref, round);
        }
        fast->Process(fi.data(), fo.data(), nc, frames);
        plain::Process(*ref, ri.data(), ro.data(), nc, frames);
        for (int c = 0; c < nc; ++c)
            for (int n = 0; n < frames; ++n)
                ASSERT_TRUE(SameBits(double(fo[c][n]), double(ro[c][n])))
                    << "round " << round << " channel " << c << " frame " << n;
        ExpectSameState(*fast, *ref);
    }
    if (const char* unmet = sc.unmet(*fast)) ADD_FAILURE() << "the scenario did not reach its path: " << unmet;
}

// Every kernel set up to the best this CPU runs; a set it lacks is named in the output, since
// this run cannot vouch for it.
TEST(FastPath, MatchesThePlainAlgorithmBitForBit) {
    using K = MatchEngine::Kernels;
    for (const K kernels : {K::kSse2, K::kAvx2, K::kAvx512}) {
        if (kernels > MatchEngine::BestKernels()) {
            std::cout << "[   NOTE   ] " << KernelName(kernels)
                      << " kernels NOT checked: this CPU cannot run them" << std::endl;
            RecordProperty(std::string("unchecked_") + KernelName(kernels), "this CPU cannot run them");
            continue;
        }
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
