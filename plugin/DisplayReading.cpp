// The tone display's frame of core state, read on the UI thread from what the audio thread,
// the reference worker and the parameters hold.
#include "Alvemorne.h"

#include <algorithm>
#include <new>

namespace alvemorne::plugin {

namespace {
constexpr const char* kCouldNotLearn = "COULD NOT LEARN: ";

int SlopeDbPerOct(double choice) {
    const int i = std::clamp(static_cast<int>(choice), 0, kFilterSlopeCount - 1);
    return kFilterSlopesDbPerOct[i];
}
} // namespace

void Alvemorne::MakeDisplayReading(DisplayReading& r) const {
    PublishedAnalysis a;
    if (mPublishedAnalysis.TryRead(a)) {
        std::copy(a.bandGainDb, a.bandGainDb + kBandCount, r.bandGainDb);
        std::copy(a.bandLevelDb, a.bandLevelDb + kBandCount, r.bandLevelDb);
        r.adapting = a.gateOpen;
        r.learning = a.learning;
        r.progress = a.learnProgress;
    } // else the block being written now: the last frame's analysis stays

    const auto value = [this](int param) { return GetParam(param)->Value(); };
    r.idle = value(kParamAmount) <= 0.0;
    r.bypassed = value(kParamBypass) >= 0.5;
    r.hasLearnedTarget = HasLearnedTarget(); // one try: false while the box is being written
    const int32_t status = mReferenceStatus.load(std::memory_order_acquire);
    r.analysingFile = status == kReferenceRunning;
    try {
        std::lock_guard lock(mStateMutex);
        r.targetName.assign(mTargetSource);
        // A failure shows only with its reason: learning from the input, clearing or loading a
        // target empties the reason, and an empty one never shows a bare prefix.
        if (status == kReferenceFailed && !mReferenceError.empty())
            r.errorText.assign(kCouldNotLearn).append(mReferenceError);
        else
            r.errorText.clear();
    } catch (const std::bad_alloc&) {
        // No room for the texts this frame: draw without them rather than fail the frame.
        r.targetName.clear();
        r.errorText.clear();
    }

    const double rate = GetSampleRate();
    r.sampleRate = rate > 0.0 ? rate : 48000.0;
    r.hpOn = value(kParamHPOn) >= 0.5;
    r.hpHz = value(kParamHPFreq);
    r.lpOn = value(kParamLPOn) >= 0.5;
    r.lpHz = value(kParamLPFreq);
    r.hpSlopeDb = SlopeDbPerOct(value(kParamHPSlope));
    r.lpSlopeDb = SlopeDbPerOct(value(kParamLPSlope));
}

} // namespace alvemorne::plugin
