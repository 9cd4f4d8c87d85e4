// What the state, idle and editor-size tests share: access to the plug-in's private hand-over
// members, reads of a written chunk, and a record of everything a restore may change.
#pragma once

#include "Alvemorne.h"
#include "ChunkWriter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace alvemorne::plugin {

// The test side of the plug-in's UI-thread and audio-thread members.
class AlvemorneTestAccess {
public:
    static void SetScreenScale(Alvemorne& p, float s) { p.mScreenScale = s; }
    static void SetAccent(Alvemorne& p, int32_t i) { p.mAccentColour.store(i); }
    static bool TakeRebuildRequest(Alvemorne& p) { return p.mRebuildEditor.Take(); }
    static void FollowHostColour(Alvemorne& p) { p.FollowHostColour(); }
    static int32_t LastHostColour(const Alvemorne& p) { return p.mLastHostColour; }
    static void SetApplyingFactoryPreset(Alvemorne& p, bool on) { p.mApplyingFactoryPreset = on; }
    static const std::string& StatusText(const Alvemorne& p) { return p.mStatusText; }
    static bool RestoredTargetPending(const Alvemorne& p) { return p.mRestoredTargetPending.IsRaised(); }
    static bool PresetSnapshotRequested(const Alvemorne& p) { return p.mPresetSnapshotRequested.IsRaised(); }
    static bool RestoredPresetModified(const Alvemorne& p) { return p.mRestoredPresetModified; }
    static void SetPresetModified(Alvemorne& p, bool on) { p.mPresetModified = on; }
    static const MatchEngine& Engine(const Alvemorne& p) { return p.mEngine; }
    static void QueueSaves(Alvemorne& p, std::string target, std::string preset) {
        p.mPendingTargetSave = std::move(target);
        p.mPendingPresetSave = std::move(preset);
    }
    static bool SavesQueued(const Alvemorne& p) { return p.mPendingTargetSave || p.mPendingPresetSave; }
    static void FinishInputLearning(Alvemorne& p) { p.mInputLearnDone.Raise(); }
    static void SetTargetSource(Alvemorne& p, const std::string& s) {
        std::lock_guard lock(p.mStateMutex);
        p.mTargetSource = s;
    }
    // As PublishAnalysis leaves the box at the end of a block.
    static void PublishAnalysis(Alvemorne& p, const PublishedAnalysis& a) { p.mPublishedAnalysis.Write(a); }
    static void SetReferenceStatus(Alvemorne& p, int32_t status) { p.mReferenceStatus.store(status); }
    static void FailReference(Alvemorne& p, const std::string& error) {
        {
            std::lock_guard lock(p.mStateMutex);
            p.mReferenceError = error;
        }
        p.mReferenceStatus.store(kReferenceFailed);
    }
    // As the target loader and the reference worker hand a balance to the audio thread.
    static void HandOverLoadedTarget(Alvemorne& p, const double balance[kBandCount]) {
        p.mLoadedTarget.Write(Uniform(balance));
        p.mLoadedTargetPending.Raise();
    }
    static void HandOverReferenceResult(Alvemorne& p, const double balance[kBandCount], const std::string& file) {
        p.mReferenceResult.Write(Uniform(balance));
        SetTargetSource(p, file);
        p.mReferenceResultPending.Raise();
    }

private:
    static CurveSnapshot::Curves Uniform(const double balance[kBandCount]) {
        CurveSnapshot::Curves c;
        for (int i = 0; i < kBandCount; ++i) c.first[i] = c.second[i] = balance[i];
        c.present = true;
        return c;
    }
};

} // namespace alvemorne::plugin

namespace statetest {

using alvemorne::plugin::Alvemorne;

std::unique_ptr<Alvemorne> MakePlug();

// Plain little-endian reads at an offset, for checking a written chunk.
int32_t Int32At(const iplug::IByteChunk& c, int offset);
double DoubleAt(const iplug::IByteChunk& c, int offset);

// Everything a restore may change, read through the public API and the test access.
struct Observed {
    double params[kNumParams] = {};
    alvemorne::plugin::CurveSnapshot::Curves published;
    std::string source, presetName;
    bool factory = false;
    int32_t accent = 0;
    int restoredWidth = 0, restoredHeight = 0, editorWidth = 0, editorHeight = 0;
    bool restoredPending = false;
    bool operator==(const Observed& o) const;
};
Observed Observe(const Alvemorne& p);

} // namespace statetest
