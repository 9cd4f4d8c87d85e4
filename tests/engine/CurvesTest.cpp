// The free curve functions the plug-in, the factory data and the editor use: their values from
// the formulas, and that the engine runs exactly what they compute.
#include "Curves.h"
#include "EngineTestKit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace alvemorne;
using alvemorne::test::PreparedEngine;

// Checks the curve functions in two ways. Tables of cases compare them with values worked out from
// the formulas, within a small tolerance. Prepared engines are then compared with them by exact
// equality, so a second version of a formula inside the engine that rounds differently would fail.
// Targets, range weights and band sections are covered in this way, along with the shelves and
// peaks of the pre-EQ.
TEST(Curves, UserCurveIsTheTiltAndTheBellsOfTheBandsThatAreOn) {
    struct Case {
        const char* name;
        double tilt;
        double lowTarget, bodyTarget;
        bool bodyOn;
        double freqHz, wantDb;
    };
    // Default band frequencies: Low 120 Hz, Body 300 Hz, Presence 3 kHz, Air 10 kHz.
    const Case cases[] = {
        {"flat", 0, 0, 0, true, 1000, 0},
        {"tilt at 1 kHz is zero", 3, 0, 0, true, 1000, 0},
        {"tilt one octave up", 1.5, 0, 0, true, 2000, 1.5},
        {"tilt two octaves down", 1.5, 0, 0, true, 250, -3},
        {"Low target at its own frequency", 0, 6, 0, true, 120, 6 + 0.0},
        {"Low target one octave away", 0, 6, 0, true, 240, 6 * std::exp(-1 / 0.98)},
        {"Body switched off adds nothing", 0, 0, 9, false, 300, 0},
        {"Body on at its frequency, Low 1.32 octaves away", 0, 6, -4, true, 300,
         -4 + 6 * std::exp(-std::pow(std::log2(300.0 / 120), 2) / 0.98)},
    };
    for (const Case& c : cases) {
        // Fresh settings for each case. Presence and Air are not set, so the expected values rely
        // on their default targets adding nothing.
        EngineSettings s;
        s.tiltDbPerOct = c.tilt;
        s.macroBands[0].targetDb = c.lowTarget;
        s.macroBands[1].targetDb = c.bodyTarget;
        s.macroBands[1].on = c.bodyOn;
        EXPECT_NEAR(UserCurveDb(s, c.freqHz), c.wantDb, 1e-12) << c.name;
    }
}

TEST(Curves, TheEngineHoldsWhatTheFreeFunctionsCompute) {
    EngineSettings s;
    s.tiltDbPerOct = -1.2;
    s.macroBands[0].targetDb = 5;
    s.macroBands[2].targetDb = -3;
    s.macroBands[3].on = false;
    s.rangeLowHz = 5000; // a reversed window: the same as 250 .. 5000 Hz
    s.rangeHighHz = 250;
    BalanceCurve target;
    for (int i = 0; i < kBandCount; ++i) target[i] = 0.5 * i - 2;
    // Which bands are enabled depends on the sample rate, so the comparison is repeated at three
    // rates.
    for (double fs : {22050.0, 32000.0, 48000.0}) {
        auto e = PreparedEngine(s, fs);
        // Comes after preparation and before the comparison, as the target arrays read below are
        // to hold this target.
        e->ApplyTarget(target);
        const TargetCurves t = TargetCurvesFor(target, s, fs);
        for (int i = 0; i < kBandCount; ++i) {
            EXPECT_EQ(e->mBandEnabled[i], BandEnabledAt(i, fs)) << fs << " Hz, band " << i;
            // Exact equality on doubles is meant here; a tolerance would hide a formula that
            // differs slightly.
            EXPECT_EQ(e->mUserCurveDb[i], UserCurveDb(s, kBandCentresHz[i])) << fs << " Hz, band " << i;
            EXPECT_EQ(e->mRangeWeight[i], RangeEdgeTaper(kBandCentresHz[i], 5000, 250)) << fs << " Hz, band " << i;
            EXPECT_EQ(e->mTargetMinusCurve[i], t.minusCurve[i]) << fs << " Hz, band " << i;
            EXPECT_EQ(e->mTargetBalance[i], t.balance[i]) << fs << " Hz, band " << i;
        }
    }
    // A rate the engine cannot run at counts as 48 kHz, as Prepare treats it.
    const TargetCurves odd = TargetCurvesFor(target, s, std::nan(""));
    const TargetCurves at48 = TargetCurvesFor(target, s, 48000);
    for (int i = 0; i < kBandCount; ++i) EXPECT_EQ(odd.minusCurve[i], at48.minusCurve[i]) << "band " << i;
}

