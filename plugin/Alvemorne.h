// The plug-in class: the one object the host creates per insert, owner of the live engine and
// of everything the audio thread shares with the UI thread and the workers; the editor's model.
#pragma once

#ifdef ALVEMORNE_EDITOR_CODE
#error "editor code reaches the plug-in through EditorModel.h only"
#endif

#include "AnalysisSnapshot.h"
#include "CurveSnapshot.h"
#include "EditorBridge.h"
#include "EditorModel.h"
#include "EngineSettings.h"
#include "Flows.h"
#include "HostExtensions.h"
#include "IColor.h"
#include "IPeakAvgSender.h"
#include "IPlugVST3.h"
#include "MatchEngine.h"
#include "NonFiniteGuard.h"
#include "Parameters.h"
#include "PresetFile.h"
#include "ReferenceStatus.h"
#include "StateChunkFormat.h"
#include "TargetFile.h"
#include "UpdateCheck.h"
#include "UpdateWorker.h"
#include "graphics/MessageBox.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace alvemorne::plugin {

// The framework configuration of the one class the module offers.
const iplug::Config& AlvemorneConfig();

// What SetWindowScale asks of the editor: the window size in pixels and the draw scale.
struct WindowScaleRequest {
    int width = 0;
    int height = 0;
    float drawScale = 1.0f;
};

class Alvemorne final : public iplug::IPlugVST3, public EditorModel {
public:
    using MeterSender = iplug::IPeakAvgSender<1, 64>;

    explicit Alvemorne(const iplug::InstanceInfo& info);
    ~Alvemorne() override;

    // Audio thread; never allocates or locks.
    void ProcessBlock(double** inputs, double** outputs, int nFrames) override;
    // Every path of ProcessBlock (the engine, the Bypass parameter, the output guard) writes
    // each connected output in full.
    bool WritesEveryConnectedOutput() const override { return true; }
    // Processing set up or switched off; never while ProcessBlock runs. May allocate.
    void OnReset() override;
    // UI thread, every 20 ms.
    void OnIdle() override;
    // The host's start-up call: finds REAPER's extension interface, then the framework's part.
    Steinberg::tresult initialize(Steinberg::FUnknown* context) override;

    // --- State chunk (UI thread; may allocate) ---
    // Version 7 through the one state-chunk writer (StateChunkFormat.h); false when appending a
    // parameter value fails.
    bool SerializeState(iplug::IByteChunk& chunk) const override;
    // Position after the state, or -1 for a chunk that does not parse (then nothing changed).
    int UnserializeState(const iplug::IByteChunk& chunk, int startPos) override;

    // --- The editor's model (EditorModel.h; UI thread unless it says otherwise) ---
    iplug::IEditorDelegate& GetDelegate() override { return *this; }
    const iplug::IEditorDelegate& GetDelegate() const override { return *this; }
    PublishedAnalysis GetAnalysis() const override;
    void MakeDisplayReading(DisplayReading& reading) const override;
    bool TryReadPublishedTarget(CurveSnapshot::Curves& out) const override { return mPublishedTarget.TryRead(out); }
    bool HasLearnedTarget() const override;
    int32_t GetReferenceStatus() const override;
    std::string GetReferenceError() const override;
    std::string GetTargetSource() const override;
    double GetHostSampleRate() const override { return GetSampleRate(); }
    void RequestLearnFromInput() override;
    void RequestCancelLearning() override;
    void RequestClearTarget() override;
    void StartReferenceLearning(const std::string& utf8Path) override;
    std::vector<std::string> FactoryPresetNames() const override;
    std::vector<offline::SavedPreset> ListUserPresets() const override;
    std::string GetCurrentPresetName() const override;
    bool IsCurrentPresetFactory() const override;
    bool IsPresetModified() const override { return mPresetModified || mRestoredPresetModified; }
    void LoadFactoryPreset(const std::string& name) override;
    // Reads the entry's file again and applies what it holds now.
    void LoadUserPreset(const offline::SavedPreset& entry) override;
    void LoadUserPresetNamed(const std::string& name) override { LoadUserPresetNamed(name, 0); }
    void RequestPresetSave(const std::string& name) override;
    void DeletePreset(const offline::SavedPreset& entry) override;
    void DeleteUserPresetNamed(const std::string& name) override { DeleteUserPresetNamed(name, 0); }
    std::vector<offline::SavedTarget> FactoryTargets() const override;
    std::vector<offline::SavedTarget> ListUserTargets() const override;
    void LoadTarget(const offline::SavedTarget& target) override;
    void RequestTargetSave(const std::string& name) override { mPendingTargetSave = name; }
    void DeleteTarget(const offline::SavedTarget& target) override;
    std::string SuggestedTargetName() const override;
    const std::shared_ptr<ostravelle::updates::UpdateCheck>& GetUpdateCheck() const override { return mUpdateCheck; }
    float GetWindowScale() const override;
    void SetWindowScale(float scale) override;
    int32_t GetAccentIndex() const override { return mAccentColour.load(); }
    void SetAccentIndex(int32_t index) override;
    iplug::igraphics::IColor GetAccentColour(int alpha) const override;
    std::string GetTitle() const override { return mTitle; }
    std::string GetVersionText() const override { return GetPluginVersionStr(); }

