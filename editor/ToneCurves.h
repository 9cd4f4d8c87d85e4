// The curves the tone display draws, computed with the engine's own designs and magnitudes
// (Biquad.h, Curves.h): the total response of the twelve sections and the HP/LP cascades (cached
// until its inputs move) and the pre-EQ bands. The target curve is the engine's UserCurveDb and
// the Range weight its RangeEdgeTaper. No drawing here; UI thread, never allocates.
#pragma once

#include "Biquad.h"
#include "Curves.h"
#include "DisplayReading.h"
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

// One pre-EQ band as the display draws it.
struct PreEqBandValues {
    double freqHz = 1000;
    double gainDb = 0;
    double q = 1;
    bool shelf = false; // the band's Shelf switch (only nodes 0 and 3 have one)
};
// Coefficients of pre-EQ node n (0..3) at fs: the engine's shelf-or-peak design, its frequency
// kept at or below 0.45 x fs as the engine keeps it.
BiquadCoeffs DesignPreEqBand(int node, const PreEqBandValues& band, double sampleRate);
// Magnitude in dB of a section at a curve frequency, read at or below 0.49 x fs.
double SectionDbAt(const BiquadCoeffs& c, double hz, double sampleRate);

} // namespace alvemorne::editor
