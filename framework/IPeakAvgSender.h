// Level meter sender: the audio thread measures the held peak and the smoothed average of each
// window of samples and queues them; the UI thread hands the queued levels to the meter control.
#pragma once

#include "Constants.h"
#include "IEditorDelegate.h"
#include "SpscQueue.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace iplug {

// Audio thread, never allocates: the largest magnitude of x[0 .. n) and the sum of the squares
// (rmsMode) or of the magnitudes. The meter only needs the levels, not one order of summation,
// so four partial sums keep the loop short.
void WindowPeakAndSum(const double* x, int n, bool rmsMode, double& peak, double& sum);

// Levels of one channel, linear amplitudes.
struct PeakAvgLevel {
    float peak = 0;
    float average = 0;
};

template <int MAXNC = 1>
struct PeakAvgData {
    int ctrlTag = kNoTag;
    int nChans = MAXNC;
    int chanOffset = 0;
    std::array<PeakAvgLevel, MAXNC> vals{};
};

template <int MAXNC = 1, int QUEUE_SIZE = 64>
class IPeakAvgSender {
public:
    using Data = PeakAvgData<MAXNC>;

    // Levels at or below minThresholdDb are not sent. rmsMode averages powers, otherwise
    // magnitudes. The average rises and falls with the attack and decay times; the peak is held
    // for peakHoldTimeMs, then falls at the decay rate.
    explicit IPeakAvgSender(double minThresholdDb = -90., bool rmsMode = true, float windowSizeMs = 5.f,
                            float attackTimeMs = 1.f, float decayTimeMs = 100.f, float peakHoldTimeMs = 500.f)
        : mThreshold(float(std::pow(10.0, minThresholdDb / 20.0))), mRmsMode(rmsMode), mWindowMs(windowSizeMs),
          mAttackMs(attackTimeMs), mDecayMs(decayTimeMs), mHoldMs(peakHoldTimeMs) {
        Reset(44100.);
    }

    // Processing stopped (UI thread, or the processing thread in its switch-off call); clears the
    // measurement, never the queue, which belongs to the two running sides.
    void Reset(double sampleRate) {
        const double sr = sampleRate > 0 && std::isfinite(sampleRate) ? sampleRate : 44100.;
        mWindowSamples = std::max(1, int(std::lround(mWindowMs * 0.001 * sr)));
        const double windowMs = 1000.0 * mWindowSamples / sr;
        mAttackCoeff = mAttackMs > 0 ? float(std::exp(-windowMs / mAttackMs)) : 0.f;
        mDecayCoeff = mDecayMs > 0 ? float(std::exp(-windowMs / mDecayMs)) : 0.f;
        mHoldWindows = std::max(0, int(std::lround(mHoldMs / windowMs)));
        mCount = 0;
        for (Channel& c : mChannels) c = Channel{};
    }

    // Audio thread; wait-free, never allocates. Reads nChans channels from inputs[chanOffset].
    // A full queue drops the window's levels.
    void ProcessBlock(const double* const* inputs, int nFrames, int ctrlTag = kNoTag, int nChans = MAXNC,
                      int chanOffset = 0) {
        if (!inputs || nFrames <= 0) return;
        const int nc = std::clamp(nChans, 0, MAXNC);
        for (int i = 0; i < nFrames;) {
            const int n = std::min(nFrames - i, mWindowSamples - mCount);
            for (int c = 0; c < nc; ++c) {
                const double* in = inputs[chanOffset + c];
                if (in) Accumulate(in + i, n, mChannels[size_t(c)]);
            }
            i += n;
            mCount += n;
            if (mCount >= mWindowSamples) EndWindow(nc, ctrlTag, chanOffset);
        }
    }

    // UI thread: delivers every queued window to the control with its tag (dropped there
    // without an editor), so the queue never backs up.
    void TransmitData(IEditorDelegate& dlg) {
        Data d;
        while (mQueue.Pop(d)) dlg.SendControlMsgFromDelegate(d.ctrlTag, kUpdateMessage, int(sizeof(d)), &d);
    }

private:
    struct Channel;

    // Peak and sum of one channel's samples within a window.
    void Accumulate(const double* x, int n, Channel& ch) const {
        double p = 0, s = 0;
        WindowPeakAndSum(x, n, mRmsMode, p, s);
        if (!std::isfinite(p) || !std::isfinite(s)) {
            // A stray NaN or infinity would stick in the average for good: count it as silence.
            p = s = 0;
            for (int k = 0; k < n; ++k) {
                const double v = std::isfinite(x[k]) ? x[k] : 0.0;
                p = std::max(p, std::fabs(v));
                s += mRmsMode ? v * v : std::fabs(v);
            }
        }
        ch.windowPeak = std::max(ch.windowPeak, p);
        ch.windowSum += s;
    }

    struct Channel {
        double windowPeak = 0;
        double windowSum = 0;
        float heldPeak = 0;
        int holdLeft = 0;
        float average = 0;
    };

    void EndWindow(int nc, int ctrlTag, int chanOffset) {
        Data d;
        d.ctrlTag = ctrlTag;
        d.nChans = nc;
        d.chanOffset = chanOffset;
        bool audible = false;
        for (int c = 0; c < nc; ++c) {
            Channel& ch = mChannels[size_t(c)];
            const double mean = ch.windowSum / mWindowSamples;
            const float level = float(mRmsMode ? std::sqrt(mean) : mean);
            const float coeff = level > ch.average ? mAttackCoeff : mDecayCoeff;
            ch.average = level + coeff * (ch.average - level);
            const float peak = float(ch.windowPeak);
            if (peak >= ch.heldPeak) {
                ch.heldPeak = peak;
                ch.holdLeft = mHoldWindows;
            } else if (ch.holdLeft > 0) {
                --ch.holdLeft;
            } else {
                ch.heldPeak = std::max(peak, ch.heldPeak * mDecayCoeff);
            }
            ch.windowPeak = 0;
            ch.windowSum = 0;
            d.vals[size_t(c)] = {ch.heldPeak, ch.average};
            audible = audible || ch.heldPeak > mThreshold || ch.average > mThreshold;
        }
        mCount = 0;
        if (audible) mQueue.Push(d);
    }

    const float mThreshold;
    const bool mRmsMode;
    const float mWindowMs, mAttackMs, mDecayMs, mHoldMs;
    int mWindowSamples = 1;
    int mHoldWindows = 0;
    float mAttackCoeff = 0;
    float mDecayCoeff = 0;
    int mCount = 0;
    std::array<Channel, MAXNC> mChannels{};
    SpscQueue<Data, QUEUE_SIZE> mQueue;
};

} // namespace iplug
