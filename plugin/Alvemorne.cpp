// Construction, the audio callback with its hand-over, and the reset. The state chunk, the
// idle work and the editor size live in StateChunk.cpp, IdleWork.cpp and EditorSize.cpp.
#include "Alvemorne.h"

#include "AppSupportPath.h"
#include "DenormalGuard.h"
#include "Files.h"
#include "PlugEntry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace alvemorne::plugin {

namespace {

iplug::Config MakeConfig() {
    iplug::Config c;
    c.nParams = kNumParams;
    c.nPresets = 1;
    c.channelIOStr = "1-1 2-2";
    c.pluginName = c.productName = "Alvemorne";
    c.mfrName = "Ostravelle";
    c.vendorVersion = 0x00000916; // 0.9.22: the one place the version is written
    c.uniqueID = iplug::FourCC("OvMw");
    c.mfrID = iplug::FourCC("Ovle");
    c.latency = 0;
    c.plugDoesChunks = true;
    c.plugType = iplug::kEffect;
    c.plugHasUI = true;
    c.plugWidth = kEditorBaseWidth;
    c.plugHeight = kEditorBaseHeight;
    c.plugMinWidth = 540;
    c.plugMaxWidth = 1440;
    c.plugMinHeight = 399;
    c.plugMaxHeight = 1064;
    c.plugHostResize = true;
    c.vst3Subcategory = "Fx|EQ";
    c.vendorUrl = "https://www.ostravelle.example";
    return c;
}

bool GuardEnabledByEnvironment() {
    // Only the exact value "off" disables the guard.
    const char* v = std::getenv("OSTRAVELLE_OUTPUT_GUARD");
    // An unset variable, "OFF" or "0" all leave the guard on.
    return !(v && std::strcmp(v, "off") == 0);
}

} // namespace

const iplug::Config& AlvemorneConfig() {
    // Built on the first call, even if several threads make it at once, and kept for the life of
    // the module, so the reference may be held.
    static const iplug::Config config = MakeConfig();
    return config;
}

Alvemorne::Alvemorne(const iplug::InstanceInfo& info) : iplug::IPlugVST3(info, AlvemorneConfig()) {
    mNonFiniteGuard.enabled = GuardEnabledByEnvironment();
    const auto& table = ParamTable();
    for (int i = 0; i < kNumParams; ++i) InitParam(*GetParam(i), table[i]);
    PublishedAnalysis silence{};
    for (float& level : silence.bandLevelDb) level = -120.f; // nothing measured yet
    mPublishedAnalysis.Write(silence);
    mPublishedTarget.Write({});

    // Reads its cache files only; the worker makes the first fetch seconds later.
    ostravelle::updates::UpdateCheck::Config updates;
    updates.mProductKey = "alvemorne";
    updates.mCurrentVersion = GetPluginVersionStr();
    updates.mDataFolder = UpdateDataFolder();
    mUpdateCheck = std::make_shared<ostravelle::updates::UpdateCheck>(std::move(updates));
    mUpdateWorker = std::make_unique<ostravelle::updates::UpdateWorker>(mUpdateCheck);
    // The editor hooks attach here once the editor exists.
}

Alvemorne::~Alvemorne() {
    // A running reference analysis is waited for, never cancelled.
    if (mReferenceThread.joinable()) mReferenceThread.join();
    mUpdateCheck.reset(); // the worker keeps its own reference until it stops
    mUpdateWorker.reset(); // stops, abandons a transfer in progress and joins
}

std::filesystem::path Alvemorne::UpdateDataFolder() {
    try {
        return ostravelle::util::MakerDataFolder(iplug::AppSupportPath());
    } catch (const std::exception&) {
        return {}; // no usable folder: the update check then reads and writes nothing
    }
}

EngineSettings Alvemorne::MakeEngineSettings() const {
    double values[kNumParams];
    for (int i = 0; i < kNumParams; ++i) values[i] = GetParam(i)->Value();
    // The namespace is needed: an unqualified call would find this member function, which hides
    // the free one of the same name.
    return plugin::MakeEngineSettings(values);
}

void Alvemorne::RequestLearnFromInput() {
    {
        std::lock_guard lock(mStateMutex);
        mReferenceError.clear();
    }
    SupersedeReferenceFailure();
    mLearnFromInputRequest.Raise();
}

void Alvemorne::SupersedeReferenceFailure() {
    // A failed file no longer says anything about the target; a running analysis is left alone.
    int32_t failed = kReferenceFailed;
    mReferenceStatus.compare_exchange_strong(failed, kReferenceIdle);
}

void Alvemorne::RequestCancelLearning() { mCancelLearningRequest.Raise(); }

