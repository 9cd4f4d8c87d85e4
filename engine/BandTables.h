// The band layout and filter slopes shared by the engine, the plug-in and the editor.
#pragma once

#include <cmath>
#include <cstdint>

namespace alvemorne {

inline constexpr int kBandCount = 12;

// 100 Hz x 2^(2k/3), stored to the digits the whole program uses (never recomputed from the formula).
inline constexpr double kBandCentresHz[kBandCount] = {
    100, 158.74, 251.98, 400, 634.96, 1007.94, 1600, 2539.84, 4031.75, 6400, 10159.4, 16127};

// HP/LP slopes in dB/oct; the slope parameters store an index into this table.
inline constexpr int kFilterSlopeCount = 6;
inline constexpr int32_t kFilterSlopesDbPerOct[kFilterSlopeCount] = {6, 12, 18, 24, 36, 48};

// Q of a 2/3-octave bandwidth: sqrt(2^(2/3)) / (2^(2/3) - 1) = 2.1449077.
inline const double kBandQ = std::sqrt(std::pow(2.0, 2.0 / 3.0)) / (std::pow(2.0, 2.0 / 3.0) - 1.0);

// Samples between two control ticks.
inline constexpr int kTickSamples = 32;

// Middle bands (centres from 200 Hz to 5 kHz, both included) that a balance curve is measured
// against and the gain law removes its mean over.
inline constexpr int kMidBandFirst = 2;
inline constexpr int kMidBandLast = 8;
static_assert(kBandCentresHz[kMidBandFirst - 1] < 200 && kBandCentresHz[kMidBandFirst] >= 200 &&
              kBandCentresHz[kMidBandLast] <= 5000 && kBandCentresHz[kMidBandLast + 1] > 5000);
inline constexpr bool IsMidBand(int band) { return band >= kMidBandFirst && band <= kMidBandLast; }

} // namespace alvemorne
