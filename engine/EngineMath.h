// The few elementary functions the engine's tick and designs share: the base-10 logarithm and
// power, and the geometric glide step. The fast tick and the plain algorithm call these very
// functions, so both compute the same bits. Any thread; never allocates.
#pragma once

#include <cmath>

namespace alvemorne {

inline double Log10(double x) { return std::log10(x); }
inline double Exp10(double x) { return std::pow(10.0, x); }

// One geometric glide step of a frequency or a Q: 5 % of the remaining ratio, landing on the
// target once within 0.1 % of it. A value already at its target stays there, which is what the
// step would give (the targets are clamped, finite and positive).
inline double GlideRatio(double current, double target) {
    if (current == target) return target;
    const double next = current * std::pow(target / current, 0.05);
    return std::abs(next / target - 1.0) < 0.001 ? target : next;
}

} // namespace alvemorne
