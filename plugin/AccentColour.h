// The editor's accent colour: one of the fixed colours of the accent menu, or the host track's
// colour kept readable on the editor's dark surfaces.
#pragma once

#include "IColor.h"

#include <cstdint>

namespace alvemorne::plugin {

// The colour for accent index (the kAccentColours row; kAccentDawColour follows the host) with
// hostColour the host track's 0xRRGGBB or -1 for none. Indices outside the table give row 0.
// Any thread.
iplug::igraphics::IColor AccentColourFor(int32_t index, int32_t hostColour, int alpha);

} // namespace alvemorne::plugin
