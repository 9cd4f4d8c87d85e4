// Idle work on the UI thread, every 20 ms: meters, the host track's colour and title, queued
// saves, the end of an input learning, the preset-modified mark and the status line; and the
// host start-up call that finds REAPER. What the host track and the status line read lives in
// HostTrack.cpp and StatusLine.cpp.
#include "Alvemorne.h"

#include "AccentColour.h"
#include "HostTrack.h"
#include "StatusLine.h"

#include <cstring>

namespace alvemorne::plugin {

namespace {

ChannelContextInfo ChannelOf(const iplug::IPlugVST3& plug) {
    return {plug.GetChannelName(), plug.GetChannelIndex(), plug.GetChannelColour()};
}

} // namespace

Steinberg::tresult Alvemorne::initialize(Steinberg::FUnknown* context) {
    // Some hosts call this twice; REAPER's interface is found once and kept.
    if (!mReaper.IsPresent()) mReaper = iplug::ReaperApi::Find(context);
    return IPlugVST3::initialize(context);
}

void Alvemorne::TransmitMeters() {
    mInputMeter.TransmitData(*this);
    mOutputMeter.TransmitData(*this);
}

std::optional<Alvemorne::MeterSender::Data> Alvemorne::LastMeterLevels(int ctrlTag) const {
    if (ctrlTag == kCtrlTagInputMeter) return mLastMeterLevels[0];
    if (ctrlTag == kCtrlTagOutputMeter) return mLastMeterLevels[1];
    return std::nullopt;
}

void Alvemorne::SendControlMsgFromDelegate(int ctrlTag, int msgTag, int dataSize, const void* data) {
    const bool meter = ctrlTag == kCtrlTagInputMeter || ctrlTag == kCtrlTagOutputMeter;
    if (meter && msgTag == iplug::kUpdateMessage && data && dataSize == int(sizeof(MeterSender::Data))) {
        MeterSender::Data d;
        std::memcpy(&d, data, sizeof d);
        mLastMeterLevels[ctrlTag == kCtrlTagInputMeter ? 0 : 1] = d;
    }
    IPlugVST3::SendControlMsgFromDelegate(ctrlTag, msgTag, dataSize, data);
}

void Alvemorne::OnIdle() {
    TransmitMeters();
    float scale = 1.0f;
    if (EditorPlatformScale(scale)) mScreenScale = scale;
    FollowHostColour();
    // While a message box is open its flow is still running (the box's nested loop may tick the
    // host's timers): no other flow may start and the controls may not be made again under it.
    // Both wait for the box to close; meters, title, the modified mark and the status line go on.
    const bool modal = EditorModal();
    if (!modal) RebuildEditorOnRequest();
    UpdateTitle();
    if (!modal) RunQueuedSaves();
    if (mInputLearnDone.Take()) {
        std::lock_guard lock(mStateMutex);
        mTargetSource.clear(); // learned from the input: no file or preset to name
    }
    TrackPresetModified();
    UpdateStatusLine();
}

int32_t Alvemorne::GetHostTrackColour() const { return HostTrackColour(mReaper, ChannelOf(*this)); }

iplug::igraphics::IColor Alvemorne::GetAccentColour(int alpha) const {
    const int32_t index = mAccentColour.load();
    // The host is asked only when the accent follows it.
    return AccentColourFor(index, index == kAccentDawColour ? GetHostTrackColour() : -1, alpha);
}

void Alvemorne::FollowHostColour() {
    if (mAccentColour.load() != kAccentDawColour) return;
    const int32_t colour = GetHostTrackColour();
    if (colour == mLastHostColour) return;
    mLastHostColour = colour;
    mRebuildEditor.Raise();
}

void Alvemorne::RebuildEditorOnRequest() {
    // Without an editor the request is dropped: the next one is built with the current accent.
    if (mRebuildEditor.Take() && EditorOpen()) RebuildEditorControls();
}

void Alvemorne::UpdateTitle() {
    std::string title = HostTrackTitle(mReaper, ChannelOf(*this));
    if (title == mTitle) return;
    mTitle = std::move(title);
    SetEditorControlText(kCtrlTagTitle, mTitle.empty() ? "ALVEMORNE" : mTitle);
}

void Alvemorne::RunQueuedSaves() {
    if (mPendingTargetSave) {
        const std::string name = std::move(*mPendingTargetSave);
        mPendingTargetSave.reset();
        SaveTarget(name);
    }
    if (mPendingPresetSave) {
        const std::string name = std::move(*mPendingPresetSave);
        mPendingPresetSave.reset();
        SavePreset(name, true);
    }
}

void Alvemorne::TrackPresetModified() {
    if (mPresetSnapshotRequested.Take()) {
        TakePresetSnapshot();
        if (mPresetSnapshot.empty()) mPresetSnapshotRequested.Raise();
    } else if (!mPresetModified && !GetCurrentPresetName().empty()) {
        ComparePresetSnapshot();
    }
    const bool shown = mPresetModified || mRestoredPresetModified;
    if (shown == mShownPresetModified) return;
    mShownPresetModified = shown;
    MarkEditorControlDirty(kCtrlTagPresetBar); // the preset bar redraws its "*"
}

bool Alvemorne::MakeStatusText(std::string& text) const {
    CurveSnapshot::Curves target;
    if (!mPublishedTarget.TryRead(target)) return false;
    mLastTargetCopy = target;
    text = StatusText(GetPluginVersionStr(), target.present, GetTargetSource());
    return true;
}

void Alvemorne::UpdateStatusLine() {
    std::string text;
    if (!MakeStatusText(text)) return; // a busy box: next tick
    // Without an editor mStatusText stays, so the next editor's first tick pushes the text.
    if (text != mStatusText && SetEditorControlText(kCtrlTagStatus, text)) mStatusText = text;
}

bool Alvemorne::IsCurrentPresetFactory() const {
    std::lock_guard lock(mStateMutex);
    return mCurrentPresetIsFactory;
}

std::string Alvemorne::GetCurrentPresetName() const {
    std::lock_guard lock(mStateMutex);
    return mCurrentPresetName;
}

} // namespace alvemorne::plugin
