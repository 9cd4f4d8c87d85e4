// Built, not run: EditorModel.h stands on its own in a target set up as the editor's will be.
#include "EditorModel.h"

namespace {

[[maybe_unused]] int UsesTheModel(const alvemorne::plugin::EditorModel& model) {
    return model.GetAccentIndex() + alvemorne::plugin::kCtrlTagPresetBar;
}

} // namespace
