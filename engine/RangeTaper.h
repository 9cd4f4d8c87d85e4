// The weight the Range window gives a frequency, shared by the engine's gain law and the
// editor's drawing. Any thread; never allocates.
#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>

namespace alvemorne {

// 1 inside the window, falling with a raised cosine to 0 one third of an octave outside it; the
// edges may come in either order (a Range Low above Range High is the same window).
inline double RangeEdgeTaper(double hz, double low, double high) {
    const double lo = std::min(low, high), hi = std::max(low, high);
    const double octavesOut = std::max({std::log2(lo / hz), std::log2(hz / hi), 0.0});
    return octavesOut >= 1.0 / 3.0 ? 0.0 : (1.0 + std::cos(std::numbers::pi * octavesOut / (1.0 / 3.0))) / 2.0;
}

} // namespace alvemorne
