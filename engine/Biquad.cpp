// Filter designs: formulas from the audio-EQ cookbook and the bilinear transform of the
// analogue Butterworth prototype, all pre-warped at the design frequency.
#include "Biquad.h"

#include "BandTables.h"
#include "EngineMath.h"
#include "PeakDesign.h"

#include <cmath>

#include <numbers>

namespace alvemorne {

// Computes filter coefficients from frequency, Q and gain, and reads the response of a finished
// section. The cascade, shelf and band-pass designs divide by their leading denominator term,
// because BiquadCoeffs stores none and MagnitudeDb takes it as 1. Single peaks go through
// DesignPeakFromShape, while sets of four take a route chosen once by CPU. Apart from that choice
// nothing is kept between calls.
UnitCirclePoint UnitCirclePoint::At(double freqHz, double sampleRate) {
    const double w = 2.0 * std::numbers::pi * freqHz / sampleRate;
    return {std::cos(w), std::cos(2.0 * w), std::sin(w), std::sin(2.0 * w)};
}

double BiquadCoeffs::MagnitudeDb(const UnitCirclePoint& p) const {
    const double nr = b0 + b1 * p.cos1 + b2 * p.cos2;
    // With z^-1 = cos w - j sin w the sine terms form the imaginary parts; their sign drops out
    // when squared.
    const double ni = -(b1 * p.sin1 + b2 * p.sin2);
    const double dr = 1.0 + a1 * p.cos1 + a2 * p.cos2;
    const double di = -(a1 * p.sin1 + a2 * p.sin2);
    // The factor is 10 because the ratio is already one of squared magnitudes. A numerator of
    // exactly zero, as for a high-pass at 0 Hz, gives minus infinity.
    return 10.0 * std::log10((nr * nr + ni * ni) / (dr * dr + di * di));
}

double BiquadCoeffs::MagnitudeDb(double freqHz, double sampleRate) const {
    return MagnitudeDb(UnitCirclePoint::At(freqHz, sampleRate));
}

int SnapSlopeIndex(int slopeDbPerOct) {
    for (int i = 0; i < kFilterSlopeCount; ++i)
        if (kFilterSlopesDbPerOct[i] >= slopeDbPerOct) return i;
    return kFilterSlopeCount - 1;
}

int SnapSlopeDbPerOct(int slopeDbPerOct) { return kFilterSlopesDbPerOct[SnapSlopeIndex(slopeDbPerOct)]; }

ButterworthDesign DesignButterworthCascade(bool highPass, double freqHz, int slopeDbPerOct, double sampleRate) {
    // Each order adds 6 dB/oct: a request for 20 snaps to 24 and gives order 4, and the top slope
    // of 48 gives order 8, which fills all four sections.
    const int order = SnapSlopeDbPerOct(slopeDbPerOct) / 6;
    // freqHz must lie between 0 and half of sampleRate, both excluded; just above half, the sine
    // and tangent turn negative and the poles leave the unit circle.
    const double w0 = 2.0 * std::numbers::pi * freqHz / sampleRate;
    const double c = std::cos(w0), s = std::sin(w0);

    ButterworthDesign d;
    if (order % 2 == 1) {
        // The real pole of an odd order. A quarter of the sample rate gives k = 1, hence a1 = 0
        // and a low-pass with b0 = b1 = 0.5.
        const double k = std::tan(w0 / 2.0);
        BiquadCoeffs& f = d.sections[0];
        if (highPass) {
            f.b0 = 1.0 / (k + 1.0);
            f.b1 = -f.b0;
        } else {
            f.b0 = f.b1 = k / (k + 1.0);
        }
        f.b2 = 0.0;
        f.a1 = (k - 1.0) / (k + 1.0);
        f.a2 = 0.0;
        d.count = 1;
    }
    for (int j = 1; j <= order / 2; ++j) {
        // Angles of the pole pairs from the negative real axis. Order 3 has one at pi/3 with Q 1;
        // order 4 has pi/8 and 3 pi/8 with Q 0.541 and 1.307.
        const double theta = (order % 2 == 1) ? j * std::numbers::pi / order
                                              : (2 * j - 1) * std::numbers::pi / (2.0 * order);
        const double q = 1.0 / (2.0 * std::cos(theta));
        const double alpha = s / (2.0 * q);
        const double a0 = 1.0 + alpha;
        BiquadCoeffs& f = d.sections[d.count];
        if (highPass) {
            f.b0 = f.b2 = (1.0 + c) / (2.0 * a0);
            f.b1 = -(1.0 + c) / a0;
        } else {
            f.b0 = f.b2 = (1.0 - c) / (2.0 * a0);
            f.b1 = (1.0 - c) / a0;
        }
        f.a1 = -2.0 * c / a0;
        f.a2 = (1.0 - alpha) / a0;
        ++d.count;
    }
    return d;
}

BiquadCoeffs DesignShelf(bool highShelf, double freqHz, double gainDb, double q, double sampleRate) {
    const double w0 = 2.0 * std::numbers::pi * freqHz / sampleRate;
    const double c = std::cos(w0), s = std::sin(w0);
    // A is the square root of the linear gain, so the shelf's flat end reaches A squared: +12 dB
    // gives A = 1.995 and a gain of 3.98.
    const double A = std::pow(10.0, gainDb / 40.0);
    const double alpha = s / (2.0 * q);
    // r flips the signs in which the two shelves differ, so one set of formulas serves both. At 0
    // dB u is 0 and numerator and denominator become equal, which passes the signal through.
    const double r = highShelf ? -1.0 : 1.0;
    const double t = A + 1.0, u = A - 1.0;
    const double k = 2.0 * std::sqrt(A) * alpha;
    const double v = t - r * u * c, w = t + r * u * c;
    const double a0 = w + k;
    BiquadCoeffs f;
    f.b0 = A * (v + k) / a0;
    f.b1 = 2.0 * r * A * (u - r * t * c) / a0;
    f.b2 = A * (v - k) / a0;
    f.a1 = -2.0 * r * (r * t * c + u) / a0;
    f.a2 = (w - k) / a0;
    return f;
}

using peak_detail::PeakFromShape;

BiquadCoeffs DesignPeakFromShape(double cosW0, double alpha, double gainDb) {
    BiquadCoeffs f;
    PeakFromShape(cosW0, alpha, gainDb, f.b0, f.b1, f.b2, f.a2);
    // A peak's numerator and denominator share their middle coefficient, so PeakFromShape returns
    // it just once.
    f.a1 = f.b1;
    return f;
}

namespace {

inline void PeaksFromShape(const double cosW0[4], const double alpha[4], const double gainDb[4], BiquadCoeffs out[4]) {
    peak_detail::PeaksFromShape(Double4{cosW0[0], cosW0[1], cosW0[2], cosW0[3]}, Double4{alpha[0], alpha[1], alpha[2], alpha[3]},
                                Double4{gainDb[0], gainDb[1], gainDb[2], gainDb[3]}, out);
}

// Built for AVX2 where the CPU has it, as the four-lane form needs the wide registers to pay.
[[gnu::target("avx2"), gnu::flatten]] void PeaksAvx2(const double c[4], const double a[4], const double g[4], BiquadCoeffs o[4]) {
    PeaksFromShape(c, a, g, o);
}
// Same body as PeaksAvx2; flatten inlines the calls so that the arithmetic is built for each
// wrapper's own target.
[[gnu::flatten]] void PeaksBase(const double c[4], const double a[4], const double g[4], BiquadCoeffs o[4]) {
    PeaksFromShape(c, a, g, o);
}

} // namespace

void DesignPeaksFromShape(const double cosW0[4], const double alpha[4], const double gainDb[4], BiquadCoeffs out[4]) {
    // The CPU is asked on the first call only, and later calls reuse the pointer. PeaksAvx2 must
    // stay behind this test, as its instructions fault on a CPU without AVX2.
    static const auto f = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") ? PeaksAvx2 : PeaksBase;
    }();
    f(cosW0, alpha, gainDb, out);
}

BiquadCoeffs DesignPeak(double freqHz, double gainDb, double q, double sampleRate) {
    const double w0 = 2.0 * std::numbers::pi * freqHz / sampleRate;
    return DesignPeakFromShape(std::cos(w0), std::sin(w0) / (2.0 * q), gainDb);
}

BiquadCoeffs DesignBandPass(double freqHz, double q, double sampleRate) {
    const double w0 = 2.0 * std::numbers::pi * freqHz / sampleRate;
    const double c = std::cos(w0), s = std::sin(w0);
    const double alpha = s / (2.0 * q);
    const double a0 = 1.0 + alpha;
    BiquadCoeffs f;
    f.b0 = alpha / a0;
    // Biquad::ProcessBandPass never reads b1 or b2 and relies on b1 = 0 and b2 = -b0. At a quarter
    // of the sample rate with Q 1, alpha is 0.5 and b0 = a2 = 1/3, so the centre gain is (2/3) /
    // (2/3) = 1.
    f.b1 = 0.0;
    f.b2 = -alpha / a0;
    f.a1 = -2.0 * c / a0;
    f.a2 = (1.0 - alpha) / a0;
    return f;
}

} // namespace alvemorne
