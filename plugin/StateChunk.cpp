// The state chunk (tag MWS1): version 7 written; versions 1 to 7 read, parsed whole and checked
// before anything is applied, older layouts migrated.
#include "Alvemorne.h"
#include "Curves.h"

#include "Utf8.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

namespace alvemorne::plugin {

using ostravelle::platform::IsValidUtf8;


namespace {

// Sequential reads; the first that does not fit, or finds a non-finite double or text that is
// not UTF-8, makes the position -1, and every read after it fails too.
class ChunkReader {
public:
    ChunkReader(const iplug::IByteChunk& chunk, int pos) : mChunk(chunk), mPos(pos) {}

    int Pos() const { return mPos; }
    void SetPos(int pos) { mPos = pos; }
    bool Ok() const { return mPos >= 0; }

    int32_t Int() {
        int32_t v = 0;
        mPos = mChunk.Get(&v, mPos);
        return v;
    }
    void Skip(int64_t bytes) {
        const bool fits = mPos >= 0 && bytes >= 0 && int64_t(mPos) + bytes <= int64_t(mChunk.Size());
        mPos = fits ? int(mPos + bytes) : -1;
    }
    void Curve(double (&out)[kBandCount]) {
        for (double& v : out) {
            mPos = mChunk.Get(&v, mPos);
            if (mPos >= 0 && !std::isfinite(v)) mPos = -1;
        }
    }
    void Text(std::string& out) {
        mPos = mChunk.GetStr(out, mPos);
        if (mPos >= 0 && !IsValidUtf8(out)) mPos = -1;
    }

private:
    const iplug::IByteChunk& mChunk;
    int mPos;
};

bool IsBandBoostLimit(int param) { return (param - kParamLowMaxBoost) % 2 == 0; }

} // namespace

// Everything a chunk restores, in its final form.
struct Alvemorne::StateRecord {
    int32_t version = 0;
    int32_t accent = 0;
    int32_t editorWidth = 0, editorHeight = 0;
    CurveSnapshot::Curves target;
    std::string source;
    double params[kNumParams] = {};
    std::string presetName;
    bool presetModified = false;
    bool presetIsFactory = false;
    int endPos = -1;
};

// --- Writing ---

bool Alvemorne::SerializeState(iplug::IByteChunk& chunk) const {
    StateChunkFields f;
    f.accent = mAccentColour.load();
    EditorSizeForSave(f.editorWidth, f.editorHeight);
    const CurveSnapshot::Curves target = TargetForSave();
    f.hasTarget = target.present;
    std::copy(target.first, target.first + kBandCount, f.firstCurve);
    std::copy(target.second, target.second + kBandCount, f.secondCurve);
    f.source = GetTargetSource();
    f.hostBypass = GetBypassed() ? 1 : 0;
    f.presetName = GetCurrentPresetName();
    f.presetModified = mPresetModified || mRestoredPresetModified;
    f.presetIsFactory = IsCurrentPresetFactory();
    double values[kNumParams];
    for (int i = 0; i < kNumParams; ++i) values[i] = GetParam(i)->Value();
    return WriteStateChunk(chunk, f, values);
}

void Alvemorne::EditorSizeForSave(int32_t& width, int32_t& height) const {
    if (EditorOpen()) {
        // The window's size in unscaled units.
        width = int32_t(float(kEditorBaseWidth) * EditorDrawScale());
        height = int32_t(float(kEditorBaseHeight) * EditorDrawScale());
    } else {
        // The stored size includes the screen scale; a scale of 0 would divide by zero.
        const float screen = mScreenScale > 0 ? mScreenScale : 1.0f;
        width = int32_t(std::lroundf(float(GetEditorWidth()) / screen));
        height = int32_t(std::lroundf(float(GetEditorHeight()) / screen));
    }
}

CurveSnapshot::Curves Alvemorne::TargetForSave() const {
    // The boxes in the order a block takes them. Each replaces the whole target, so the last
    // one raised decides; a box that stays busy leaves the published target to speak.
    CurveSnapshot::Curves c;
    if (mLoadedTargetPending.IsRaised()) {
        if (ReadBoxPatiently(mLoadedTarget, c)) return TargetFromBalance(c.first);
    } else if (mReferenceResultPending.IsRaised()) {
        if (ReadBoxPatiently(mReferenceResult, c)) return TargetFromBalance(c.first);
    } else if (mClearTargetRequest.IsRaised()) {
        return {};
    } else if (mRestoredTargetPending.IsRaised()) {
        if (ReadBoxPatiently(mRestoredTarget, c)) {
            if (!c.present) return {};
            return mRestoredTargetIsRaw.load() ? TargetFromBalance(c.first) : c;
        }
    }
    if (ReadBoxPatiently(mPublishedTarget, c)) mLastTargetCopy = c;
    return mLastTargetCopy;
}

bool Alvemorne::ReadBoxPatiently(const CurveSnapshot& box, CurveSnapshot::Curves& out) {
    if (box.Read(out, 100)) return true;
    // A writer stays inside for a dozen stores; only a preempted one needs this long.
    for (int i = 0; i < 50; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (box.TryRead(out)) return true;
    }
    return false;
}

CurveSnapshot::Curves Alvemorne::TargetFromBalance(const double balance[kBandCount]) const {
    BalanceCurve v;
    std::copy(balance, balance + kBandCount, v.v);
    const TargetCurves t = TargetCurvesFor(v, MakeEngineSettings(), GetSampleRate());
    CurveSnapshot::Curves c;
    std::copy(t.minusCurve.v, t.minusCurve.v + kBandCount, c.first);
    std::copy(t.balance.v, t.balance.v + kBandCount, c.second);
    c.present = true;
    return c;
}

// --- Reading ---

int Alvemorne::UnserializeState(const iplug::IByteChunk& chunk, int startPos) {
    int32_t tag = 0;
    if (startPos < 0 || chunk.Get(&tag, startPos) < 0 || tag != kStateTag) return UnserializeParams(chunk, startPos);
    StateRecord record;
    if (!ParseState(chunk, startPos, record)) return -1;
    ApplyState(record);
    return record.endPos;
}

bool Alvemorne::ParseState(const iplug::IByteChunk& chunk, int startPos, StateRecord& r) const {
    ChunkReader in(chunk, startPos);
    in.Int(); // the tag, checked by the caller
    r.version = in.Int();
    if (!in.Ok() || r.version < 1 || r.version > kStateVersion) return false;
    r.accent = in.Int();
    r.editorWidth = in.Int();
    r.editorHeight = in.Int();
    r.target.present = in.Int() != 0;
    in.Curve(r.target.first);
    if (r.version >= kFirstVersionWithSource) in.Text(r.source);
    in.SetPos(UnserializeParamRange(chunk, in.Pos(), 0, kFirstParamBlockEnd, r.params));

    if (r.version >= kFirstVersionWithSecondCurve)
        in.Curve(r.target.second);
    else
        std::copy(r.target.first, r.target.first + kBandCount, r.target.second);

    for (int i = kFirstParamBlockEnd; i < kNumParams; ++i) r.params[i] = GetParam(i)->Constrain(GetParam(i)->GetDefault());
    int laterRead = 0;
    if (r.version >= kFirstVersionWithLaterParams) {
        in.Skip(4); // host bypass: the framework keeps its own
        const int32_t count = in.Int();
        laterRead = std::clamp(count, 0, kLaterParamCount);
        in.SetPos(UnserializeParamRange(chunk, in.Pos(), kFirstParamBlockEnd, kFirstParamBlockEnd + laterRead, r.params));
        if (count > kLaterParamCount) in.Skip((int64_t(count) - kLaterParamCount) * int64_t(sizeof(double)));
    }
    if (r.version >= kFirstVersionWithLaterParams && r.version < kFirstVersionWithPercentLimits) {
        // The per-band limits were dB; now they are percent of the global limit.
        for (int j = kParamLowMaxBoost; j <= kParamAirMaxCut && j < kFirstParamBlockEnd + laterRead; ++j) {
            const double g = r.params[IsBandBoostLimit(j) ? kParamMaxBoost : kParamMaxCut];
            const double percent = g > 0 ? std::clamp(r.params[j] * 100.0 / g, 0.0, 100.0) : 100.0;
            r.params[j] = GetParam(j)->Constrain(percent);
        }
    }
    if (r.version >= kFirstVersionWithPresetName) {
        in.Skip(4);
        in.Text(r.presetName);
        r.presetModified = in.Int() != 0;
    }
    if (r.version >= kFirstVersionWithFactoryFlag) {
        in.Skip(4);
        r.presetIsFactory = in.Int() != 0;
    }
    if (!in.Ok()) return false;

    if (!r.target.present) r.source.clear();
    if (r.accent < 0 || r.accent > kAccentDawColour) r.accent = 0;
    // A size off the editor's aspect is not one this editor wrote.
    if (r.editorWidth > 0 && r.editorHeight > 0 &&
        std::fabs(float(r.editorWidth) / float(r.editorHeight) - kEditorAspect) > 0.01f) {
        r.editorWidth = kEditorBaseWidth;
        r.editorHeight = kEditorBaseHeight;
    }
    r.endPos = in.Pos();
    return true;
}

int Alvemorne::UnserializeParamRange(const iplug::IByteChunk& chunk, int pos, int start, int end,
                                     double* values) const {
    for (int i = start; i < end && pos >= 0; ++i) {
        double v = 0;
        pos = chunk.Get(&v, pos);
        if (pos < 0 || !std::isfinite(v)) return -1;
        values[i] = GetParam(i)->Constrain(v);
    }
    return pos;
}

void Alvemorne::ApplyState(const StateRecord& r) {
    {
        std::lock_guard lock(mStateMutex);
        mTargetSource = r.source;
        mReferenceError.clear();
    }
    if (!mApplyingFactoryPreset) {
        if (mAccentColour.exchange(r.accent) != r.accent) mRebuildEditor.Raise();
        mRestoredEditorWidth = r.editorWidth;
        mRestoredEditorHeight = r.editorHeight;
    }
    if (!EditorOpen() && r.editorWidth > 0 && r.editorHeight > 0) {
        int w = int(std::lroundf(float(r.editorWidth) * mScreenScale));
        int h = int(std::lroundf(float(r.editorHeight) * mScreenScale));
        ConstrainEditorResize(w, h);
        SetEditorSize(w, h);
    }

    // Each parameter is stored once, with its final value: the audio thread never sees a
    // default or a dB limit on its way to the restored value.
    for (int i = 0; i < kNumParams; ++i) GetParam(i)->Set(r.params[i]);
    {
        std::lock_guard lock(mStateMutex);
        mCurrentPresetName = r.presetName;
        mCurrentPresetIsFactory = r.presetIsFactory;
    }
    mRestoredPresetModified = r.presetModified;
    mPresetSnapshot.clear();
    mPresetModified = false;
    mPresetSnapshotRequested.Raise();
    for (int i = 0; i < kNumParams; ++i) {
        OnParamChange(i, iplug::kPresetRecall, -1);
        OnParamChangeUI(i, iplug::kPresetRecall);
    }

    const bool raw = r.version < kFirstVersionWithSource;
    mRestoredTargetIsRaw.store(raw);
    mRestoredTarget.Write(r.target);
    mRestoredTargetPending.Raise();
    // The editor and a following save see the target before a block has taken it; a raw
    // balance is published as the engine will hold it under the restored parameters.
    const CurveSnapshot::Curves published = !r.target.present ? CurveSnapshot::Curves{}
                                            : raw                ? TargetFromBalance(r.target.first)
                                                                 : r.target;
    mPublishedTarget.Write(published);
    mLastTargetCopy = published;
}

} // namespace alvemorne::plugin
