// The layout's bodies of the preset bar's and the learn pill's callbacks: closures over the
// plug-in's editor model. UI thread.
#pragma once

#include "EditorModel.h"
#include "LearnPillControl.h"
#include "PresetBarControl.h"

#include <functional>

namespace alvemorne::editor {

// The extensions the open-file dialog of "Learn from reference file…" offers.
inline constexpr const char* kReferenceFileExtensions = "wav wave aif aiff aifc mp3 flac";

ostravelle::controls::PresetBarControl::Callbacks MakePresetBarCallbacks(plugin::EditorModel& model);
LearnPillControl::Callbacks MakeLearnPillCallbacks(plugin::EditorModel& model);
// "Clear learned target (use the balanced target)", shared by the learn menu and the kebab menu.
std::function<void()> MakeClearLearnedTarget(plugin::EditorModel& model);

} // namespace alvemorne::editor
