// Registers the editor's X11 view with the VST3 object as the module loads. Linked as an object
// into modules with an editor (nothing refers to it, so an archive would leave it out).
#include "PlugView.h"
#include "ViewMaker.h"

namespace {

[[maybe_unused]] const bool kViewRegistered = (iplug::vst3::SetViewMaker(&iplug::vst3::MakePlugView), true);

} // namespace
