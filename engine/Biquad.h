// Second-order sections and the stateless designs that fill them (high/low-pass cascades,
// shelves, peaks, band-passes). Every function here is real-time safe: no allocation, no locks.
#pragma once

#include <cstdint>

namespace alvemorne {

// cos and sin of w and 2w for w = 2 pi f / fs: a point on the unit circle, computed once
// where many responses are read at the same frequency.
struct UnitCirclePoint {
    double cos1, cos2, sin1, sin2;
    static UnitCirclePoint At(double freqHz, double sampleRate);
};

// Normalised transfer function (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2).
struct BiquadCoeffs {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;

    // Magnitude response in dB at freqHz, evaluated on the unit circle with no guard term.
    double MagnitudeDb(double freqHz, double sampleRate) const;
    // The same response at a precomputed point (identical result).
    double MagnitudeDb(const UnitCirclePoint& p) const;

    bool operator==(const BiquadCoeffs&) const = default;
};

// One section in transposed direct form II; default-constructed it passes the signal through.
struct Biquad {
    BiquadCoeffs c;
    double z1 = 0, z2 = 0;

    double Process(double x) {
        const double y = c.b0 * x + z1;
        z1 = c.b1 * x - c.a1 * y + z2;
        z2 = c.b2 * x - c.a2 * y;
        return y;
    }
    // Process for a band-pass section (b1 = 0 and b2 = -b0, as DesignBandPass makes them) with
    // two multiplications fewer: b2 x is exactly -(b0 x) and b1 x a zero, so for finite input
    // every value is Process's, but for the sign of a zero state.
    double ProcessBandPass(double x) {
        const double u = c.b0 * x;
        const double y = u + z1;
        z1 = z2 - c.a1 * y;
        z2 = -u - c.a2 * y;
        return y;
    }
    void ClearState() { z1 = z2 = 0; }
};

// Up to four sections of a Butterworth high- or low-pass; sections past `count` pass through.
struct ButterworthDesign {
    BiquadCoeffs sections[4];
    int32_t count = 0;
};

// Index of the first table slope at or above slopeDbPerOct (6 for anything below, 48 above).
int SnapSlopeIndex(int slopeDbPerOct);
// The slope a cascade is actually designed with, in dB/oct.
int SnapSlopeDbPerOct(int slopeDbPerOct);

// Butterworth high-/low-pass of order slope/6 by the bilinear transform pre-warped at freqHz:
// an odd order starts with a first-order section, then one audio-cookbook section per pole pair.
ButterworthDesign DesignButterworthCascade(bool highPass, double freqHz, int slopeDbPerOct, double sampleRate);

// Audio-cookbook low or high shelf, gain in dB, Q form of alpha.
BiquadCoeffs DesignShelf(bool highShelf, double freqHz, double gainDb, double q, double sampleRate);

// Audio-cookbook peaking section, gain in dB; exactly unity at 0 dB.
BiquadCoeffs DesignPeak(double freqHz, double gainDb, double q, double sampleRate);
// The same peak from a precomputed cos(w0) and alpha = sin(w0) / (2Q) of its centre.
BiquadCoeffs DesignPeakFromShape(double cosW0, double alpha, double gainDb);
// Four of them at once, each exactly as DesignPeakFromShape designs it.
void DesignPeaksFromShape(const double cosW0[4], const double alpha[4], const double gainDb[4], BiquadCoeffs out[4]);

// Audio-cookbook band-pass with 0 dB gain at the centre frequency.
BiquadCoeffs DesignBandPass(double freqHz, double q, double sampleRate);

} // namespace alvemorne
