// The tone display's curves.
#include "ToneCurves.h"

#include "BandTables.h"

#include <algorithm>
#include <cmath>

namespace alvemorne::editor {

namespace {
constexpr double kMaxDesignRatio = 0.45; // the engine designs nothing above 0.45 x fs
constexpr double kMaxReadRatio = 0.49;   // curve points above this are read here
constexpr double kMinCascadeHz = 10.0;
} // namespace

// A filter that is off is stored as 0 Hz, so moving its frequency meanwhile leaves the key equal
// and the curve is not recomputed. Its slope is still copied, so a slope change does recompute.
ResponseKey MakeResponseKey(const plugin::DisplayReading& r) {
    ResponseKey k;
    std::copy(r.bandGainDb, r.bandGainDb + kBandCount, k.bandGainDb);
    k.sampleRate = r.sampleRate;
    k.hpHz = r.hpOn ? r.hpHz : 0.0;
    k.lpHz = r.lpOn ? r.lpHz : 0.0;
    k.hpSlopeDb = r.hpSlopeDb;
    k.lpSlopeDb = r.lpSlopeDb;
    return k;
}

bool SameResponseKey(const ResponseKey& a, const ResponseKey& b) {
    for (int i = 0; i < kBandCount; ++i)
        if (!(a.bandGainDb[i] == b.bandGainDb[i])) return false;
    return a.sampleRate == b.sampleRate && a.hpHz == b.hpHz && a.lpHz == b.lpHz && a.hpSlopeDb == b.hpSlopeDb &&
           a.lpSlopeDb == b.lpSlopeDb;
}

void ComputeResponseDb(const ResponseKey& key, double out[kCurvePoints]) {
    const double fs = key.sampleRate;
    if (!(fs > 0)) { // no usable rate: nothing to design with
        std::fill(out, out + kCurvePoints, 0.0);
        return;
    }
    // The 8 slots after the bands hold the sections of both cascades, so the two designs together
    // must not exceed 8.
    BiquadCoeffs sections[kBandCount + 8];
    int count = 0;
    for (int k = 0; k < kBandCount; ++k) {
        const double gain = key.bandGainDb[k];
        // A band the engine does not run at this rate adds nothing.
        if (gain == 0.0 || !std::isfinite(gain) || !BandEnabledAt(k, fs)) continue;
        sections[count++] = DesignBandPeak(k, gain, fs);
    }
    const auto addCascade = [&](bool highPass, double hz, double slopeDb) {
        if (hz == 0.0) return; // off
        // At 48000 Hz a cutoff of 30000 is designed at 21600, and one of 5 at 10.
        const ButterworthDesign d =
            DesignButterworthCascade(highPass, std::clamp(hz, kMinCascadeHz, kMaxDesignRatio * fs), int(slopeDb), fs);
        for (int s = 0; s < d.count; ++s) sections[count++] = d.sections[s];
    };
    addCascade(true, key.hpHz, key.hpSlopeDb);
    addCascade(false, key.lpHz, key.lpSlopeDb);

    for (int i = 0; i < kCurvePoints; ++i) {
        // At 44100 Hz the limit is 21609 Hz; points above it all repeat that reading, so the curve
        // ends flat.
        const UnitCirclePoint p = UnitCirclePoint::At(std::min(CurvePointHz(i), kMaxReadRatio * fs), fs);
        double total = 0.0;
        // The sections run in series, so their decibels add: +6 and -2 give +4.
        for (int s = 0; s < count; ++s) total += sections[s].MagnitudeDb(p);
        out[i] = std::max(total, kResponseFloorDb);
    }
}

// Returns true only when mDb was recomputed. A NaN gain never equals itself, so a key holding one
// is recomputed on every call.
bool ResponseCache::Refresh(const ResponseKey& key) {
    if (SameResponseKey(key, mKey)) return false;
    mKey = key;
    ComputeResponseDb(mKey, mDb);
    return true;
}

BiquadCoeffs DesignPreEqBand(int node, const PreEqBandValues& band, double sampleRate) {
    const double hz = std::min(band.freqHz, kMaxDesignRatio * sampleRate);
    // The qualified name selects the outer namespace's designer, which takes separate values, not
    // this function.
    return alvemorne::DesignPreEqBand(node, hz, band.gainDb, band.q, band.shelf, sampleRate);
}

double SectionDbAt(const BiquadCoeffs& c, double hz, double sampleRate) {
    return c.MagnitudeDb(std::min(hz, kMaxReadRatio * sampleRate), sampleRate);
}

} // namespace alvemorne::editor
