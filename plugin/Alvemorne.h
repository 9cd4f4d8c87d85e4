// The plug-in class: the one object the host creates per insert. It owns the live engine and
// every piece of state the audio thread shares with the UI thread and the workers.
#pragma once

#include "CurveSnapshot.h"
#include "EngineSettings.h"
#include "IPeakAvgSender.h"
#include "IPlugVST3.h"
#include "MatchEngine.h"
#include "NonFiniteGuard.h"
#include "Parameters.h"
#include "ReferenceStatus.h"
#include "UpdateCheck.h"
#include "UpdateWorker.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace alvemorne::plugin {

inline constexpr int kCtrlTagTitle = 0;
inline constexpr int kCtrlTagStatus = 1;
inline constexpr int kCtrlTagInputMeter = 2;
inline constexpr int kCtrlTagOutputMeter = 3;
inline constexpr int kCtrlTagPresetBar = 4;

// The framework configuration of the one class the module offers.
const iplug::Config& AlvemorneConfig();

class Alvemorne final : public iplug::IPlugVST3 {
public:
    using MeterSender = iplug::IPeakAvgSender<1, 64>;

    explicit Alvemorne(const iplug::InstanceInfo& info);
    ~Alvemorne() override;

    // Audio thread; never allocates or locks.
    void ProcessBlock(double** inputs, double** outputs, int nFrames) override;
    // Processing set up or switched off; never while ProcessBlock runs. May allocate.
    void OnReset() override;
    // UI thread, every 20 ms.
    void OnIdle() override;

    // The engine snapshot of the current parameter values. Any thread; never allocates.
    EngineSettings MakeEngineSettings() const;

    // --- Requests from the UI thread to the audio thread ---
    void RequestLearnFromInput();
    void RequestCancelLearning();
    void RequestClearTarget();

    // --- Learning from a reference file ---
    // UI thread: starts the reference worker on the file unless one is running.
    void StartReferenceLearning(const std::string& utf8Path);
    // kReferenceIdle, kReferenceRunning or kReferenceFailed; any thread.
    int32_t GetReferenceStatus() const;
    // Why the last reference learning failed; UI thread.
    std::string GetReferenceError() const;

    // --- What the audio thread published, read on the UI thread ---
    struct Analysis {
        float bandGainDb[kBandCount];
        float bandLevelDb[kBandCount];
        float learnProgress;
        bool gateOpen;
        bool learning;
    };
    Analysis GetAnalysis() const;
    // The published target (both curves, present); false when a writer kept the box busy.
    bool GetPublishedTarget(CurveSnapshot::Curves& out, int tries = 1) const;
    // Shared with the background worker and the editor's update notice.
    const std::shared_ptr<ostravelle::updates::UpdateCheck>& GetUpdateCheck() const { return mUpdateCheck; }
    std::string GetTargetSource() const;

    // Our own tools' requests (see ToolProtocol.h). UI thread.
    bool OnToolMessage(int msgTag, const void* data, int dataSize, std::vector<uint8_t>& reply) override;

    // Meters drained by OnIdle; exposed so tests can see what reached them.
    MeterSender mInputMeter{-90., true, 5.f, 1.f, 100.f, 500.f};
    MeterSender mOutputMeter{-90., true, 5.f, 1.f, 100.f, 500.f};

private:
    void FeedMeter(MeterSender& sender, double** channels, int count, int nFrames, int ctrlTag);
    void PublishAnalysis();
    // Takes a box whose flag was raised; a busy box raises the flag again for the next block.
    bool TakeBox(Flag& pending, const CurveSnapshot& box, CurveSnapshot::Curves& out);
    // Target operations that end a running input learning without a result.
    void EndLearningWithoutResult();
    static std::filesystem::path UpdateDataFolder();
    // The reference worker's body; never throws.
    void RunReferenceLearning(const std::string& utf8Path) noexcept;

    float mScreenScale = 1.0f;
    MatchEngine mEngine;
    EngineSettings mLastSettings;
    bool mLastSettingsValid = false;
    bool mPrevLearning = false, mPrevHasTarget = false, mTargetChanged = false;
    // This block ended a learning run without a result (cancel, bypass, a new target, the guard).
    bool mLearningStopped = false;
    Flag mInputLearnDone;
    std::vector<double> mMeterScratch;
    std::atomic<float> mUiBandGainDb[kBandCount] = {};
    std::atomic<float> mUiBandLevelDb[kBandCount] = {};
    std::atomic<float> mUiLearnProgress{0};
    std::atomic<double> mUiBalanceDb[kBandCount] = {}; // the engine's smoothed balance, for tools
    std::atomic<bool> mUiGateOpen{false}, mUiLearning{false};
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
    std::optional<std::string> mPendingTargetSave;
    std::string mCurrentPresetName;
    bool mCurrentPresetIsFactory = false;
    NonFiniteGuard mNonFiniteGuard;
    std::shared_ptr<ostravelle::updates::UpdateCheck> mUpdateCheck;
    std::unique_ptr<ostravelle::updates::UpdateWorker> mUpdateWorker;
    std::atomic<int32_t> mAccentColour{5};
    Flag mRebuildEditor;
    int32_t mLastHostColour = -1;
};

} // namespace alvemorne::plugin