void Alvemorne::RequestClearTarget() {
    {
        std::lock_guard lock(mStateMutex);
        mTargetSource.clear();
        mReferenceError.clear();
    }
    SupersedeReferenceFailure();
    mClearTargetRequest.Raise();
}

bool Alvemorne::TakeBox(Flag& pending, const CurveSnapshot& box, CurveSnapshot::Curves& out) {
    // The flag is taken before the box is read, so a hand-over raised during the read stays raised
    // for the next block. Clearing it afterwards could lose that one.
    if (!pending.Take()) return false;
    if (box.TryRead(out)) return true;
    pending.Raise(); // busy: the next block tries again
    return false;
}

void Alvemorne::EndLearningWithoutResult() {
    // Only marks the run as ended without a result, so that PublishAnalysis does not report it as
    // finished. It must come before the engine call that changes the target, while mLearning still
    // tells whether a run was active.
    if (mEngine.mLearning) mLearningStopped = true;
}

void Alvemorne::ProcessBlock(double** inputs, double** outputs, int nFrames) {
    const DenormalGuard denormals;
    const int nIn = NChannelsConnected(iplug::kInput);
    const int nOut = NChannelsConnected(iplug::kOutput);
    mNonFiniteGuard.CaptureInput(inputs, nIn, outputs, nOut, nFrames);

    CurveSnapshot::Curves c;
    if (TakeBox(mRestoredTargetPending, mRestoredTarget, c)) {
        EndLearningWithoutResult();
        if (!c.present) {
            mEngine.ClearTarget();
        } else if (mRestoredTargetIsRaw.load(std::memory_order_relaxed)) {
            // A raw balance means what the restored parameters make of it, not the previous ones.
            ApplyCurrentSettings();
            BalanceCurve v;
            std::copy(c.first, c.first + kBandCount, v.v);
            mEngine.ApplyTarget(v);
        } else {
            mEngine.RestoreTarget(c.first, c.second);
        }
        mTargetChanged = true;
    }
    if (mClearTargetRequest.Take()) {
        EndLearningWithoutResult();
        mEngine.ClearTarget();
    }
    for (auto [flag, box] : {std::pair{&mReferenceResultPending, &mReferenceResult},
                             std::pair{&mLoadedTargetPending, &mLoadedTarget}}) {
        if (TakeBox(*flag, *box, c)) {
            EndLearningWithoutResult();
            BalanceCurve v;
            std::copy(c.first, c.first + kBandCount, v.v);
            mEngine.ApplyTarget(v);
            mTargetChanged = true;
        }
    }

    const bool bypass = GetParam(kParamBypass)->Value() >= 0.5;
    if (mLearnFromInputRequest.Take() && !bypass) mEngine.StartLearning();
    if ((mCancelLearningRequest.Take() || bypass) && mEngine.mLearning) {
        mEngine.CancelLearning();
        mLearningStopped = true;
    }

    ApplyCurrentSettings();

    const int n = std::min(nIn, nOut);
    FeedMeter(mInputMeter, inputs, nIn, nFrames, kCtrlTagInputMeter);
    if (bypass || n < 1) {
        CopyInputsToOutputs(inputs, nIn, outputs, nOut, nFrames);
    } else {
        mEngine.Process(inputs, outputs, n, nFrames);
        for (int ch = n; ch < nOut; ++ch)
            if (outputs[ch] != outputs[0]) std::memcpy(outputs[ch], outputs[0], sizeof(double) * nFrames);
    }

    // The guard's range check and the output meter's mix read the output in one pass; a block
    // out of range gives the dry input, which is then mixed again.
    double* mix = MeterMixScratch(outputs, nOut, nFrames);
    const bool inRange = mix ? MixAndCheckRange(outputs, nOut, nFrames, mix)
                             : !mNonFiniteGuard.enabled || OutputsAreFinite(outputs, nOut, nFrames);
    if (mNonFiniteGuard.enabled && !inRange) {
        mNonFiniteGuard.RestoreDry(outputs, nOut, nFrames);
        if (mEngine.mLearning) mLearningStopped = true;
        mEngine.Reset();
        if (mix) MixAndCheckRange(outputs, nOut, nFrames, mix);
    }
    if (mix)
        mOutputMeter.ProcessBlock(&mix, nFrames, kCtrlTagOutputMeter, 1, 0);
    else
        FeedMeter(mOutputMeter, outputs, nOut, nFrames, kCtrlTagOutputMeter);
    PublishAnalysis();
}

