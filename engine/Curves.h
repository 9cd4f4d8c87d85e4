// The curves the plug-in, the factory data and the editor compute with the engine's own maths:
// plain values in, values out, no engine instance. The engine builds its derived data from the
// same functions, so what is drawn or stored is what runs. Any thread; never allocates.
#pragma once

#include "BalanceCurve.h"
#include "BandTables.h"
#include "Biquad.h"
#include "EngineSettings.h"

namespace alvemorne {

// The sample rate the engine runs at when asked for this one: anything not positive and finite
// becomes 48 kHz.
double UsableSampleRate(double sampleRate);

// Whether band i is analysed and equalised at this rate: its centre lies below 0.45 fs.
bool BandEnabledAt(int band, double sampleRate);

// The user curve in dB at freqHz: tilt x log2(f / 1 kHz) plus, for each macro band that is on,
// its target times a bell of 0.7 octave standard deviation, exp(-log2(f / band)^2 / 0.98).
// The engine's user curve is this at the band centres; the editor draws it at any frequency.
double UserCurveDb(const EngineSettings& settings, double freqHz);

// The engine's two curves for a target: the target minus the user curve (0 for disabled bands)
// and the target itself, exactly as MatchEngine::ApplyTarget leaves them under these settings at
// this rate.
struct TargetCurves {
    BalanceCurve minusCurve;
    BalanceCurve balance;
};
TargetCurves TargetCurvesFor(const BalanceCurve& target, const EngineSettings& settings, double sampleRate);

// Pre-EQ band k (0..3) as the engine runs it: bands 0 and 3 with their shelf switch on are the
// low and the high shelf, every other case a peak (audio-cookbook designs; Hz, dB, Q). Callers
// keep freqHz below 0.45 fs, as the engine does.
BiquadCoeffs DesignPreEqBand(int band, double freqHz, double gainDb, double q, bool shelfSwitch, double sampleRate);

// The weight the Range window gives a frequency: 1 inside the window, falling with a raised
// cosine to 0 one third of an octave outside it. The edges may come in either order (a Range Low
// above Range High is the same window). The gain law weights each band by it at its centre; the
// editor draws the window and its band nodes with it.
double RangeEdgeTaper(double freqHz, double lowHz, double highHz);

// The adaptive peaking section of band i (0..11) at gainDb: DesignPeak at the band centre with
// kBandQ, the very coefficients the engine's tick designs.
BiquadCoeffs DesignBandPeak(int band, double gainDb, double sampleRate);

} // namespace alvemorne
