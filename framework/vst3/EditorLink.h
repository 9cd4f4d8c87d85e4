// How the delegate reaches an open graphics context: parameter values to the controls bound to
// them, and data to the control with a tag. UI thread.
#pragma once

#include "IEditorDelegate.h"

namespace iplug::vst3 {

// The link for a graphics context the view opened.
EditorLink MakeEditorLink(igraphics::IGraphics& ui);

} // namespace iplug::vst3
