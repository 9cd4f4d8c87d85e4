// The tables the plug-in and the editor's menus share: accent colours and window sizes. Plain
// constant data, any thread.
#pragma once

namespace alvemorne::plugin {

// --- Accent colours: the index is the accent menu's item and the chunk's accent field ---
struct AccentColour {
    const char* label;
    int red, green, blue;
};
inline constexpr int kAccentDawColour = 5; // follow the host track's colour; its row is the fall-back
inline constexpr AccentColour kAccentColours[6] = {
    {"Green", 21, 232, 121}, {"Red", 233, 21, 90},    {"Orange", 255, 122, 0},
    {"Blue", 0, 184, 255},   {"Purple", 134, 0, 255}, {"DAW color", 21, 232, 121},
};

// --- Window sizes of the editor's menu: draw scales of the 720 x 532 base size ---
struct WindowScale {
    const char* label;
    float factor;
};
inline constexpr WindowScale kWindowScales[5] = {
    {"Window 0.75x", 0.75f}, {"Window 1x", 1.0f}, {"Window 1.25x", 1.25f}, {"Window 1.5x", 1.5f}, {"Window 2x", 2.0f},
};

} // namespace alvemorne::plugin
