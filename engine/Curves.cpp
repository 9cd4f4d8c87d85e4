// The free curve functions shared by the engine, the plug-in, the factory data and the editor.
#include "Curves.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace alvemorne {

// Evaluates curves and designs filter coefficients from plain arguments, keeping no state between
// calls. BandEnabledAt replaces an unusable rate through UsableSampleRate, and TargetCurvesFor
// relies on that test after making the settings finite, while the filter designers pass their rate
// on as given.
double UsableSampleRate(double sampleRate) { return sampleRate > 0 && std::isfinite(sampleRate) ? sampleRate : 48000; }

bool BandEnabledAt(int band, double sampleRate) { return 0.45 * UsableSampleRate(sampleRate) > kBandCentresHz[band]; }

double UserCurveDb(const EngineSettings& s, double freqHz) {
    double user = 0.0;
    for (const auto& m : s.macroBands) {
        if (!m.on) continue;
        const double x = std::log2(freqHz / m.freqHz);
        // A band one octave away keeps exp(-1 / 0.98) = 0.36 of its target, so 6 dB there adds
        // about 2.2 dB here.
        user += m.targetDb * std::exp(-x * x / 0.98);
    }
    return s.tiltDbPerOct * std::log2(freqHz / 1000.0) + user;
}

TargetCurves TargetCurvesFor(const BalanceCurve& target, const EngineSettings& settings, double sampleRate) {
    const EngineSettings s = WithFiniteFields(settings); // as the engine holds them
    TargetCurves c;
    for (int i = 0; i < kBandCount; ++i) {
        c.minusCurve[i] = BandEnabledAt(i, sampleRate) ? target[i] - UserCurveDb(s, kBandCentresHz[i]) : 0.0;
        c.balance[i] = target[i];
    }
    return c;
}

BiquadCoeffs DesignPreEqBand(int band, double freqHz, double gainDb, double q, bool shelfSwitch, double sampleRate) {
    const bool shelf = (band == 0 || band == 3) && shelfSwitch;
    return shelf ? DesignShelf(band == 3, freqHz, gainDb, q, sampleRate) : DesignPeak(freqHz, gainDb, q, sampleRate);
}

double RangeEdgeTaper(double freqHz, double lowHz, double highHz) {
    const double lo = std::min(lowHz, highHz), hi = std::max(lowHz, highHz);
    // With lo <= hi at most one logarithm is positive; the 0 covers frequencies inside the window.
    // A sixth of an octave outside gives (1 + cos(pi / 2)) / 2 = 0.5.
    const double octavesOut = std::max({std::log2(lo / freqHz), std::log2(freqHz / hi), 0.0});
    return octavesOut >= 1.0 / 3.0 ? 0.0 : (1.0 + std::cos(std::numbers::pi * octavesOut / (1.0 / 3.0))) / 2.0;
}

BiquadCoeffs DesignBandPeak(int band, double gainDb, double sampleRate) {
    return DesignPeak(kBandCentresHz[band], gainDb, kBandQ, sampleRate);
}

} // namespace alvemorne
