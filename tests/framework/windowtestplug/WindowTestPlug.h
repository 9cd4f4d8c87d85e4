// What the window tests and the window test plug-in share: parameters, geometry, the report.
#pragma once

#include "IGraphicsStructs.h"

namespace alvemorne::windowtest {

enum Param { kGain = 0, kMix, kNumParams };

inline constexpr int kBaseWidth = 400;
inline constexpr int kBaseHeight = 300;

// In base units.
inline constexpr iplug::igraphics::IRECT kKnobRect{40, 40, 140, 140};
inline constexpr iplug::igraphics::IRECT kChooseRect{200, 40, 360, 80};
inline constexpr iplug::igraphics::IRECT kUrlRect{200, 100, 360, 140};
inline constexpr iplug::igraphics::IRECT kScaleRect{200, 160, 360, 200};
inline constexpr iplug::igraphics::IRECT kEntryRect{200, 220, 360, 250};
inline constexpr iplug::igraphics::IColor kBackground{255, 30, 60, 90};
inline constexpr const char* kUrl = "https://example.org/alvemorne?v=1&x=$(id)";

// Tool message: the reply is "key=value" lines (open, opens, closes, layouts, idle, drawScale,
// platformScale, windowWidth, editorWidth, editorHeight, chosen, choices, urlOpened, svg,
// entered, entries).
inline constexpr int kReportTag = 1;

} // namespace alvemorne::windowtest
