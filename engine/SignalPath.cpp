// The per-sample signal path, the reset and the pre-EQ glide.
#include "MatchEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace alvemorne {

template <typename T>
void MatchEngine::Process(T** in, T** out, int nChannels, int nFrames) {
    if (nChannels < 1) return;
    for (int c = 2; c < nChannels; ++c)
        if (out[c] != in[c]) std::memmove(out[c], in[c], sizeof(T) * static_cast<size_t>(std::max(nFrames, 0)));

    const int nc = std::min(nChannels, 2);
    for (int n = 0; n < nFrames; ++n) {
        const bool hpOn = mSettings.hpOn, lpOn = mSettings.lpOn;
        double y[2];
        double sum = 0.0, sumSquares = 0.0;
        for (int c = 0; c < nc; ++c) {
            double x = static_cast<double>(in[c][n]);
            if (hpOn) x = mHighPass.Process(c, x);
            if (lpOn) x = mLowPass.Process(c, x);
            if (mPreEqActive)
                for (Biquad& section : mPreEqSections[c]) x = section.Process(x);
            y[c] = x;
            sum += x;
            sumSquares += x * x;
        }
        mHighPass.AdvanceFade();
        mLowPass.AdvanceFade();

        mGateMeanSquare += (sumSquares / nc - mGateMeanSquare) * mGateCoef;

        const double mono = sum / nc;
        for (int i = 0; i < kBandCount; ++i) {
            if (!mBandEnabled[i]) continue;
            const double u = mAnalysisStage2[i].Process(mAnalysisStage1[i].Process(mono));
            mBandPower[i] += (u * u - mBandPower[i]) * mBandPowerCoef;
        }

        if (mOutputGain != mOutputGainTarget) {
            mOutputGain += (mOutputGainTarget - mOutputGain) * mOutputGainCoef;
            if (std::abs(mOutputGain - mOutputGainTarget) < 1e-6) mOutputGain = mOutputGainTarget;
        }

        for (int c = 0; c < nc; ++c) {
            double v = y[c];
            if (mEqActive)
                for (int i = 0; i < kBandCount; ++i)
                    if (mBandEnabled[i]) v = mEqSections[c][i].Process(v);
            if (mOutputGain != 1.0) v *= mOutputGain;
            out[c][n] = static_cast<T>(v);
        }

        if (++mSampleCounter == kTickSamples) {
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
