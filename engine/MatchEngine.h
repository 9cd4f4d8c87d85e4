// The tone-matching engine: HP/LP cascades, pre-EQ, twelve-band analysis, twelve adaptive
// peaking sections and output gain, steered every 32 samples towards a target balance.
//
// Single-threaded by contract: only the owning thread (the audio thread for the plug-in's
// engine, the reference worker for a private one) calls anything here. Nothing allocates,
// locks, throws or makes a system call. Members are public so the owner can read the
// published values (band powers, applied gains, gate, target) after each block.
#pragma once

#include "BalanceCurve.h"
#include "BandTables.h"
#include "Biquad.h"
#include "CrossfadeCascade.h"
#include "EngineMath.h"
#include "EngineSettings.h"

#include <cstdint>

namespace alvemorne {

struct PeakShape {
    double cosW0 = 1; // cos(2 pi fc / fs)
    double alpha = 0; // sin(2 pi fc / fs) / (2 kBandQ)
};

struct SubPoint {
    double tanWarp = 1; // tan(pi f / fs) of a frequency near a band centre
    double weight = 0;  // the band's two-stage band-pass power response there
};

struct PreEqValues {
    double freqHz = 1000;
    double gainDb = 0;
    double q = 1;
};

inline constexpr int kHistoryRows = 512;
// Most sections one channel's signal runs through: HP, LP, pre-EQ and peaking.
inline constexpr int kMaxChainSections = 4 + 4 + 4 + kBandCount;
inline constexpr int kSubPointCount = 31;

class MatchEngine {
public:
    // --- Setup (owning thread, before or between blocks) ---

    // Lays out bands, analysis filters, loss sub-points, the interaction matrix and the time
    // constants for sampleRate, then resets. Keeps the target. Safe for any positive rate.
    void Prepare(double sampleRate);
    // Hands over a new snapshot (non-finite fields count as their defaults) and recomputes the
    // derived data. Before the first Prepare the snapshot takes effect without any glide.
    void ApplySettings(const EngineSettings& settings);
    // Recomputes time constants, filter targets, pre-EQ targets, weights, limits and offsets.
    void UpdateDerived();
    // Level change in dB (<= 0) the enabled HP/LP cause over band i on broadband material.
    double FilterLossDb(int band) const;
    void BuildInteractionMatrix();
    void UpdateBandNormalisation();
    // Redesigns both cascades at these frequencies, keeping their states.
    void SetFilterFrequencies(double hpHz, double lpHz);

    // --- Signal path (audio thread, never allocates) ---

    // Processes nFrames of nChannels; in and out may be the same buffers. Channels past the
    // second are copied through. T is double (the plug-in) or float (file learning).
    template <typename T>
    void Process(T** in, T** out, int nChannels, int nFrames);
    // Instruction sets the signal path is built for. All compute the same bits: SSE2 packs two
    // lanes to a register, AVX2 four (256-bit ymm registers); AVX-512 (F and VL) runs the AVX2
    // code with 32 ymm registers instead of 16 (and 512-bit zmm for a few wide copies).
    enum class Kernels { kSse2, kAvx2, kAvx512 };
    // The best kernels this CPU runs; the engine starts with them. Any thread, no system call.
    static Kernels BestKernels();
    // Picks kernels, at most the best this CPU runs. Owning thread, between blocks.
    void UseKernels(Kernels kernels);
    Kernels ActiveKernels() const { return mKernels; }
    // Clears the running state; keeps the target, the settings and the designs.
    void Reset();
    void UpdatePreEqCoefficients();
    void GlidePreEq();

    // --- Control tick and targets (owning thread, between blocks) ---

    void Tick();
    void ApplyTarget(const BalanceCurve& v);
    void ClearTarget();
    void RestoreTarget(const double first[kBandCount], const double second[kBandCount]);
    void StartLearning();
    void CancelLearning();
    // Fraction of the three seconds of gated signal collected so far, 0..1.
    double LearnProgress() const;

