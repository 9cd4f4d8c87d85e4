// A high- or low-pass cascade that can change its slope without a click: the previous cascade
// keeps running and is faded out over 20 ms while the new one starts from silence.
#pragma once

#include "Biquad.h"

#include <algorithm>
#include <cstdint>

namespace alvemorne {

struct CrossfadeCascade {
    Biquad mNew[2][4];
    Biquad mOld[2][4];
    int32_t mNewCount = 0;
    int32_t mOldCount = 0;
    double mFade = 0;     // weight of mOld in the output
    double mFadeStep = 1; // per-sample fall of mFade, set by MatchEngine::Prepare

    // Audio thread. Runs channel ch (0 or 1) on one sample; the fade advances separately.
    double Process(int ch, double x) {
        double y = x;
        for (int k = 0; k < mNewCount; ++k) y = mNew[ch][k].Process(y);
        if (mFade > 0) {
            double yOld = x;
            for (int k = 0; k < mOldCount; ++k) yOld = mOld[ch][k].Process(yOld);
            y = y + (yOld - y) * mFade;
        }
        return y;
    }

    // Once per sample, after every channel of that sample ran.
    void AdvanceFade() {
        if (mFade > 0) mFade = std::max(0.0, mFade - mFadeStep);
    }

    // Clears the running cascade's states and stops a fade; coefficients and mOld stay.
    void Reset() {
        for (auto& channel : mNew)
            for (auto& section : channel) section.ClearState();
        mFade = 0;
    }

    // Hands the running cascade, states included, to the fade-out; the caller then redesigns mNew.
    void StartCrossfade() {
        for (int ch = 0; ch < 2; ++ch)
            for (int k = 0; k < 4; ++k) mOld[ch][k] = mNew[ch][k];
        mOldCount = mNewCount;
        Reset();
        mFade = 1;
    }

    // Copies a design's coefficients into both channels, keeping the section states.
    void SetDesign(const ButterworthDesign& d) {
        for (int ch = 0; ch < 2; ++ch)
            for (int k = 0; k < d.count; ++k) mNew[ch][k].c = d.sections[k];
        mNewCount = d.count;
    }
};

} // namespace alvemorne