    // --- Host track, status line and restored size (UI thread) ---
    // The host track's colour as 0xRRGGBB, or -1 when the host gives none.
    int32_t GetHostTrackColour() const;
    // The status line as it reads now; false when the published target was busy.
    bool MakeStatusText(std::string& text) const;
    int GetRestoredEditorWidth() const { return mRestoredEditorWidth; }
    int GetRestoredEditorHeight() const { return mRestoredEditorHeight; }

    // --- Editor size (UI thread) ---
    bool ConstrainEditorResize(int& width, int& height) override;
    void OnParentWindowResize(int width, int height) override;
    // The window size and draw scale SetWindowScale asks for.
    WindowScaleRequest MakeWindowScaleRequest(float scale);

    // The engine snapshot of the current parameter values. Any thread; never allocates.
    EngineSettings MakeEngineSettings() const;

    // The published target (both curves, present), up to `tries` reads; false when a writer
    // kept the box busy throughout.
    bool GetPublishedTarget(CurveSnapshot::Curves& out, int tries) const;

    // --- Preset flows (PresetFlows.cpp; UI thread). None throws; failures end in a message. ---
    // Applies a preset's state chunk and makes it the current preset; false when it was not applied.
    bool ApplyPresetState(const offline::SavedPreset& preset, bool factory);
    // The occurrence-th user preset of that name in the list order (none: nothing happens).
    void LoadUserPresetNamed(const std::string& name, std::size_t occurrence);
    void DeleteUserPresetNamed(const std::string& name, std::size_t occurrence);
    void SavePreset(const std::string& name, bool askReplace);
    // 56 plain parameter values, both published curves, present, learned source changed (82);
    // empty while the published target is busy.
    std::vector<double> PresetSnapshot() const;

    // The editor's message box; null (no editor): nothing is shown and a question counts as No.
    void SetMessageBoxHook(iplug::igraphics::MessageBoxHook hook) { mMessageBox = std::move(hook); }
    // The module's editor code (EditorHooks.cpp); without it no editor action does anything.
    void SetEditorBridge(std::unique_ptr<EditorBridge> bridge) { mEditorBridge = std::move(bridge); }
    EditorBridge* GetEditorBridge() const { return mEditorBridge.get(); }
    // Builds the whole editor into a fresh graphics context (defined with the module's editor
    // code; the layout hook and every rebuild call it). UI thread.
    void LayoutUI(iplug::igraphics::IGraphics* ui);
    // The make-graphics hook: a new graphics context sized from the stored editor size (defined
    // with the module's editor code). UI thread, when the host opens the editor.
    iplug::igraphics::IGraphics* MakeGraphicsHook();
    // The status line as the next idle tick would show it; false while the published target is
    // busy (ask again).
    bool GetStatusLineText(std::string& text) const { return MakeStatusText(text); }

    // Our own tools' requests (see ToolProtocol.h). UI thread.
    bool OnToolMessage(int msgTag, const void* data, int dataSize, std::vector<uint8_t>& reply) override;

