/*
 * Scales the host colour by one factor that pulls its luma towards 47 to 200, or reads a table row
 * when there is no usable host colour or another index is chosen.
 */
#include "AccentColour.h"

#include "EditorModel.h"

#include <algorithm>

namespace alvemorne::plugin {

iplug::igraphics::IColor AccentColourFor(int32_t index, int32_t hostColour, int alpha) {
    const AccentColour& daw = kAccentColours[kAccentDawColour];
    if (index == kAccentDawColour) {
        if (hostColour < 0) return {alpha, daw.red, daw.green, daw.blue};
        const int rgb[3] = {(hostColour >> 16) & 0xFF, (hostColour >> 8) & 0xFF, hostColour & 0xFF};
        const float luma = 0.2126f * float(rgb[0]) + 0.7152f * float(rgb[1]) + 0.0722f * float(rgb[2]);
        // This also keeps the division below away from zero; 0x00000D, with luma 0.94, still
        // counts as black.
        if (luma < 1.0f) return {alpha, daw.red, daw.green, daw.blue}; // black has no hue to keep
        // Keeps the highlight readable on the dark surfaces without changing its hue.
        const float factor = luma < 47.0f ? 47.0f / luma : luma > 200.0f ? 200.0f / luma : 1.0f;
        int out[3];
        // Brightening can overshoot a byte: 0x000080 has luma 9.2 and factor 5.1, so blue reaches
        // about 651 and is held at 255.
        for (int c = 0; c < 3; ++c) out[c] = static_cast<int>(std::clamp(float(rgb[c]) * factor, 0.0f, 255.0f));
        return {alpha, out[0], out[1], out[2]};
    }
    const AccentColour& row = kAccentColours[index >= 0 && index <= kAccentDawColour ? index : 0];
    return {alpha, row.red, row.green, row.blue};
}

} // namespace alvemorne::plugin
