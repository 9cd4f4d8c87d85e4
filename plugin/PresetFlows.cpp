// The preset bar's operations: apply, load, save (with the replace question) and delete presets,
// and the snapshot the modified mark compares. UI thread.
#include "Alvemorne.h"

#include "FactoryData.h"
#include "Files.h"
#include "PresetFolders.h"

#include <cmath>
#include <cstring>
#include <exception>

namespace alvemorne::plugin {

using iplug::igraphics::kMessageBoxOk;
using iplug::igraphics::kMessageBoxYes;
using iplug::igraphics::kMessageBoxYesNo;

namespace {

constexpr const char* kNoPresetFolder = "there is no folder for user presets";
constexpr double kModifiedTolerance = 0.000001;

} // namespace

// Without a message box function the text is dropped and the answer is 0.
int Alvemorne::ShowMessage(const std::string& text, const std::string& caption, int type) const {
    return mMessageBox ? mMessageBox(text, caption, type) : 0;
}

void Alvemorne::ShowFailure(const Flow& flow, const std::string& reason) const {
    ShowMessage(flow.couldNot + reason, flow.caption, kMessageBoxOk);
}

// Turns a standard exception from the body into the flow's failure message. Flows may nest: an
// inner one shows its own message and returns normally, so the outer one does not report the same
// error again.
void Alvemorne::RunFlow(const Flow& flow, const std::function<void()>& body) const {
    try {
        body();
    } catch (const std::exception& e) {
        ShowFailure(flow, e.what());
    }
}

// Clearing the old snapshot stops comparisons until TrackPresetModified has taken a new one on an
// idle tick. Until then carry alone decides whether the mark shows, and TakePresetSnapshot then
// moves it into mPresetModified.
void Alvemorne::ResetPresetTracking(bool carry) {
    mRestoredPresetModified = carry;
    mPresetSnapshot.clear();
    mPresetModified = false;
    mPresetSnapshotRequested.Raise();
}

// Checks the tag, restores the state, and only then tells the host and editor and takes over the
// name. A failure shows its own message and returns false, but an exception from the restore
// passes through, so callers run this inside RunFlow.
bool Alvemorne::ApplyPresetState(const offline::SavedPreset& preset, bool factory) {
    int32_t tag = 0;
    // The size is tested before the copy, so a state shorter than the tag is refused without
    // reading past its end.
    if (preset.mState.size() >= sizeof tag) std::memcpy(&tag, preset.mState.data(), sizeof tag);
    if (preset.mState.size() < sizeof tag || tag != kStateTag) {
        ShowFailure(kLoadPresetFlow, "it does not hold an Alvemorne state.");
        return false;
    }
    iplug::IByteChunk chunk;
    chunk.PutBytes(preset.mState.data(), int(preset.mState.size()));
    mApplyingFactoryPreset = factory;
    int end = -1;
    try {
        end = UnserializeState(chunk, 0);
    } catch (...) {
        mApplyingFactoryPreset = false; // the next restore is a host's again
        throw;
    }
    mApplyingFactoryPreset = false;
    if (end < 0) {
        // The restore parses the whole chunk before it applies anything: nothing has changed.
        ShowFailure(kLoadPresetFlow, "its state is damaged. Nothing was changed.");
        return false;
    }

    // The restore has already set the parameters; these loops report them to the host. Every
    // gesture is opened before the first value goes out and closed after the last, and values are
    // normalised because the host works in 0 to 1.
    for (int i = 0; i < NParams(); ++i) BeginInformHostOfParamChange(i);
    for (int i = 0; i < NParams(); ++i) SendParameterValueFromUI(i, GetParam(i)->ToNormalized(GetParam(i)->Value()));
    for (int i = 0; i < NParams(); ++i) EndInformHostOfParamChange(i);
    SendCurrentParamValuesFromDelegate();

    // Factory presets leave the window size alone. For a user preset, a width 1.5 times the base
    // gives scale 1.5; differences of up to 0.01 are ignored, so rounding does not resize the
    // window.
    if (!factory && mRestoredEditorWidth > 0) {
        const float scale = float(mRestoredEditorWidth) / float(kEditorBaseWidth);
        if (std::fabs(scale - GetWindowScale()) > 0.01f) SetWindowScale(scale);
    }
    {
        // Set after the restore, so the preset's own name and origin are the ones that remain.
        std::lock_guard lock(mStateMutex);
        mCurrentPresetName = preset.mName;
        mCurrentPresetIsFactory = factory;
    }
    ResetPresetTracking(false); // the chunk's own modified flag is not used
    return true;
}

// An unknown name does nothing and shows no message.
void Alvemorne::LoadFactoryPreset(const std::string& name) {
    RunFlow(kLoadPresetFlow, [&] {
        for (const offline::SavedPreset& preset : offline::FactoryPresets()) {
            if (preset.mName == name) {
                ApplyPresetState(preset, true);
                return;
            }
        }
    });
}

// Reads the file again from the entry's path, so what is applied is its present content, not the
// listed copy.
void Alvemorne::LoadUserPreset(const offline::SavedPreset& entry) {
    RunFlow(kLoadPresetFlow, [&] {
        offline::SavedPreset fresh;
        std::string error;
        if (!offline::LoadPresetFile(offline::kPresetFormat, entry.mPath, fresh, error)) {
            ShowFailure(kLoadPresetFlow, error);
            return;
        }
        ApplyPresetState(fresh, false);
    });
}

// Lists the folder afresh; occurrence tells apart presets of the same name. If the entry has gone
// since the menu was built, nothing happens.
void Alvemorne::LoadUserPresetNamed(const std::string& name, std::size_t occurrence) {
    RunFlow(kLoadPresetFlow, [&] {
        const std::vector<offline::SavedPreset> presets = offline::ListUserPresets();
        if (const offline::SavedPreset* entry = offline::FindByName(presets, name, occurrence)) LoadUserPreset(*entry);
    });
}

void Alvemorne::DeleteUserPresetNamed(const std::string& name, std::size_t occurrence) {
    RunFlow(kDeletePresetFlow, [&] {
        const std::vector<offline::SavedPreset> presets = offline::ListUserPresets();
        if (const offline::SavedPreset* entry = offline::FindByName(presets, name, occurrence)) DeletePreset(*entry);
    });
}

void Alvemorne::RequestPresetSave(const std::string& name) {
    RunFlow(kSavePresetFlow, [&] {
        // Trimmed first: " Warm " saves as Warm, so it must meet Warm's question too.
        const std::string trimmed = offline::SaveName(name);
        if (trimmed.empty()) return;
        bool ownUserPreset = false;
        {
            // The lock covers just the comparison, because SavePreset takes the same mutex later
            // in this flow.
            std::lock_guard lock(mStateMutex);
            ownUserPreset = trimmed == mCurrentPresetName && !mCurrentPresetIsFactory;
        }
        const std::filesystem::path folder = offline::PresetFolder();
        // Saving over the user preset in use needs no question. With a factory "Warm" loaded and a
        // user "Warm" on disk, the save is queued instead. An empty folder falls through to
        // SavePreset, which reports it.
        if (!ownUserPreset && !folder.empty() &&
            offline::PresetSaveDestination(offline::kPresetFormat, folder, trimmed).mOccupied) {
            mPendingPresetSave = trimmed; // the idle tick asks, outside the text entry's handling
            return;
        }
        SavePreset(trimmed, false);
    });
}

void Alvemorne::SavePreset(const std::string& name, bool askReplace) {
    RunFlow(kSavePresetFlow, [&] { SavePresetImpl(name, askReplace); });
}

void Alvemorne::SavePresetImpl(const std::string& name, bool askReplace) {
    const std::string trimmed = offline::SaveName(name);
    if (trimmed.empty()) return;
    const std::filesystem::path folder = offline::PresetFolder();
    if (folder.empty()) {
        ShowFailure(kSavePresetFlow, kNoPresetFolder);
        return;
    }
    // Looked up again even after a queued request, since the folder may have changed before the
    // idle tick ran.
    const offline::SaveDestination dest = offline::PresetSaveDestination(offline::kPresetFormat, folder, trimmed);
    if (askReplace && dest.mOccupied) {
        const std::string question = "A preset named \"" + dest.mExistingName + "\" already exists. Replace it?";
        if (ShowMessage(question, kSavePresetFlow.caption, kMessageBoxYesNo) != kMessageBoxYes) return;
    }

    // The state is serialised with the current name, so the new name must be in place before
    // writing. The old values are kept to undo this if the save fails.
    std::string oldName;
    bool oldFactory = false;
    {
        std::lock_guard lock(mStateMutex);
        oldName = mCurrentPresetName;
        oldFactory = mCurrentPresetIsFactory;
        mCurrentPresetName = trimmed;
        mCurrentPresetIsFactory = false;
    }
    // Read before the reset below, which clears the flags it depends on.
    const bool oldModified = IsPresetModified();
    ResetPresetTracking(false);

    // The chunk carries the new name, factory flag false and modified false.
    std::string error;
    bool written = false;
    // Caught here rather than left to RunFlow, so that the old name and mark are put back before
    // the failure is shown.
    try {
        iplug::IByteChunk chunk;
        if (SerializeState(chunk)) {
            const std::vector<uint8_t> bytes(chunk.GetData(), chunk.GetData() + chunk.Size());
            written = offline::WritePresetFileAt(offline::kPresetFormat, dest.mPath, trimmed, bytes, error);
        }
    } catch (const std::exception& e) {
        error = e.what();
    }
    if (written) return;
    {
        std::lock_guard lock(mStateMutex);
        mCurrentPresetName = oldName;
        mCurrentPresetIsFactory = oldFactory;
    }
    // Carries the earlier mark over, so a failed save does not make a modified preset look
    // unmodified.
    ResetPresetTracking(oldModified);
    ShowFailure(kSavePresetFlow, error.empty() ? std::string("the state could not be taken") : error);
}

// Removes only the file; the current preset name and the loaded settings stay as they are.
void Alvemorne::DeletePreset(const offline::SavedPreset& entry) {
    RunFlow(kDeletePresetFlow, [&] {
        std::string error;
        if (!ostravelle::util::RemoveFile(entry.mPath, error)) ShowFailure(kDeletePresetFlow, error);
    });
}

// A failure gives an empty list instead of a message.
std::vector<std::string> Alvemorne::FactoryPresetNames() const {
    try {
        return offline::FactoryPresetNames();
    } catch (const std::exception&) {
        return {};
    }
}

// An empty result means the published target was busy, not that there is nothing to compare.
// Otherwise the order is parameters, both target curves, the present flag and the source flag;
// ComparePresetSnapshot relies on that order by matching positions.
std::vector<double> Alvemorne::PresetSnapshot() const {
    CurveSnapshot::Curves target;
    if (!mPublishedTarget.TryRead(target)) return {};
    std::vector<double> values;
    values.reserve(kNumParams + 2 * kBandCount + 2);
    for (int i = 0; i < kNumParams; ++i) values.push_back(GetParam(i)->Value());
    values.insert(values.end(), target.first, target.first + kBandCount);
    values.insert(values.end(), target.second, target.second + kBandCount);
    values.push_back(target.present ? 1.0 : 0.0);
    values.push_back(GetTargetSource() != mSnapshotLearnedSource ? 1.0 : 0.0);
    return values;
}

void Alvemorne::TakePresetSnapshot() {
    // Must come before PresetSnapshot, which compares the source with this value: the stored flag
    // is then 0, and a later change of source turns it to 1.
    mSnapshotLearnedSource = GetTargetSource();
    std::vector<double> snapshot = PresetSnapshot();
    if (snapshot.empty()) return; // the idle tick asks again
    mPresetSnapshot = std::move(snapshot);
    mPresetModified = mRestoredPresetModified;
    mRestoredPresetModified = false;
}

// Only ever sets the mark. Turning a control back to its old value does not clear it; that takes a
// new snapshot.
void Alvemorne::ComparePresetSnapshot() {
    const std::vector<double> now = PresetSnapshot();
    if (now.empty() || mPresetSnapshot.empty() || now.size() != mPresetSnapshot.size()) return;
    for (size_t i = 0; i < now.size(); ++i) {
        // The tolerance is relative above 1 and absolute below: 0.02 at 20000 Hz, 0.000001 at 0.5.
        // A 0.1 Hz step therefore still counts as a change at the top of the range.
        if (std::fabs(now[i] - mPresetSnapshot[i]) > std::max(std::fabs(now[i]), 1.0) * kModifiedTolerance) {
            mPresetModified = true;
            return;
        }
    }
}

} // namespace alvemorne::plugin