TEST(Curves, PreEqBandsAreShelvesOnlyAtTheEndsWithTheirSwitchOn) {
    const double fs = 48000;
    struct Case {
        const char* name;
        int band;
        bool shelfSwitch;
        double freqHz;
        double lowDb, highDb; // the response two decades below and one decade above
    };
    // Far from its centre a peak has returned to 0 dB on both sides, while a shelf keeps its 6 dB
    // on one. The two outer levels therefore tell a low shelf, a high shelf and a peak apart.
    const Case cases[] = {
        {"band 1 shelf: a low shelf", 0, true, 200, 6, 0},
        {"band 4 shelf: a high shelf", 3, true, 2000, 0, 6},
        {"band 1 without its switch: a peak", 0, false, 200, 0, 0},
        {"band 2 ignores the switch: a peak", 1, true, 200, 0, 0},
    };
    for (const Case& c : cases) {
        const BiquadCoeffs d = DesignPreEqBand(c.band, c.freqHz, 6, 0.707, c.shelfSwitch, fs);
        EXPECT_NEAR(d.MagnitudeDb(c.freqHz / 100, fs), c.lowDb, 0.2) << c.name;
        // The limit keeps the frequency below half the sample rate. The highest case, 10 * 2000 =
        // 20000 Hz, is still under 0.45 * 48000 = 21600 Hz.
        EXPECT_NEAR(d.MagnitudeDb(std::min(c.freqHz * 10, 0.45 * fs), fs), c.highDb, 0.2) << c.name;
    }
    // The outer levels alone would also fit a filter that does nothing, so the gain at the centre
    // is checked too.
    EXPECT_NEAR(DesignPreEqBand(1, 1000, 6, 1, false, fs).MagnitudeDb(1000, fs), 6, 1e-9) << "a peak at its centre";
}

TEST(Curves, BandPeaksAreTheSectionsTheTickDesigns) {
    EngineSettings s;
    s.amount = 1;
    auto e = PreparedEngine(s, 44100);
    for (int i = 0; i < kBandCount; ++i)
        for (double gain : {-24.0, -3.3, 0.01, 7.5}) {
            BiquadCoeffs ran[4];
            // DesignPeaksFromShape works on four sections at once. The band under test goes in the
            // first place; the other three are filled with zeros and their results are not read.
            const double c[4] = {e->mPeakShape[i].cosW0, 0, 0, 0}, a[4] = {e->mPeakShape[i].alpha, 0, 0, 0},
                         g[4] = {gain, 0, 0, 0};
            DesignPeaksFromShape(c, a, g, ran);
            EXPECT_EQ(DesignBandPeak(i, gain, 44100), ran[0]) << "band " << i << " at " << gain << " dB";
            // Equality alone would pass if both designs were wrong in the same way, so the gain at
            // the band's centre is measured as well.
            EXPECT_NEAR(DesignBandPeak(i, gain, 44100).MagnitudeDb(kBandCentresHz[i], 44100), gain, 1e-9);
        }
}

TEST(Curves, TheRangeWindowTapersOverAThirdOfAnOctaveEitherWayRound) {
    // As frequency factors these are about 1.122 and 1.260, so the upper taper from 5000 Hz passes
    // 0.5 near 5612 Hz and reaches 0 near 6300 Hz.
    const double sixth = std::exp2(1.0 / 6), third = std::exp2(1.0 / 3);
    struct Case {
        const char* name;
        double hz, low, high, want;
    };
    // The edges themselves count as inside with weight 1. Halfway through the taper the weight is
    // 0.5; the shape between these points is not fixed by the cases. Swapped limits must give the
    // same weights.
    const Case cases[] = {
        {"inside", 1000, 200, 5000, 1},
        {"on the low edge", 200, 200, 5000, 1},
        {"a sixth of an octave below", 200 / sixth, 200, 5000, 0.5},
        {"a sixth of an octave above", 5000 * sixth, 200, 5000, 0.5},
        {"a third of an octave out", 5000 * third, 200, 5000, 0},
        {"far out", 20, 200, 5000, 0},
        {"Range Low above Range High: the same window", 1000, 5000, 200, 1},
        {"the same window's taper", 200 / sixth, 5000, 200, 0.5},
        {"the full range", 20, 20, 20000, 1},
    };
    for (const Case& c : cases) EXPECT_NEAR(RangeEdgeTaper(c.hz, c.low, c.high), c.want, 1e-9) << c.name;
}


} // namespace
