// What the state, idle and editor-size tests share: access to the plug-in's private hand-over
// members, a writer of state chunks of every version (written from the layouts, apart from the
// product's writer), a record of everything a restore may change, and values away from the
// defaults for every parameter.
#pragma once

#include "Alvemorne.h"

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

using alvemorne::kBandCount;
using alvemorne::plugin::Alvemorne;
using alvemorne::plugin::kNumParams;

std::unique_ptr<Alvemorne> MakePlug();

// The fields of a state chunk of any version; a writer of version v writes the fields of every
// version up to v, in the order of the layouts.
struct ChunkFields {
    int32_t version = 7;
    int32_t accent = 2;
    int32_t width = 1080, height = 798;
    int32_t hasTarget = 1;
    double first[kBandCount] = {};
    std::string source = "Mix \xE2\x80\x93 bus.wav"; // an en dash: three bytes
    int32_t sourceLength = -2;                         // -2: the source's own length
    double params[kNumParams] = {};
    double second[kBandCount] = {};
    int32_t bypass = 0;
    int32_t count = 32;
    std::vector<double> extraParams; // written after the 32 (count must include them)
    std::string presetName = "Air \xC3\xA9l\xC3\xA9gant";
    int32_t presetNameLength = -2;
    int32_t modified = 1;
    int32_t factory = 0;
};

// Values that every parameter holds exactly after its constrain, none of them its default.
void AwayFromDefaults(double (&params)[kNumParams]);
// Fields with distinct curves and every parameter away from its default.
ChunkFields TypicalFields(int version);

// Little-endian bytes as the layouts give them; independent of IByteChunk's own Put.
std::vector<uint8_t> WriteChunkBytes(const ChunkFields& f);
iplug::IByteChunk ToChunk(const std::vector<uint8_t>& bytes);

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
