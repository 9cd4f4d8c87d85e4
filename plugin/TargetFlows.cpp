// The learn menu's target operations: load a factory or user target, save the current target
// (from the idle queue), delete a user target, suggest a name. UI thread.
#include "Alvemorne.h"

#include "Files.h"
#include "PresetFolders.h"
#include "ReferenceAudio.h"
#include "Utf8.h"

#include <exception>
#include <filesystem>

namespace alvemorne::plugin {

using iplug::igraphics::kMessageBoxOk;
using iplug::igraphics::kMessageBoxYes;
using iplug::igraphics::kMessageBoxYesNo;

using ostravelle::platform::IsValidUtf8;


namespace {

constexpr const char* kNoTargetFolder = "there is no folder for user targets";
constexpr const char* kNoTargetToSave =
    "There is no learned target to save. Learn one from the input or a reference file first.";
constexpr const char* kDefaultTargetName = "Learned target";
constexpr const char* kInputSource = "input";
// Bounds the attempts to read the published target while another thread may be writing it.
constexpr int kPublishedTargetTries = 100;

} // namespace

void Alvemorne::LoadTarget(const offline::SavedTarget& target) {
    RunFlow(kLoadTargetFlow, [&] { LoadTargetImpl(target); });
}

void Alvemorne::LoadTargetImpl(const offline::SavedTarget& target) {
    offline::SavedTarget copy = target;
    if (!target.mFactory) {
        // The file as it is now: it may have been edited since the menu was built.
        std::string error;
        if (!offline::LoadTargetFile(target.mPath, copy, error)) {
            ShowFailure(kLoadTargetFlow, error);
            return;
        }
    }
    {
        std::lock_guard lock(mStateMutex);
        mTargetSource = copy.mName;
        mReferenceError.clear();
    }
    SupersedeReferenceFailure();
    CurveSnapshot::Curves curves;
    for (int b = 0; b < kBandCount; ++b) curves.first[b] = curves.second[b] = copy.mBalance[b];
    curves.present = true;
    mLoadedTarget.Write(curves);
    mLoadedTargetPending.Raise();
}

void Alvemorne::SaveTarget(const std::string& name) {
    RunFlow(kSaveTargetFlow, [&] { SaveTargetImpl(name); });
}

void Alvemorne::SaveTargetImpl(const std::string& name) {
    const std::string trimmed = offline::SaveName(name);
    if (trimmed.empty()) return;
    CurveSnapshot::Curves published;
    if (!mPublishedTarget.Read(published, kPublishedTargetTries) || !published.present) {
        ShowMessage(kNoTargetToSave, kSaveTargetFlow.caption, kMessageBoxOk);
        return;
    }
    const std::filesystem::path folder = offline::TargetFolder();
    if (folder.empty()) {
        ShowFailure(kSaveTargetFlow, kNoTargetFolder);
        return;
    }
    const offline::SaveDestination dest = offline::TargetSaveDestination(folder, trimmed);
    if (dest.mOccupied) {
        const std::string question = "A target named \"" + dest.mExistingName + "\" already exists. Replace it?";
        if (ShowMessage(question, kSaveTargetFlow.caption, kMessageBoxYesNo) != kMessageBoxYes) return;
    }
    std::string source = GetTargetSource();
    if (source.empty()) source = kInputSource;
    BalanceCurve balance;
    for (int b = 0; b < kBandCount; ++b) balance[b] = published.second[b];
    std::string error;
    if (!offline::WriteTargetFileAt(dest.mPath, trimmed, source, balance, error))
        ShowFailure(kSaveTargetFlow, error);
}

void Alvemorne::DeleteTarget(const offline::SavedTarget& target) {
    RunFlow(kDeleteTargetFlow, [&] {
        const std::string question = "Delete the target \"" + target.mName + "\"? This cannot be undone.";
        if (ShowMessage(question, kDeleteTargetFlow.caption, kMessageBoxYesNo) != kMessageBoxYes) return;
        // The engine keeps its target and the status line its name, also when they came from here.
        std::string error;
        if (!ostravelle::util::RemoveFile(target.mPath, error)) ShowFailure(kDeleteTargetFlow, error);
    });
}

std::string Alvemorne::SuggestedTargetName() const {
    // The suggestion opens the save's name entry: a failure here is the save's.
    std::string name = kDefaultTargetName;
    RunFlow(kSaveTargetFlow, [&] {
        const std::string source = GetTargetSource();
        // A source that is not UTF-8 would make a name no save accepts.
        if (source.empty() || !IsValidUtf8(source)) return;
        if (IsSupportedAudioFile(source)) {
            const std::size_t slash = source.find_last_of("/\\");
            const std::string file = slash == std::string::npos ? source : source.substr(slash + 1);
            const std::size_t dot = file.rfind('.');
            name = dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
            return;
        }
        name = source;
    });
    return name;
}

} // namespace alvemorne::plugin
