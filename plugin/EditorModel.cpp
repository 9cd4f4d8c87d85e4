// The plug-in's side of its editor: what the editor's model answers that no other file owns, and
// the editor-side actions of the idle work and the sizing, which go through the module's editor
// code (EditorBridge). Without an open editor each action does nothing.
#include "Alvemorne.h"

#include <algorithm>

#include "FactoryData.h"
#include "PresetFolders.h"

namespace alvemorne::plugin {

bool Alvemorne::HasLearnedTarget() const {
    CurveSnapshot::Curves target;
    return mPublishedTarget.TryRead(target) && target.present;
}

void Alvemorne::SetAccentIndex(int32_t index) {
    const int32_t accent = index >= 0 && index <= kAccentDawColour ? index : 0;
    // The layout takes the accent once; a new one needs the controls made again.
    if (mAccentColour.exchange(accent) != accent) mRebuildEditor.Raise();
}

float Alvemorne::GetWindowScale() const {
    if (EditorOpen()) return float(int(float(kEditorBaseWidth) * EditorDrawScale())) / float(kEditorBaseWidth);
    if (GetEditorWidth() <= 0) return 1.0f;
    const float screen = mScreenScale > 0 ? mScreenScale : 1.0f;
    return float(GetEditorWidth()) / (screen * float(kEditorBaseWidth));
}

std::vector<offline::SavedPreset> Alvemorne::ListUserPresets() const { return offline::ListUserPresets(); }

std::vector<offline::SavedTarget> Alvemorne::ListUserTargets() const { return offline::ListUserTargets(); }

std::vector<offline::SavedTarget> Alvemorne::FactoryTargets() const {
    try {
        return offline::FactoryTargets();
    } catch (const std::exception&) {
        return {}; // a list that cannot be made is an empty list
    }
}

// --- Editor-side actions, through the module's editor code ---

bool Alvemorne::EditorPlatformScale(float& scale) const {
    if (!EditorOpen()) return false;
    scale = mEditorBridge->PlatformScale(*GetUI());
    return true;
}

float Alvemorne::EditorDrawScale() const { return EditorOpen() ? mEditorBridge->DrawScale(*GetUI()) : 1.0f; }

bool Alvemorne::EditorModal() const { return EditorOpen() && mEditorBridge->IsModal(*GetUI()); }

void Alvemorne::RebuildEditorControls() {
    if (!EditorOpen()) return;
    mEditorBridge->Rebuild(*GetUI());
    SendCurrentParamValuesFromDelegate();
}

bool Alvemorne::SetEditorControlText(int ctrlTag, const std::string& text) {
    return EditorOpen() && mEditorBridge->SetControlText(*GetUI(), ctrlTag, text);
}

void Alvemorne::MarkEditorControlDirty(int ctrlTag) {
    if (EditorOpen()) mEditorBridge->MarkControlDirty(*GetUI(), ctrlTag);
}

void Alvemorne::ResizeEditor(int baseWidth, int baseHeight, float drawScale, bool resizePlatformWindow) {
    if (EditorOpen()) mEditorBridge->Resize(*GetUI(), baseWidth, baseHeight, drawScale, resizePlatformWindow);
}

} // namespace alvemorne::plugin