    // --- State, in the documented order ---
    double mSampleRate = 48000;
    EngineSettings mSettings;
    bool mBandEnabled[kBandCount] = {};
    Biquad mAnalysisStage1[kBandCount];
    Biquad mAnalysisStage2[kBandCount];
    PeakShape mPeakShape[kBandCount];
    Biquad mEqSections[2][kBandCount];
    double mInverseInteraction[kBandCount][kBandCount] = {};
    double mBandPower[kBandCount] = {};
    double mSmoothedBalance[kBandCount] = {};
    double mSignalDb[kBandCount] = {};
    double mFloorDb[kBandCount] = {};
    double mAppliedGainDb[kBandCount] = {};
    double mCurrentGainDb[kBandCount] = {};
    double mExclusionWeight[kBandCount] = {};
    double mRangeWeight[kBandCount] = {};
    double mBandMaxBoostDb[kBandCount] = {};
    double mBandMaxCutDb[kBandCount] = {};
    double mGrowCoef = 0;
    double mShrinkCoef = 0;
    double mLevelHistory[kHistoryRows][kBandCount] = {};
    double mBandLevelDb[kBandCount] = {};
    double mSmoothedPower[kBandCount] = {};
    SubPoint mSubPoints[kBandCount][kSubPointCount];
    CrossfadeCascade mHighPass;
    CrossfadeCascade mLowPass;
    int32_t mHpSlopeDb = 12;
    int32_t mLpSlopeDb = 12;
    Biquad mPreEqSections[2][4];
    PreEqValues mPreEqCurrent[4];
    PreEqValues mPreEqTarget[4];
    bool mPreEqInitialised = false;
    bool mPreEqActive = false;
    bool mPreEqShelfChanged = false;
    double mHpHz = 0; // 0: not designed yet
    double mLpHz = 0;
    double mHpTargetHz = 20;
    double mLpTargetHz = 20000;
    double mOutputGain = 1;
    double mOutputGainTarget = 1;
    double mOutputGainCoef = 0;
    double mTargetMinusCurve[kBandCount] = {};
    double mTargetBalance[kBandCount] = {};
    double mLearnSum[kBandCount] = {};
    double mUserCurveDb[kBandCount] = {};
    double mTargetOffsetDb[kBandCount] = {};
    double mBandNormDb[kBandCount] = {};
    double mNormSampleRate = 0;
    bool mHasTarget = false;
    bool mLearning = false;
    int32_t mLearnCount = 0;
    int32_t mHistoryIndex = 0;
    int32_t mAboveCount = 0;
    int32_t mBelowCount = 0;
    int32_t mDelayTicks = 1;
    int32_t mSettleTicks = 1;
    double mGateMeanSquare = 0;
    double mGateCoef = 0;
    double mBandPowerCoef = 0;
    double mBalanceCoef = 0;
    double mFloorCoef = 0;
    int32_t mSampleCounter = 0;
    bool mEqActive = false;
    bool mGateOpen = false;

private:

    // FilterLossDb's Butterworth terms 1 + (k / t)^(2N) per sub-point, kept while the filter's
    // target and slope stay (UpdateDerived runs on every parameter move; these need powers).
    struct LossTerms {
        double freqHz = -1; // -1: stale
        int32_t slopeDb = 0;
        double term[kBandCount][kSubPointCount] = {};
    };
    const LossTerms& FreshLossTerms(LossTerms& cache, bool highPass, double freqHz, int32_t slopeDb) const;

    // The tick, built for the x86-64 baseline and for AVX2 (then with the gain law and the peak
    // designs four bands to a register, all in one function).
    template <bool Wide>
    void TickBody();
    void TickBase();
    void TickWide();
    void RunGainLaw(int midCount);
    // The same law four bands to a register.
    void RunGainLawFourLanes(int midCount);
    // Redesigns the peaking sections of these bands for their applied gains.
    template <bool Wide>
    void RedesignPeaks(const int* bands, int count);
    // Pre-EQ band k's sections from mPreEqCurrent[k]; then mPreEqActive from all four bands
    // (their states cleared when none is active).
    void RedesignPreEqBand(int k);
    void SettlePreEqActive();

    UnitCirclePoint mBandPoint[kBandCount]; // band centres on the unit circle at mSampleRate
    // mInverseInteraction by columns, so the tick sums all twelve rows four at a time.
    double mInverseByColumn[kBandCount][kBandCount] = {};

    mutable LossTerms mHpLoss, mLpLoss;
    // Processes nFrames in segments that end at the ticks. Wide selects the four-lane register
    // layout; ProcessAvx2 and ProcessAvx512 are that code built for those instruction sets.
    template <typename T, int NC, bool Wide>
    void ProcessSegments(T** in, T** out, int nFrames);
    template <typename T, int NC>
    void ProcessAvx2(T** in, T** out, int nFrames);
    template <typename T, int NC>
    void ProcessAvx512(T** in, T** out, int nFrames);
    // Runs len samples from offset; no tick falls inside, so every flag holds throughout.
    template <typename T, int NC, bool Wide, class Bank>
    void RunSegment(Bank& bank, T** in, T** out, int offset, int len);
    // Runs from offset through the ticks to the block's end, or to a tick that switches the
    // peaking sections on or off; returns where it stopped. Only while TicksKeepTheFilters.
    template <typename T, int NC, bool Wide, class Bank>
    int RunThroughTicks(Bank& bank, T** in, T** out, int offset, int nFrames);
    // No tick of this block can change the HP/LP or pre-EQ coefficients or the fades' course.
    bool TicksKeepTheFilters() const;
    // The sections one channel runs through, in order (both channels side by side): HP, LP and
    // pre-EQ when withFilters, then the peaking sections; tap is the number before the peaks.
    int ChainSections(Biquad* (&sections)[2][kMaxChainSections], bool withFilters, int& tap);
    Kernels mKernels = BestKernels();
};

extern template void MatchEngine::Process<double>(double**, double**, int, int);
extern template void MatchEngine::Process<float>(float**, float**, int, int);

} // namespace alvemorne
