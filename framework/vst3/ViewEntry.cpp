// Registers the editor's X11 view with the VST3 object as the module loads. Linked as an object
// into modules with an editor (nothing refers to it, so an archive would leave it out).
#include "DrawingLibraries.h"
#include "PlugView.h"
#include "ViewMaker.h"

namespace {

bool Register() {
    iplug::vst3::SetViewMaker(&iplug::vst3::MakePlugView);
    // The drawing libraries came with the module and cannot go with it.
    iplug::igraphics::KeepDrawingLibrariesLoaded();
    return true;
}

[[maybe_unused]] const bool kViewRegistered = Register();

} // namespace