    // Meters drained by OnIdle; exposed so tests can see what reached them.
    MeterSender mInputMeter{-90., true, 5.f, 1.f, 100.f, 500.f};
    MeterSender mOutputMeter{-90., true, 5.f, 1.f, 100.f, 500.f};
    // Hands the queued meter levels to the open editor now, as the idle tick does. UI thread.
    void TransmitMeters();
    // The last levels handed over for a meter tag, so an editor made later (a screenshot) can
    // start from them; empty before the first. UI thread.
    std::optional<MeterSender::Data> LastMeterLevels(int ctrlTag) const;
    // Remembers the meters' levels on their way to the editor. UI thread.
    void SendControlMsgFromDelegate(int ctrlTag, int msgTag, int dataSize = 0, const void* data = nullptr) override;

private:
    friend class AlvemorneTestAccess;

    void FeedMeter(MeterSender& sender, double** channels, int count, int nFrames, int ctrlTag);
    // The scratch row for the mean of count channels, or null when the meter reads channel 0
    // as it is (one channel, a missing one, or a block longer than the scratch).
    double* MeterMixScratch(double** channels, int count, int nFrames);
    void PublishAnalysis();
    // Takes a box whose flag was raised; a busy box raises the flag again for the next block.
    bool TakeBox(Flag& pending, const CurveSnapshot& box, CurveSnapshot::Curves& out);
    // Target operations that end a running input learning without a result.
    void EndLearningWithoutResult();
    // A new target source (input learning, a cleared or loaded target) ends the failed state of
    // the last reference learning, so its error is no longer shown. UI thread.
    void SupersedeReferenceFailure();
    // Hands the engine the current parameter snapshot unless it already has it.
    void ApplyCurrentSettings();

    // --- State chunk (StateChunk.cpp) ---
    struct StateRecord;
    // The target a save stores: one the UI side handed over that no block has taken yet
    // (processing may be off), else the published one.
    CurveSnapshot::Curves TargetForSave() const;
    // A consistent copy of a box, retrying briefly; false when writers kept it busy throughout.
    static bool ReadBoxPatiently(const CurveSnapshot& box, CurveSnapshot::Curves& out);
    // What the audio thread's ApplyTarget makes of a balance under the current parameters.
    CurveSnapshot::Curves TargetFromBalance(const double balance[kBandCount]) const;
    // Reads the whole chunk into record; false when it does not parse (nothing is touched).
    bool ParseState(const iplug::IByteChunk& chunk, int startPos, StateRecord& record) const;
    // Constrained values of parameters start .. end-1 into values; -1 when one does not fit
    // or is not finite.
    int UnserializeParamRange(const iplug::IByteChunk& chunk, int pos, int start, int end, double* values) const;
    void ApplyState(const StateRecord& record);
    // The editor size a save stores, in unscaled units.
    void EditorSizeForSave(int32_t& width, int32_t& height) const;

    // --- Idle work (IdleWork.cpp) ---
    void FollowHostColour();
    void RebuildEditorOnRequest();
    void UpdateTitle();
    void RunQueuedSaves();
    void TrackPresetModified();
    void UpdateStatusLine();
    // The queued target save; only the idle tick runs it.
    void SaveTarget(const std::string& name);
    // Fills mPresetSnapshot; an empty one is asked for again on the next tick.
    void TakePresetSnapshot();
    void ComparePresetSnapshot();

    // --- Editor-side actions (EditorModel.cpp): each does nothing while no editor is open ---
    bool EditorOpen() const { return GetUI() != nullptr && mEditorBridge != nullptr; }
    // A message box of the editor is open: the idle work and the flows wait for its answer.
    bool EditorModal() const;
    // The graphics' window scale; false without an editor.
    bool EditorPlatformScale(float& scale) const;
    float EditorDrawScale() const;
    void RebuildEditorControls();
    // Text of the control with this tag; false without an editor or such a control.
    bool SetEditorControlText(int ctrlTag, const std::string& text);
    void MarkEditorControlDirty(int ctrlTag);
    void ResizeEditor(int baseWidth, int baseHeight, float drawScale, bool resizePlatformWindow);