void Alvemorne::ApplyCurrentSettings() {
    double values[kNumParams];
    for (int i = 0; i < kNumParams; ++i) values[i] = GetParam(i)->Value();
    // Most blocks move no parameter: the same values make the same settings.
    if (mLastSettingsValid && std::equal(values, values + kNumParams, mLastValues)) return;
    const EngineSettings s = plugin::MakeEngineSettings(values);
    std::copy(values, values + kNumParams, mLastValues);
    if (!mLastSettingsValid || !(s == mLastSettings)) {
        mEngine.ApplySettings(s);
        mLastSettings = s;
        mLastSettingsValid = true;
    }
}

double* Alvemorne::MeterMixScratch(double** channels, int count, int nFrames) {
    if (count < 2 || nFrames <= 0 || !channels || static_cast<int>(mMeterScratch.size()) < nFrames) return nullptr;
    for (int ch = 0; ch < count; ++ch)
        if (!channels[ch]) return nullptr;
    return mMeterScratch.data();
}

void Alvemorne::FeedMeter(MeterSender& sender, double** channels, int count, int nFrames, int ctrlTag) {
    if (count <= 0 || nFrames <= 0 || !channels) return;
    const double* data = channels[0];
    if (double* mix = MeterMixScratch(channels, count, nFrames)) {
        MixAndCheckRange(channels, count, nFrames, mix); // only the mix is wanted here
        data = mix;
    }
    if (data) sender.ProcessBlock(&data, nFrames, ctrlTag, 1, 0);
}

void Alvemorne::PublishAnalysis() {
    PublishedAnalysis a;
    for (int b = 0; b < kBandCount; ++b) {
        a.bandGainDb[b] = static_cast<float>(mEngine.mAppliedGainDb[b]);
        a.bandLevelDb[b] = static_cast<float>(10.0 * std::log10(mEngine.mBandPower[b] + 1e-30));
        mUiBalanceDb[b].store(mEngine.mSmoothedBalance[b], std::memory_order_relaxed);
    }
    a.gateOpen = mEngine.mGateOpen;
    a.learning = mEngine.mLearning;
    a.learnProgress = static_cast<float>(mEngine.LearnProgress());
    mPublishedAnalysis.Write(a);

    const bool learning = mEngine.mLearning;
    const bool has = mEngine.mHasTarget;
    const bool learningEnded = mPrevLearning && !learning;
    if (learningEnded && !mLearningStopped && has) mInputLearnDone.Raise();
    if (learningEnded || has != mPrevHasTarget || mTargetChanged) {
        CurveSnapshot::Curves t;
        std::copy(mEngine.mTargetMinusCurve, mEngine.mTargetMinusCurve + kBandCount, t.first);
        std::copy(mEngine.mTargetBalance, mEngine.mTargetBalance + kBandCount, t.second);
        t.present = has;
        // A state restore writing at this moment keeps the box; publish again next block.
        mTargetChanged = !mPublishedTarget.TryWrite(t);
    }
    mPrevHasTarget = has;
    mPrevLearning = learning;
    mLearningStopped = false;
}

void Alvemorne::OnReset() {
    const double sampleRate = GetSampleRate();
    // The real settings first, so the first block after a reset already runs with them.
    mEngine.ApplySettings(MakeEngineSettings());
    mEngine.Prepare(sampleRate);
    // Makes the next block hand its settings over once more after Prepare, even if no parameter
    // changed.
    mLastSettingsValid = false;
    // A reset ends any learning without a result.
    mPrevLearning = false;
    mInputMeter.Reset(sampleRate);
    mOutputMeter.Reset(sampleRate);
    // Sized here because ProcessBlock may not allocate. At least one sample is kept even if the
    // host reports a block size of 0.
    mMeterScratch.assign(static_cast<size_t>(std::max(1, GetBlockSize())), 0.0);
    mNonFiniteGuard.Resize(GetBlockSize(), MaxNChannels(iplug::kInput));
}

PublishedAnalysis Alvemorne::GetAnalysis() const {
    PublishedAnalysis a;
    // The audio thread writes for well under a microsecond per block: a few tries find a whole one.
    for (int t = 0; t < 100 && !mPublishedAnalysis.TryRead(a); ++t) std::this_thread::yield();
    return a;
}

bool Alvemorne::GetPublishedTarget(CurveSnapshot::Curves& out, int tries) const { return mPublishedTarget.Read(out, tries); }

std::string Alvemorne::GetTargetSource() const {
    std::lock_guard lock(mStateMutex);
    // Returns a copy made under the lock, so the caller can use it while the source name changes.
    return mTargetSource;
}

} // namespace alvemorne::plugin

namespace iplug {

// The same object the constructor passes to the base class, so the module and its instances share
// one configuration.
const Config& PluginConfig() { return alvemorne::plugin::AlvemorneConfig(); }

// MakePlug lives with the module's editor code (EditorHooks.cpp): each instance gets its editor.

} // namespace iplug
