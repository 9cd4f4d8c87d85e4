// A tonal balance: twelve band levels in dB relative to the mean of the middle bands.
#pragma once

#include "BandTables.h"

namespace alvemorne {

struct BalanceCurve {
    double v[kBandCount] = {}; // disabled bands hold 0
    double& operator[](int i) { return v[i]; }
    double operator[](int i) const { return v[i]; }
};

// Levels 10 log10(p + 1e-30) of the enabled bands minus their mean over bands 2..8.
// Any thread; never allocates.
BalanceCurve BalanceCurveFromPowers(const double powers[kBandCount], const bool enabled[kBandCount]);

} // namespace alvemorne
