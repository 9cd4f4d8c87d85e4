// The peaking section's design arithmetic from a precomputed shape, for callers that take it
// inline into code built for wider registers (the control tick) as well as for Biquad.cpp.
#pragma once

#include "Biquad.h"
#include "EngineMath.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi" // four-lane values never cross a non-inlined call

namespace alvemorne::peak_detail {

// The peak's arithmetic over one design (V double) or four side by side (V Double4).
template <class V>
inline void PeakFromShape(V cosW0, V alpha, V gainDb, V& b0, V& b1, V& b2, V& a2) {
    const V A = Exp10(gainDb / 40.0);
    const V a0 = 1.0 + alpha / A;
    b0 = (1.0 + alpha * A) / a0;
    b1 = -2.0 * cosW0 / a0;
    b2 = (1.0 - alpha * A) / a0;
    a2 = (1.0 - alpha / A) / a0;
}

// Four designs at once, each exactly as DesignPeakFromShape designs it.
inline void PeaksFromShape(Double4 c, Double4 a, Double4 g, BiquadCoeffs out[4]) {
    Double4 b0, b1, b2, a2;
    PeakFromShape(c, a, g, b0, b1, b2, a2);
    for (int k = 0; k < 4; ++k) out[k] = {b0[k], b1[k], b2[k], b1[k], a2[k]};
}

} // namespace alvemorne::peak_detail

#pragma GCC diagnostic pop
