// The tone display's curves: the total response and its cache and the pre-EQ bands. Expected
// values come from the filters' defining properties and an evaluation of the audio-cookbook peak
// written here, not from the engine's own code.
#include "ToneCurves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>

namespace {

using namespace alvemorne;
using namespace alvemorne::editor;

// |H| in dB of the audio-cookbook peaking filter, from its analogue prototype's bilinear
// transform evaluated on the unit circle.
double CookbookPeakDb(double f0, double gainDb, double q, double fs, double f) {
    // a is the square root of the linear gain, because the numerator multiplies alpha by it and
    // the denominator divides by it. At f = f0 the quotient is a * a: 6 dB gives a = 1.4125 and a
    // * a = 1.995, which reads back as 6 dB.
    const double w0 = 2 * std::numbers::pi * f0 / fs, alpha = std::sin(w0) / (2 * q), a = std::pow(10, gainDb / 40);
    const std::complex<double> z1 = std::polar(1.0, -2 * std::numbers::pi * f / fs);
    const std::complex<double> num = (1 + alpha * a) - 2 * std::cos(w0) * z1 + (1 - alpha * a) * z1 * z1;
    const std::complex<double> den = (1 + alpha / a) - 2 * std::cos(w0) * z1 + (1 - alpha / a) * z1 * z1;
    return 20 * std::log10(std::abs(num / den));
}

// Gains and both filter frequencies keep their defaults, which stand for a flat response. The
// slopes are filled in so that a test turning a filter on only has to give its frequency.
ResponseKey Key(double fs = 48000) {
    ResponseKey k;
    k.sampleRate = fs;
    k.hpSlopeDb = k.lpSlopeDb = 12;
    return k;
}

TEST(ToneResponse, FlatWithNoGainAndNoFilters) {
    double db[kCurvePoints];
    ComputeResponseDb(Key(), db);
    for (int i = 0; i < kCurvePoints; ++i) EXPECT_EQ(db[i], 0.0) << "point " << i;
}

TEST(ToneResponse, SectionsAreBandPeaksOfTwoThirdsOfAnOctave) {
    ResponseKey k = Key(44100);
    k.bandGainDb[3] = 6;
    k.bandGainDb[8] = -4.5f;
    // A peak N octaves wide has Q = sqrt(2^N) / (2^N - 1); for N = 2/3 that is 1.260 / 0.587 =
    // 2.145.
    const double q = std::sqrt(std::pow(2.0, 2.0 / 3.0)) / (std::pow(2.0, 2.0 / 3.0) - 1.0);
    double db[kCurvePoints];
    ComputeResponseDb(k, db);
    for (int i = 0; i < kCurvePoints; ++i) {
        const double f = CurvePointHz(i);
        // Sections in series multiply, so their decibels add. The centres of bands 3 and 8 lie
        // five steps of 2/3 octave apart: 400 x 2^(10/3) = 4031.75 Hz.
        const double want = CookbookPeakDb(400, 6, q, 44100, f) + CookbookPeakDb(4031.75, -4.5, q, 44100, f);
        EXPECT_NEAR(db[i], want, 1e-9) << "point " << i << " at " << f << " Hz";
    }
}

TEST(ToneResponse, CascadesAreThreeDecibelsDownAtTheirFrequency) {
    struct Case {
        const char* name;
        bool highPass;
        int point, slope;
    };
    const Case cases[] = {
        {"HP 6 dB/oct", true, 40, 6},   {"HP 12 dB/oct", true, 40, 12}, {"HP 18 dB/oct", true, 30, 18},
        {"HP 48 dB/oct", true, 50, 48}, {"LP 12 dB/oct", false, 90, 12}, {"LP 36 dB/oct", false, 100, 36},
    };
    for (const Case& c : cases) {
        ResponseKey k = Key();
        (c.highPass ? k.hpHz : k.lpHz) = CurvePointHz(c.point);
        (c.highPass ? k.hpSlopeDb : k.lpSlopeDb) = c.slope;
        double db[kCurvePoints];
        ComputeResponseDb(k, db);
        EXPECT_NEAR(db[c.point], -10 * std::log10(2.0), 1e-6) << c.name;
        // An octave further into the stop band the loss grows by about the slope.
        const int octave = c.highPass ? c.point - 12 : c.point + 12; // 12 points are close to an octave
        // 119 steps span three decades, so twelve points are 1.005 octaves. The logarithm is
        // negative for a low-pass, whose second point lies higher; fabs below gives both kinds the
        // same distance.
        const double ratio = std::log2(CurvePointHz(c.point) / CurvePointHz(octave));
        // The filter order is slope / 6 and the loss 10 log10(1 + ratio^(2 x order)). For 12
        // dB/oct that is 1 + 2^4.02 = 17.2, or -12.4 dB.
        const double butterworth = -10 * std::log10(1 + std::pow(2.0, 2 * c.slope / 6.0 * std::fabs(ratio)));
        // The 36 and 48 dB/oct cases would lie far below the floor, so they are held against -23
        // dB instead. The formula is analogue; 1.5 dB leaves room for a digital filter's departure
        // from it.
        EXPECT_NEAR(db[octave], std::max(butterworth, -23.0), 1.5) << c.name << " an octave out";
    }
}

TEST(ToneResponse, DeepSkirtsStopAtTheFloorAndBoostsAreNotClamped) {
    ResponseKey k = Key();
    k.hpHz = 1000;
    k.hpSlopeDb = 48;
    for (float& g : k.bandGainDb) g = 24;
    double db[kCurvePoints];
    ComputeResponseDb(k, db);
    // The high-pass alone is some 270 dB down here, 5.6 octaves below its corner, far more than
    // boosts centred at 100 Hz and above can make good.
    EXPECT_DOUBLE_EQ(db[0], kResponseFloorDb) << "20 Hz under a 48 dB/oct HP at 1 kHz";
    double highest = 0;
    for (double v : db) highest = std::max(highest, v);
    EXPECT_GT(highest, 40) << "twelve +24 dB sections add up beyond the plot";
}

TEST(ToneResponse, BandsAtOrAboveTheDesignLimitAddNothing) {
    ResponseKey k = Key(32000); // 0.45 x fs = 14.4 kHz: band 11 (16127 Hz) is left out
    k.bandGainDb[11] = 12;
    double db[kCurvePoints];
    ComputeResponseDb(k, db);
    for (int i = 0; i < kCurvePoints; ++i) EXPECT_EQ(db[i], 0.0) << "point " << i;
    k.sampleRate = 48000;
    ComputeResponseDb(k, db);
    EXPECT_GT(db[kCurvePoints - 10], 1.0) << "at 48 kHz the band is drawn";
}

TEST(ToneResponse, PointsAboveTheReadLimitReadTheLimit) {
    ResponseKey k = Key(32000); // points above 0.49 x fs = 15.68 kHz read there
    // The boost near 10.2 kHz and the low-pass keep the curve sloping at 15.68 kHz. A flat curve
    // would meet the equality below even if the points were read at their own frequencies.
    k.bandGainDb[10] = 9;
    k.lpHz = 12000;
    double db[kCurvePoints];
    ComputeResponseDb(k, db);
    // Inverts the point spacing f = 20 x 10^(3i / 119): log10(784) = 2.894 gives 114.8, so point
    // 115 is the first above the limit and the later ones must equal it.
    const int firstAbove = int(std::ceil(119 * std::log10(15680.0 / 20) / 3));
    for (int i = firstAbove + 1; i < kCurvePoints; ++i) EXPECT_EQ(db[i], db[firstAbove]) << "point " << i;
    for (double v : db) EXPECT_TRUE(std::isfinite(v));
}

TEST(ToneResponse, CascadeFrequenciesAreKeptInsideTheDesignRange) {
    double low[kCurvePoints], tenHz[kCurvePoints], high[kCurvePoints], limit[kCurvePoints];
    ResponseKey k = Key();
    k.hpHz = 5;
    ComputeResponseDb(k, low);
    k.hpHz = 10;
    ComputeResponseDb(k, tenHz);
    k = Key();
    k.lpHz = 30000;
    ComputeResponseDb(k, high);
    k.lpHz = 0.45 * 48000;
    ComputeResponseDb(k, limit);
    for (int i = 0; i < kCurvePoints; ++i) {
        EXPECT_EQ(low[i], tenHz[i]) << "HP below 10 Hz is designed at 10 Hz, point " << i;
        EXPECT_EQ(high[i], limit[i]) << "LP above 0.45 fs is designed there, point " << i;
    }
}

TEST(ToneResponse, KeyFollowsTheReading) {
    plugin::DisplayReading r;
    r.bandGainDb[2] = 1.5f;
    r.sampleRate = 96000;
    r.hpHz = 80;
    r.lpHz = 15000;
    r.hpSlopeDb = 24;
    r.lpSlopeDb = 6;
    // Both switches are still off while the reading already carries 80 and 15000 Hz. The key has
    // no switch of its own in these checks: off is expressed as frequency 0.
    ResponseKey k = MakeResponseKey(r);
    EXPECT_EQ(k.bandGainDb[2], 1.5f);
    EXPECT_EQ(k.sampleRate, 96000);
    EXPECT_EQ(k.hpHz, 0) << "HP off";
    EXPECT_EQ(k.lpHz, 0) << "LP off";
    r.hpOn = r.lpOn = true;
    k = MakeResponseKey(r);
    EXPECT_EQ(k.hpHz, 80);
    EXPECT_EQ(k.lpHz, 15000);
    EXPECT_EQ(k.hpSlopeDb, 24);
    EXPECT_EQ(k.lpSlopeDb, 6);
}

TEST(ToneResponse, CacheRecomputesOnlyWhenTheKeyMoves) {
    ResponseCache cache;
    ResponseKey k = Key();
    EXPECT_TRUE(cache.Refresh(k)) << "the zero key never matches a real reading";
    EXPECT_FALSE(cache.Refresh(k));
    const struct {
        const char* name;
        void (*change)(ResponseKey&);
    } changes[] = {
        {"a band gain", [](ResponseKey& x) { x.bandGainDb[7] = 0.01f; }},
        {"the sample rate", [](ResponseKey& x) { x.sampleRate = 44100; }},
        {"HP on", [](ResponseKey& x) { x.hpHz = 30; }},
        {"LP on", [](ResponseKey& x) { x.lpHz = 9000; }},
        {"HP slope", [](ResponseKey& x) { x.hpSlopeDb = 24; }},
        {"LP slope", [](ResponseKey& x) { x.lpSlopeDb = 48; }},
    };
    // The changes pile up in one key, and each Refresh compares with the key of the step before.
    // Exactly one field differs each time, so a field missing from the comparison fails under its
    // own name.
    for (const auto& c : changes) {
        c.change(k);
        EXPECT_TRUE(cache.Refresh(k)) << c.name;
        EXPECT_FALSE(cache.Refresh(k)) << c.name << ", unchanged since";
    }
    // The stored key holds the NaN too and still compares unequal, so each call computes again
    // instead of returning a stale curve.
    k.bandGainDb[0] = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(cache.Refresh(k));
    EXPECT_TRUE(cache.Refresh(k)) << "a NaN never equals";
    for (int i = 0; i < kCurvePoints; ++i) EXPECT_TRUE(std::isfinite(cache.Db()[i])) << "a NaN gain adds nothing";
}

TEST(ToneCurves, PreEqBandsChooseShelfOrPeak) {
    const double fs = 48000;
    struct Case {
        const char* name;
        int node;
        bool shelf;
        double lowDb, centreDb, highDb; // at 20 Hz, at the band's frequency, at 20 kHz
    };
    // A +6 dB band at 1 kHz, Q 0.707.
    const Case cases[] = {
        {"node 0 shelf: low shelf", 0, true, 6, 3, 0},
        {"node 3 shelf: high shelf", 3, true, 0, 3, 6},
        {"node 0 without shelf: peak", 0, false, 0, 6, 0},
        {"node 1 ignores the shelf flag", 1, true, 0, 6, 0},
        {"node 2 ignores the shelf flag", 2, true, 0, 6, 0},
    };
    for (const Case& c : cases) {
        const BiquadCoeffs b = DesignPreEqBand(c.node, {1000, 6, 0.707, c.shelf}, fs);
        EXPECT_NEAR(SectionDbAt(b, 20, fs), c.lowDb, 0.25) << c.name;
        EXPECT_NEAR(SectionDbAt(b, 1000, fs), c.centreDb, 0.05) << c.name;
        EXPECT_NEAR(SectionDbAt(b, 20000, fs), c.highDb, 0.35) << c.name;
    }
    EXPECT_EQ(DesignPreEqBand(1, {30000, 6, 1, false}, fs), DesignPreEqBand(1, {21600, 6, 1, false}, fs))
        << "a frequency above 0.45 fs is designed there";
    // The design frequency is well in range here, so only the reading point is limited. Read as it
    // stands, 20 kHz at a 32 kHz rate would fold back and give the value at 12 kHz.
    const BiquadCoeffs b = DesignPreEqBand(1, {1000, 6, 1, false}, 32000);
    EXPECT_EQ(SectionDbAt(b, 20000, 32000), SectionDbAt(b, 15680, 32000)) << "read at or below 0.49 fs";
}

} // namespace
