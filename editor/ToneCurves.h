// The curves the tone display draws, computed with the engine's own designs and magnitudes:
// the total response of the twelve sections and the HP/LP cascades (cached until its inputs
// move), the pre-EQ bands and the target curve. No drawing here; UI thread, never allocates.
#pragma once

#include "Biquad.h"
#include "DisplayReading.h"
#include "RangeTaper.h"
#include "ToneDisplayGeometry.h"

namespace alvemorne::editor {

// Below this the response is drawn at the floor (deep HP/LP skirts).
inline constexpr double kResponseFloorDb = -23.0;
// The pre-EQ curve's limits in both views.
inline constexpr double kPreEqCurveLimitDb = 23.0;

// Everything the total response depends on. A filter that is off has frequency 0.
struct ResponseKey {
    float bandGainDb[kBandCount] = {};
    double sampleRate = 0; // never 0 in a real reading, so the first frame always computes
    double hpHz = 0;
    double lpHz = 0;
    double hpSlopeDb = 0;
    double lpSlopeDb = 0;
};

ResponseKey MakeResponseKey(const plugin::DisplayReading& r);
// Every field equal; a NaN never equals.
bool SameResponseKey(const ResponseKey& a, const ResponseKey& b);

// The total response in dB at the kCurvePoints curve points: the peaking sections whose gain is
// not 0 and whose centre lies below 0.45 x fs, plus the HP and LP cascades, floored at -23 dB.
void ComputeResponseDb(const ResponseKey& key, double out[kCurvePoints]);

// The response of the last key, recomputed only when the key changes.
class ResponseCache {
public:
    // True when it had to recompute.
    bool Refresh(const ResponseKey& key);
    const double* Db() const { return mDb; }
    const ResponseKey& Key() const { return mKey; }

private:
    ResponseKey mKey;
    double mDb[kCurvePoints] = {};
};

// One pre-EQ band as the display draws it (the engine's shelf-or-peak choice: nodes 0 and 3
// are shelves while their switch is on).
struct PreEqBandValues {
    double freqHz = 1000;
    double gainDb = 0;
    double q = 1;
    bool shelf = false;
};
// Coefficients of pre-EQ node n (0..3) at fs, its frequency kept at or below 0.45 x fs.
BiquadCoeffs DesignPreEqBand(int node, const PreEqBandValues& band, double sampleRate);
// Magnitude in dB of a section at a curve frequency, read at or below 0.49 x fs.
double SectionDbAt(const BiquadCoeffs& c, double hz, double sampleRate);

// A user band's share of the target curve.
struct TargetBandValues {
    double freqHz = 1000;
    double targetDb = 0;
    bool on = true;
};
// The target curve at hz: the tilt line (dB/oct around 1 kHz) plus a Gaussian of 0.7 octave
// standard deviation for each band that is on.
double TargetCurveDb(double hz, double tiltDbPerOct, const TargetBandValues bands[4]);

// The Range window's weight of a frequency is the engine's RangeEdgeTaper (RangeTaper.h).

} // namespace alvemorne::editor
