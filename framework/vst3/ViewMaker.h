// The seam between the VST3 object and the editor's view. A module that links the framework's
// view library has the view's maker registered as it loads; without one createView answers null
// and the host shows its own parameter view, so programs that never open an editor link no
// X11 or OpenGL.
#pragma once

#include "pluginterfaces/gui/iplugview.h"

namespace iplug::vst3 {

class Component;

// Makes the editor's view of this instance; null when it cannot. UI thread.
using ViewMaker = Steinberg::IPlugView* (*)(Component& owner);

// Set while the module loads (before any instance exists); read on the UI thread.
void SetViewMaker(ViewMaker maker);
ViewMaker GetViewMaker();

} // namespace iplug::vst3
