// Idle work on the UI thread: meters, host track colour and title, queued saves, the end of an
// input learning, the preset-modified mark and the status line; the accent colour and the host
// start-up call that finds REAPER.
#include "Alvemorne.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace alvemorne::plugin {

namespace {

constexpr const char* kMiddleDot = " \xC2\xB7 "; // U+00B7 with a space on each side
constexpr const char* kEllipsis = "\xE2\x80\xA6";  // U+2026
constexpr size_t kSourceShownWhole = 28;
constexpr size_t kTitleWithNameBytes = 560;
constexpr size_t kTitleWithoutNameBytes = 32;
constexpr int kReaperNameBytes = 512;
constexpr int32_t kReaperCustomColourOn = 0x1000000;

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The longest prefix of at most maxBytes that does not split a UTF-8 character.
std::string_view CutOnCharBoundary(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    size_t n = maxBytes;
    while (n > 0 && IsContinuationByte(text[n])) --n;
    return text.substr(0, n);
}

// REAPER answers in doubles; one that is not an int32 reads as 0 rather than overflowing.
int32_t ToInt32(double v) {
    return std::isfinite(v) && v > -2147483649.0 && v < 2147483648.0 ? static_cast<int32_t>(v) : 0;
}

std::string FormatTitle(int trackNumber, std::string_view name) {
    std::string title(1, '#');
    title += std::to_string(trackNumber);
    if (name.empty()) return std::string(CutOnCharBoundary(title, kTitleWithoutNameBytes));
    title += ": ";
    title += name;
    return std::string(CutOnCharBoundary(title, kTitleWithNameBytes));
}

} // namespace

std::string ShortenSourceName(std::string_view source) {
    if (source.size() <= kSourceShownWhole) return std::string(source);
    return std::string(CutOnCharBoundary(source, kSourceShownWhole - 1)) + kEllipsis;
}

Steinberg::tresult Alvemorne::initialize(Steinberg::FUnknown* context) {
    // Some hosts call this twice; the REAPER pointers are set once and kept.
    if (context && !mReaperHost) {
        void* found = nullptr;
        if (context->queryInterface(IReaperHostApplication::iid, &found) == Steinberg::kResultOk && found) {
            mReaperHost = static_cast<IReaperHostApplication*>(found);
            mGetSetMediaTrackInfoString =
                reinterpret_cast<GetSetMediaTrackInfoStringFn>(mReaperHost->getReaperApi("GetSetMediaTrackInfo_String"));
            mGetMediaTrackInfoValue =
                reinterpret_cast<GetMediaTrackInfoValueFn>(mReaperHost->getReaperApi("GetMediaTrackInfo_Value"));
            mColorFromNative = reinterpret_cast<ColorFromNativeFn>(mReaperHost->getReaperApi("ColorFromNative"));
        }
    }
    return IPlugVST3::initialize(context);
}

void Alvemorne::OnIdle() {
    mInputMeter.TransmitData(*this);
    mOutputMeter.TransmitData(*this);
    float scale = 1.0f;
    if (EditorPlatformScale(scale)) mScreenScale = scale;
    FollowHostColour();
    RebuildEditorOnRequest();
    UpdateTitle();
    RunQueuedSaves();
    if (mInputLearnDone.Take()) {
        std::lock_guard lock(mStateMutex);
        mTargetSource.clear(); // learned from the input: no file or preset to name
    }
    TrackPresetModified();
    UpdateStatusLine();
}

void* Alvemorne::ReaperTrack() const {
    return mReaperHost ? mReaperHost->getReaperParent(kReaperParentTrack) : nullptr;
}

