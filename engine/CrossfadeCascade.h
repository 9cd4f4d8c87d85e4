// A high- or low-pass cascade that can change its slope without a click: the previous cascade
// keeps running and is faded out over 20 ms while the new one starts from silence. The signal
// path runs both (MatchEngine, SignalPath.cpp); this holds their state and the transitions.
#pragma once

#include "Biquad.h"

#include <cstdint>

namespace alvemorne {

struct CrossfadeCascade {
    Biquad mNew[2][4];
    Biquad mOld[2][4];
    int32_t mNewCount = 0;
    int32_t mOldCount = 0;
    double mFade = 0;     // weight of mOld in the output
    double mFadeStep = 1; // per-sample fall of mFade, set by MatchEngine::Prepare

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
