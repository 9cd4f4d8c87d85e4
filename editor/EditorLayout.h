// The editor's layout: every control with its rectangle, binding, tag, texts and colours, in the
// order they are drawn, built into a fresh graphics context from the plug-in's editor model.
// Base units of 720 x 532; UI thread.
#pragma once

#include "EditorModel.h"
#include "IGraphics.h"

namespace alvemorne::plugin {

// Builds the whole editor into g (which must be empty). The program's own controls that are
// still being written stand in as plain placeholders with their rectangles, bindings and tags.
void LayoutEditor(iplug::igraphics::IGraphics& g, EditorModel& model);

// The rectangles the layout fixes, for the tests and the relayout of the title.
inline constexpr iplug::igraphics::IRECT kMainPanelRect{14, 96, 706, 456};
inline constexpr iplug::igraphics::IRECT kTitleRect{28, 48, 428, 82};
inline constexpr iplug::igraphics::IRECT kStatusRect{14, 516, 706, 530};
inline constexpr iplug::igraphics::IRECT kLogoFallbackRect{220, 496, 500, 514};

} // namespace alvemorne::plugin
