// The accent colours of the editor. The state chunk stores an index into this table, the
// accent menu lists its labels in this order.
#pragma once

namespace alvemorne::plugin {

struct AccentColour {
    const char* label;
    int red, green, blue;
};

inline constexpr int kAccentDawColour = 5; // follow the host track's colour; its row is the fall-back
inline constexpr AccentColour kAccentColours[6] = {
    {"Green", 21, 232, 121}, {"Red", 233, 21, 90},    {"Orange", 255, 122, 0},
    {"Blue", 0, 184, 255},   {"Purple", 134, 0, 255}, {"DAW color", 21, 232, 121},
};

} // namespace alvemorne::plugin