int32_t Alvemorne::GetHostTrackColour() const {
    if (mGetMediaTrackInfoValue && mColorFromNative) {
        if (void* track = ReaperTrack()) {
            const int32_t native = ToInt32(mGetMediaTrackInfoValue(track, "I_CUSTOMCOLOR"));
            if (native & kReaperCustomColourOn) {
                int r = 0, g = 0, b = 0;
                mColorFromNative(native & 0xFFFFFF, &r, &g, &b);
                return (std::clamp(r, 0, 255) << 16) | (std::clamp(g, 0, 255) << 8) | std::clamp(b, 0, 255);
            }
        }
    }
    const uint32_t argb = GetChannelColour();
    if (argb != 0 && (argb >> 24) != 0) return static_cast<int32_t>(argb & 0xFFFFFF);
    return -1;
}

iplug::igraphics::IColor Alvemorne::GetAccentColour(int alpha) const {
    const int32_t index = mAccentColour.load();
    const AccentColour& daw = kAccentColours[kAccentDawColour];
    if (index == kAccentDawColour) {
        const int32_t host = GetHostTrackColour();
        if (host < 0) return {alpha, daw.red, daw.green, daw.blue};
        const int rgb[3] = {(host >> 16) & 0xFF, (host >> 8) & 0xFF, host & 0xFF};
        const float luma = 0.2126f * float(rgb[0]) + 0.7152f * float(rgb[1]) + 0.0722f * float(rgb[2]);
        if (luma < 1.0f) return {alpha, daw.red, daw.green, daw.blue}; // black has no hue to keep
        // Keeps the highlight readable on the dark surfaces without changing its hue.
        const float factor = luma < 47.0f ? 47.0f / luma : luma > 200.0f ? 200.0f / luma : 1.0f;
        int out[3];
        for (int c = 0; c < 3; ++c) out[c] = static_cast<int>(std::clamp(float(rgb[c]) * factor, 0.0f, 255.0f));
        return {alpha, out[0], out[1], out[2]};
    }
    const AccentColour& row = kAccentColours[index >= 0 && index <= kAccentDawColour ? index : 0];
    return {alpha, row.red, row.green, row.blue};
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
    std::string title;
    bool fromReaper = false;
    if (mGetSetMediaTrackInfoString && mGetMediaTrackInfoValue) {
        if (void* track = ReaperTrack()) {
            char name[kReaperNameBytes] = {};
            if (mGetSetMediaTrackInfoString(track, "P_NAME", name, false)) {
                name[kReaperNameBytes - 1] = 0; // a full buffer may come without its terminator
                title = FormatTitle(ToInt32(mGetMediaTrackInfoValue(track, "IP_TRACKNUMBER")), name);
                fromReaper = true;
            }
        }
    }
    if (!fromReaper && !GetChannelName().empty()) title = FormatTitle(GetChannelIndex(), GetChannelName());
    if (title == mTitle) return;
    mTitle = title;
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
    const std::string source = GetTargetSource();
    text = "Alvemorne " + GetPluginVersionStr() + kMiddleDot + "0 samples latency" + kMiddleDot + "target: ";
    if (!target.present)
        text += "balanced";
    else if (source.empty())
        text += "learned from input";
    else
        text += "learned from " + ShortenSourceName(source);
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

// --- Editor-side actions. The editor layer fills these in; until it exists no editor is ever
// open, and each of them does nothing. ---

bool Alvemorne::EditorPlatformScale(float& /*scale*/) const { return false; }

float Alvemorne::EditorDrawScale() const { return 1.0f; }

void Alvemorne::RebuildEditorControls() {
    if (!EditorOpen()) return;
    // RemoveAllControls and the layout hook come with the graphics layer.
    SendCurrentParamValuesFromDelegate();
}

bool Alvemorne::SetEditorControlText(int /*ctrlTag*/, const std::string& /*text*/) { return false; }

void Alvemorne::MarkEditorControlDirty(int /*ctrlTag*/) {}

void Alvemorne::ResizeEditor(int /*baseWidth*/, int /*baseHeight*/, float /*drawScale*/,
                             bool /*resizePlatformWindow*/) {}

} // namespace alvemorne::plugin
