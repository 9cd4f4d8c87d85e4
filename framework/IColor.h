// A colour of the editor's drawing: alpha, red, green and blue, 0..255 each.
#pragma once

namespace iplug::igraphics {

struct IColor {
    int A = 255;
    int R = 0;
    int G = 0;
    int B = 0;

    constexpr IColor() = default;
    constexpr IColor(int a, int r, int g, int b) : A(a), R(r), G(g), B(b) {}
    constexpr bool operator==(const IColor&) const = default;
};

} // namespace iplug::igraphics
