// The preset bar and the learn pill reach the plug-in's flows through these closures.
#include "BarCallbacks.h"

#include "IGraphics.h"

namespace alvemorne::editor {

using ostravelle::controls::PresetBarControl;

// Every closure holds the model by reference, so the model must outlive the bar that gets these
// callbacks. Nothing is read while they are built; each call asks the model again and so sees its
// state at that moment.
PresetBarControl::Callbacks MakePresetBarCallbacks(plugin::EditorModel& model) {
    PresetBarControl::Callbacks c;
    // Reduces the saved presets to their names, in the model's order. Loading and deleting also go
    // by name, so the name is the bar's only key to a user preset.
    c.mListUserPresets = [&model] {
        std::vector<std::string> names;
        for (const offline::SavedPreset& p : model.ListUserPresets()) names.push_back(p.mName);
        return names;
    };
    c.mGetCurrentPresetName = [&model] { return model.GetCurrentPresetName(); };
    c.mLoadUserPreset = [&model](const std::string& name) { model.LoadUserPresetNamed(name); };
    c.mSavePreset = [&model](const std::string& name) { model.RequestPresetSave(name); };
    c.mDeleteUserPreset = [&model](const std::string& name) { model.DeleteUserPresetNamed(name); };
    c.mIsModified = [&model] { return model.IsPresetModified(); };
    c.mListFactoryPresets = [&model] { return model.FactoryPresetNames(); };
    c.mLoadFactoryPreset = [&model](const std::string& name) { model.LoadFactoryPreset(name); };
    c.mIsFactoryPreset = [&model] { return model.IsCurrentPresetFactory(); };
    return c;
}

std::function<void()> MakeClearLearnedTarget(plugin::EditorModel& model) {
    return [&model] { model.RequestClearTarget(); };
}

LearnPillControl::Callbacks MakeLearnPillCallbacks(plugin::EditorModel& model) {
    LearnPillControl::Callbacks c;
    // The analysis is taken once into a local, so learning and progress come from the same
    // reading. The file status and the learned-target flag are separate queries.
    c.mGetState = [&model] {
        const plugin::PublishedAnalysis analysis = model.GetAnalysis();
        LearnPillControl::State s;
        s.learning = analysis.learning;
        s.progress = analysis.learnProgress;
        // Only kReferenceRunning counts as analysing; every other status gives false.
        s.analysingFile = model.GetReferenceStatus() == plugin::kReferenceRunning;
        s.hasLearnedTarget = model.HasLearnedTarget();
        return s;
    };
    c.mLearnFromInput = [&model] { model.RequestLearnFromInput(); };
    c.mLearnFromFile = [&model] {
        iplug::igraphics::IGraphics* ui = model.GetDelegate().GetUI();
        // Without an open editor there is no window to own the dialog, so the request is dropped.
        if (!ui) return;
        // The plug-in outlives every editor, and a dialog that outlives its editor is dropped
        // with it, so the completion never meets a plug-in that is gone.
        ui->PromptForFile(iplug::igraphics::EFileAction::Open, kReferenceFileExtensions,
                          [&model](const std::string& path) {
                              // An empty path means no file was chosen, and then no learning is
                              // started.
                              if (!path.empty()) model.StartReferenceLearning(path);
                          });
    };
    c.mCancelLearning = [&model] { model.RequestCancelLearning(); };
    // Ends in the same RequestClearTarget call as the kebab menu's entry in LayoutEditor.
    c.mClearLearnedTarget = MakeClearLearnedTarget(model);
    c.mListUserTargets = [&model] { return model.ListUserTargets(); };
    c.mListFactoryTargets = [&model] { return model.FactoryTargets(); };
    c.mSuggestTargetName = [&model] { return model.SuggestedTargetName(); };
    c.mLoadTarget = [&model](const offline::SavedTarget& t) { model.LoadTarget(t); };
    c.mSaveTarget = [&model](const std::string& name) { model.RequestTargetSave(name); };
    c.mDeleteTarget = [&model](const offline::SavedTarget& t) { model.DeleteTarget(t); };
    return c;
}

} // namespace alvemorne::editor