    // --- Flow bodies; the public flows catch what they throw ---
    void SavePresetImpl(const std::string& name, bool askReplace);
    void LoadTargetImpl(const offline::SavedTarget& target);
    void SaveTargetImpl(const std::string& name);
    // mRestoredPresetModified := carry, snapshot dropped and asked for again.
    void ResetPresetTracking(bool carry);
    // The editor's answer, or 0 (neither OK nor Yes) without an editor.
    int ShowMessage(const std::string& text, const std::string& caption, int type) const;
    // The flow's "Could not ..." text and the reason, with the flow's caption and an OK button.
    void ShowFailure(const Flow& flow, const std::string& reason) const;
    // Runs a flow's body; a std::exception from it ends the flow with ShowFailure and its text.
    void RunFlow(const Flow& flow, const std::function<void()>& body) const;

    // A factory target by name, else a target file; error says why neither loaded.
    void ToolLoadTarget(const std::string& nameOrPath, std::string& error);

    static std::filesystem::path UpdateDataFolder();
    // The reference worker's body; never throws.
    void RunReferenceLearning(const std::string& utf8Path) noexcept;

    float mScreenScale = 1.0f;
    MatchEngine mEngine;
    EngineSettings mLastSettings;
    double mLastValues[kNumParams] = {}; // the parameter values mLastSettings was made from
    bool mLastSettingsValid = false;
    bool mPrevLearning = false, mPrevHasTarget = false, mTargetChanged = false;
    // This block ended a learning run without a result (cancel, bypass, a new target, the guard).
    bool mLearningStopped = false;
    Flag mInputLearnDone;
    std::vector<double> mMeterScratch;
    AnalysisSnapshot mPublishedAnalysis;
    std::atomic<double> mUiBalanceDb[kBandCount] = {}; // the engine's smoothed balance, for tools
    Flag mLearnFromInputRequest, mCancelLearningRequest, mClearTargetRequest;
    Flag mRestoredTargetPending;
    CurveSnapshot mPublishedTarget, mRestoredTarget;
    std::atomic<bool> mRestoredTargetIsRaw{false}; // set before mRestoredTargetPending is raised
    std::thread mReferenceThread;
    std::atomic<int32_t> mReferenceStatus{kReferenceIdle};
    Flag mReferenceResultPending;
    CurveSnapshot mReferenceResult;
    mutable std::mutex mStateMutex;
    std::string mTargetSource, mReferenceError, mStatusText;
    CurveSnapshot mLoadedTarget;
    Flag mLoadedTargetPending;
    std::optional<MeterSender::Data> mLastMeterLevels[2]; // input, output; UI thread
    std::optional<std::string> mPendingTargetSave;
    std::string mCurrentPresetName;
    bool mCurrentPresetIsFactory = false;
    bool mApplyingFactoryPreset = false;
    std::vector<double> mPresetSnapshot;
    bool mPresetModified = false;
    Flag mPresetSnapshotRequested;
    bool mRestoredPresetModified = false;
    std::string mSnapshotLearnedSource;
    bool mShownPresetModified = false;
    std::optional<std::string> mPendingPresetSave;
    int32_t mRestoredEditorWidth = 0, mRestoredEditorHeight = 0;
    NonFiniteGuard mNonFiniteGuard;
    std::shared_ptr<ostravelle::updates::UpdateCheck> mUpdateCheck;
    std::unique_ptr<ostravelle::updates::UpdateWorker> mUpdateWorker;
    std::atomic<int32_t> mAccentColour{kAccentDawColour};
    Flag mRebuildEditor;
    int32_t mLastHostColour = -1;
    std::string mTitle;
    iplug::ReaperApi mReaper; // found by initialize, kept for the instance's life
    iplug::igraphics::MessageBoxHook mMessageBox;
    std::unique_ptr<EditorBridge> mEditorBridge;
    // The published target as a save or the status line last read it whole (UI thread).
    mutable CurveSnapshot::Curves mLastTargetCopy;
};

} // namespace alvemorne::plugin
