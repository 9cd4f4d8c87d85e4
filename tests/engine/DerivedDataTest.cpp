// Prepare and the data derived from a settings snapshot: band layout, tick counts, time
// constants, weights, limits, user curve, filter loss, pre-EQ respect and the interaction matrix.
#include "EngineTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace {

using namespace alvemorne;
using alvemorne::test::PreparedEngine;

// Checks the values the engine derives from its settings and sample rate by building an engine
// with PreparedEngine and reading its members directly. Most tests compare these with numbers
// worked out by hand or with the public filter designs, without playing audio. The later ones also
// run noise or an impulse, to show that non-finite fields and extreme rates leave finite results,
// and that settings given before Prepare apply at once while later ones glide.
TEST(PrepareTest, EnablesOnlyBandsBelowPointFourFiveTimesTheRate) {
    struct Case {
        double fs;
        int enabledBands; // the first this many are enabled, the rest disabled
    };
    // The limits are 0.45 times each rate. At 8000 Hz that is 3600 Hz, so the 2539.84 Hz band is
    // the last one enabled; at 22050 Hz it is 9922.5 Hz, which leaves out the top two bands.
    const Case cases[] = {{8000, 8}, {22050, 10}, {32000, 11}, {44100, 12}, {48000, 12}, {96000, 12}};
    for (const Case& c : cases) {
        const auto e = PreparedEngine({}, c.fs);
        for (int i = 0; i < kBandCount; ++i)
            EXPECT_EQ(e->mBandEnabled[i], i < c.enabledBands) << "band " << kBandCentresHz[i] << " Hz at " << c.fs << " Hz";
    }
}

TEST(PrepareTest, DelayAndSettleTicks) {
    struct Case {
        double fs;
        int delayTicks, settleTicks;
    };
    // The delay corresponds to 50 ms and the settle time to 15 ms, in ticks of 32 samples: 0.05 *
    // 48000 / 32 = 75 and 0.015 * 48000 / 32 = 22.5, which becomes 23. At 768 kHz the delay would
    // be 1200 ticks but is held at 511, while the 360 settle ticks stay as they are. At 1 Hz both
    // are held at one tick.
    const Case cases[] = {{44100, 69, 21}, {48000, 75, 23}, {96000, 150, 45}, {8000, 13, 4}, {768000, 511, 360}, {1, 1, 1}};
    for (const Case& c : cases) {
        const auto e = PreparedEngine({}, c.fs);
        EXPECT_EQ(e->mDelayTicks, c.delayTicks) << "N at " << c.fs << " Hz";
        EXPECT_EQ(e->mSettleTicks, c.settleTicks) << "M at " << c.fs << " Hz";
    }
}

// The time constant in seconds that a per-tick coefficient stands for.
double TickSeconds(double coef, double fs) { return -kTickSamples / (fs * std::log(1 - coef)); }

TEST(DerivedTest, SpeedSetsTheTimeConstants) {
    struct Case {
        double speed, growS, shrinkS, balanceS;
    };
    // The grow time T falls geometrically from 5.6 s to 0.16 s, so the middle of Speed gives
    // sqrt(5.6 * 0.16) = 0.9466 s and not the average. Shrink and balance follow T as fractions of
    // it until their own limits hold them.
    const Case cases[] = {
        {0.0, 5.6, 0.56, 0.4},        // balance 0.2 T = 1.12 s, held at 0.4 s
        {0.5, 0.9466, 0.1, 0.18932},  // shrink 0.1 T = 0.095 s, held at 0.1 s
        {1.0, 0.16, 0.1, 0.05},       // balance 0.2 T = 0.032 s, held at 0.05 s
    };
    const double fs = 48000;
    for (const Case& c : cases) {
        EngineSettings s;
        s.speed = c.speed;
        const auto e = PreparedEngine(s, fs);
        EXPECT_NEAR(TickSeconds(e->mGrowCoef, fs), c.growS, 1e-4) << "grow time constant at Speed " << c.speed;
        EXPECT_NEAR(TickSeconds(e->mShrinkCoef, fs), c.shrinkS, 1e-4) << "shrink time constant at Speed " << c.speed;
        EXPECT_NEAR(TickSeconds(e->mBalanceCoef, fs), c.balanceS, 1e-4) << "balance time constant at Speed " << c.speed;
    }
    EngineSettings fastest;
    fastest.speed = 1;
    // Pins the coefficient itself, without going back through TickSeconds: 1 - exp(-32 / (48000 *
    // 0.16)) is about 0.004158.
    EXPECT_NEAR(PreparedEngine(fastest)->mGrowCoef, 0.004158, 5e-7);
}

TEST(DerivedTest, DefaultsLeaveEveryBandNeutral) {
    const auto e = PreparedEngine();
    for (int i = 0; i < kBandCount; ++i) {
        EXPECT_EQ(e->mUserCurveDb[i], 0.0) << "band " << i;
        EXPECT_EQ(e->mExclusionWeight[i], 1.0) << "band " << i;
        EXPECT_EQ(e->mRangeWeight[i], 1.0) << "band " << i;
        EXPECT_EQ(e->mTargetOffsetDb[i], 0.0) << "band " << i;
        // The global boost and cut limits reach every band unchanged. They are allowed a rounding
        // error, while the neutral values above must be exact.
        EXPECT_NEAR(e->mBandMaxBoostDb[i], 6.0, 1e-12) << "band " << i;
        EXPECT_NEAR(e->mBandMaxCutDb[i], 9.0, 1e-12) << "band " << i;
    }
}

TEST(DerivedTest, SwitchedOffUserBandNotchesItsNeighbourhood) {
    EngineSettings s;
    // Band 3 is centred on 400 Hz, so the distance is zero there and the weight can be required to
    // be exactly 0.
    s.macroBands[1].freqHz = 400; // Body on a band centre
    s.macroBands[1].on = false;
    const auto e = PreparedEngine(s);
    EXPECT_EQ(e->mExclusionWeight[3], 0.0);
    // Distance counts in octaves, so 251.98 Hz and 634.96 Hz lie equally far from 400 Hz and get
    // the same weight, although their distances in Hz differ.
    EXPECT_NEAR(e->mExclusionWeight[2], 0.520, 5e-4) << "2/3 octave below";
    EXPECT_NEAR(e->mExclusionWeight[4], 0.520, 5e-4) << "2/3 octave above";
    EXPECT_GT(e->mExclusionWeight[11], 0.999) << "far away";
}

TEST(DerivedTest, RangeWeightsTaperOutsideTheRange) {
    struct Case {
        const char* name;
        double lo, hi;
        std::vector<std::pair<int, double>> weights; // band index, weight
    };
    // With a range of 1 to 2 kHz, 634.96 Hz lies 0.66 octave below the lower edge and 2539.84 Hz
    // lies 0.34 octave above the upper one, and both weights are already 0. Moving the upper edge
    // to 2200 Hz puts the latter inside the taper. A half-cosine fade over a third of an octave
    // gives 0.5 * (1 + cos(3 * pi * 0.207)), close to the expected 0.3137.
    const Case cases[] = {
        {"full range", 20, 20000, {{0, 1}, {5, 1}, {11, 1}}},
        {"1 to 2 kHz", 1000, 2000, {{4, 0}, {5, 1}, {6, 1}, {7, 0}, {11, 0}}},
        {"edges given in reverse", 2000, 1000, {{4, 0}, {5, 1}, {6, 1}, {7, 0}}},
        {"2539.84 Hz 0.207 oct above 2.2 kHz", 1000, 2200, {{7, 0.3137}}},
    };
    for (const Case& c : cases) {
        EngineSettings s;
        // The edges are passed on as they stand, even when low is above high, so putting them in
        // order is left to the engine.
        s.rangeLowHz = c.lo;
        s.rangeHighHz = c.hi;
        const auto e = PreparedEngine(s);
        for (auto [band, weight] : c.weights) EXPECT_NEAR(e->mRangeWeight[band], weight, 5e-4) << c.name << ", band " << kBandCentresHz[band] << " Hz";
    }
}

TEST(DerivedTest, UserBandLimitsBindAtTheirOwnFrequency) {
    EngineSettings s;
    s.macroBands[2].freqHz = 1007.94; // Presence on band 6's centre
    s.macroBands[2].maxBoostDb = 2;
    s.macroBands[0].freqHz = 100; // Low on band 1's centre
    s.macroBands[0].maxCutDb = 3;
    s.macroBands[3].maxBoostDb = 40; // a looser band limit than the global one changes nothing
    const auto e = PreparedEngine(s);
    // At a band's own centre the user band's limit applies in full. One limit is a boost and the
    // other a cut, so the two kinds are shown to work separately.
    EXPECT_DOUBLE_EQ(e->mBandMaxBoostDb[5], 2.0);
    EXPECT_DOUBLE_EQ(e->mBandMaxCutDb[0], 3.0);
    EXPECT_NEAR(e->mBandMaxBoostDb[11], 6.0, 1e-6) << "four octaves from Presence";
    EXPECT_NEAR(e->mBandMaxCutDb[11], 9.0, 1e-6) << "far from Low";
    // Band 4 lies two thirds of an octave below Presence, where the tighter limit has partly
    // faded. Only the two ends are checked, so the exact shape of the fade is not fixed here.
    EXPECT_GT(e->mBandMaxBoostDb[4], 2.0);
    EXPECT_LT(e->mBandMaxBoostDb[4], 6.0);
}

TEST(DerivedTest, UserCurveIsTiltPlusUserBandBells) {
    EngineSettings s;
    s.tiltDbPerOct = 1.5;
    s.macroBands[1].freqHz = 400;
    s.macroBands[1].targetDb = 4;
    const auto e = PreparedEngine(s);
    for (int i = 0; i < kBandCount; ++i) {
        // The bell is a Gaussian over the distance in octaves, and its divisor 0.98 is 2 * 0.7
        // squared. The tilt turns around 1 kHz. For 634.96 Hz, x is 0.667, so the bell adds 2.54
        // dB and the tilt takes off 0.98 dB, which leaves about 1.56 dB.
        const double x = std::log2(kBandCentresHz[i] / 400);
        const double tilt = 1.5 * std::log2(kBandCentresHz[i] / 1000);
        EXPECT_NEAR(e->mUserCurveDb[i], tilt + 4 * std::exp(-x * x / 0.98), 1e-9) << "band " << kBandCentresHz[i] << " Hz";
    }
    // At 400 Hz the tilt alone is about -1.98 dB. Taking it away must leave the full 4 dB of the
    // user band.
    EXPECT_NEAR(e->mUserCurveDb[3] - 1.5 * std::log2(0.4), 4.0, 1e-9) << "the user band's full target at its own frequency";
}

TEST(DerivedTest, FilterLossDb) {
    struct Case {
        const char* name;
        bool hpOn;
        double hpHz;
        int hpSlope;
        bool lpOn;
        int band;
        double lossDb, tolerance;
    };
    const Case cases[] = {
        {"filters off", false, 100, 12, false, 0, 0, 0},
        {"HP 100 Hz 12 dB/oct, 100 Hz band", true, 100, 12, false, 0, -3.01, 0.005},
        {"HP 100 Hz 12 dB/oct, 158.74 Hz band", true, 100, 12, false, 1, -0.75, 0.005},
        {"HP 20 Hz 12 dB/oct, 100 Hz band", true, 20, 12, false, 0, -0.01, 0.005},
    };
    for (const Case& c : cases) {
        EngineSettings s;
        s.hpOn = c.hpOn;
        s.hpFreqHz = c.hpHz;
        s.hpSlope = c.hpSlope;
        s.lpOn = c.lpOn;
        const auto e = PreparedEngine(s);
        EXPECT_NEAR(e->FilterLossDb(c.band), c.lossDb, c.tolerance) << c.name;
        // All other settings keep their neutral defaults, so the target offset consists of the
        // filter loss alone and can be compared with the same number.
        EXPECT_NEAR(e->mTargetOffsetDb[c.band], c.lossDb, c.tolerance) << c.name << ": the loss enters the target offset";
    }
    const auto off = PreparedEngine();
    // With both filters off the loss has to be exactly zero in every band, not merely small.
    for (int i = 0; i < kBandCount; ++i) EXPECT_EQ(off->FilterLossDb(i), 0.0) << "filters off, band " << i;
}

TEST(DerivedTest, FilterLossUsesTheSlopeTheCascadeIsDesignedWith) {
    // Returns the loss of each band with both filters at the same slope. Whole lists can then be
    // compared for exact equality, since equal designs go through the same arithmetic.
    auto lossWith = [](int slope) {
        EngineSettings s;
        s.hpOn = s.lpOn = true;
        s.hpFreqHz = 150;
        s.lpFreqHz = 9000;
        s.hpSlope = s.lpSlope = slope;
        const auto e = PreparedEngine(s);
        std::vector<double> loss;
        for (int i = 0; i < kBandCount; ++i) loss.push_back(e->FilterLossDb(i));
        return loss;
    };
    EXPECT_EQ(lossWith(30), lossWith(36)) << "a slope of 30 is designed and counted as 36";
    EXPECT_EQ(lossWith(100), lossWith(48)) << "a slope of 100 is designed and counted as 48";
    // Guards the two checks above: if the slope had no effect on the loss, they would pass for the
    // wrong reason.
    EXPECT_NE(lossWith(30), lossWith(24));
}

TEST(DerivedTest, RespectedPreEqEntersTheTargetOffset) {
    struct Case {
        const char* name;
        double respect;
        bool bandOn;
        double offsetAt1kDb;
    };
    const Case cases[] = {{"half respected", 0.5, true, 3}, {"fully respected", 1, true, 6}, {"not respected", 0, true, 0}, {"band off", 1, false, 0}};
    for (const Case& c : cases) {
        EngineSettings s;
        // The peak sits on the centre of band 5, so that band sees its full 6 dB, and the offset
        // is simply 6 times the respect setting: 0.5 gives 3 dB. A band that is switched off adds
        // nothing even at full respect.
        s.preEqBands[2] = {1007.94, 6, 1, c.bandOn, false};
        s.preEqRespect = c.respect;
        const auto e = PreparedEngine(s);
        EXPECT_NEAR(e->mTargetOffsetDb[5], c.offsetAt1kDb, 1e-9) << c.name;
    }
    // A shelf counts with its shelf response, not a peak's.
    EngineSettings s;
    s.preEqBands[0].gainDb = 6; // low shelf at 100 Hz, Q 0.707
    s.preEqRespect = 1;
    const auto e = PreparedEngine(s);
    for (int i = 0; i < kBandCount; ++i)
        EXPECT_NEAR(e->mTargetOffsetDb[i], DesignShelf(false, 100, 6, 0.707, 48000).MagnitudeDb(kBandCentresHz[i], 48000), 1e-9) << "low shelf, band " << i;
}

TEST(InteractionMatrixTest, InverseUndoesTheSectionOverlap) {
    for (double fs : {22050.0, 48000.0, 96000.0}) {
        const auto e = PreparedEngine({}, fs);
        // The overlap matrix: each band's +6 dB peak read at every centre, divided by 6.
        double m[kBandCount][kBandCount];
        // Column i holds the section of band i and row k the centre where it is read, so
        // multiplying by a list of section gains approximates the levels they produce together.
        // Pairs with a disabled band take their values from the identity matrix; otherwise their
        // rows would be empty and the matrix could not be inverted.
        for (int k = 0; k < kBandCount; ++k)
            for (int i = 0; i < kBandCount; ++i)
                m[k][i] = e->mBandEnabled[k] && e->mBandEnabled[i]
                              ? DesignPeak(kBandCentresHz[i], 6, kBandQ, fs).MagnitudeDb(kBandCentresHz[k], fs) / 6
                              : (k == i ? 1.0 : 0.0);
        if (fs == 48000) {
            // About 0.198 and 0.049 up to the middle bands; nearer Nyquist the sections cramp.
            EXPECT_NEAR(m[3][4], 0.198, 0.0015) << "adjacent bands";
            EXPECT_NEAR(m[2][4], 0.049, 0.0005) << "bands two apart";
            EXPECT_NEAR(m[4][3], m[3][4], 1e-12) << "the overlap reads the same both ways";
        }
        for (int k = 0; k < kBandCount; ++k) {
            for (int j = 0; j < kBandCount; ++j) {
                double product = 0;
                // Checking one order of the product is enough, because for square matrices a left
                // inverse is also the right inverse. The disabled bands are covered too, as their
                // rows must come out as identity rows.
                for (int i = 0; i < kBandCount; ++i) product += e->mInverseInteraction[k][i] * m[i][j];
                EXPECT_NEAR(product, k == j ? 1.0 : 0.0, 1e-9) << "(inverse x matrix)[" << k << "][" << j << "] at " << fs << " Hz";
            }
        }
    }
}

TEST(InteractionMatrixTest, PeakShapesGiveTheSameSectionsAsDesignPeak) {
    const auto e = PreparedEngine();
    // A peak's cosW0 and alpha depend on frequency, Q and rate but not on gain, so they can be
    // kept while the gain moves. The comparison is exact, so both ways of designing a section must
    // do the same arithmetic in the same order. The gains cover a cut, a nearly flat section and a
    // boost.
    for (int i = 0; i < kBandCount; ++i)
        for (double gain : {-7.5, 0.01, 12.0})
            EXPECT_EQ(DesignPeakFromShape(e->mPeakShape[i].cosW0, e->mPeakShape[i].alpha, gain), DesignPeak(kBandCentresHz[i], gain, kBandQ, 48000))
                << "band " << i << ", " << gain << " dB";
}

// --- Non-finite fields and unusual sample rates ---

struct FieldCase {
    const char* name;
    // Returns a reference, so one accessor can both read the default and write the test value. The
    // lambdas have to spell out their double& return type, because otherwise they would return a
    // copy.
    std::function<double&(EngineSettings&)> field;
};

// Members that repeat across bands are sampled: each user band tests a different member, and the
// pre-EQ bands share frequency, gain and Q among them.
const FieldCase kDoubleFields[] = {
    {"amount", [](EngineSettings& s) -> double& { return s.amount; }},
    {"speed", [](EngineSettings& s) -> double& { return s.speed; }},
    {"thresholdDb", [](EngineSettings& s) -> double& { return s.thresholdDb; }},
    {"maxBoostDb", [](EngineSettings& s) -> double& { return s.maxBoostDb; }},
    {"maxCutDb", [](EngineSettings& s) -> double& { return s.maxCutDb; }},
    {"Low freqHz", [](EngineSettings& s) -> double& { return s.macroBands[0].freqHz; }},
    {"Body targetDb", [](EngineSettings& s) -> double& { return s.macroBands[1].targetDb; }},
    {"Presence maxBoostDb", [](EngineSettings& s) -> double& { return s.macroBands[2].maxBoostDb; }},
    {"Air maxCutDb", [](EngineSettings& s) -> double& { return s.macroBands[3].maxCutDb; }},
    {"hpFreqHz", [](EngineSettings& s) -> double& { return s.hpFreqHz; }},
    {"lpFreqHz", [](EngineSettings& s) -> double& { return s.lpFreqHz; }},
    {"outputDb", [](EngineSettings& s) -> double& { return s.outputDb; }},
    {"tiltDbPerOct", [](EngineSettings& s) -> double& { return s.tiltDbPerOct; }},
    {"rangeLowHz", [](EngineSettings& s) -> double& { return s.rangeLowHz; }},
    {"rangeHighHz", [](EngineSettings& s) -> double& { return s.rangeHighHz; }},
    {"pre-EQ 1 freqHz", [](EngineSettings& s) -> double& { return s.preEqBands[0].freqHz; }},
    {"pre-EQ 2 gainDb", [](EngineSettings& s) -> double& { return s.preEqBands[1].gainDb; }},
    {"pre-EQ 3 q", [](EngineSettings& s) -> double& { return s.preEqBands[2].q; }},
    {"pre-EQ 4 gainDb", [](EngineSettings& s) -> double& { return s.preEqBands[3].gainDb; }},
    {"preEqRespect", [](EngineSettings& s) -> double& { return s.preEqRespect; }},
};

TEST(FiniteFieldsTest, NonFiniteFieldTakesThatFieldsDefault) {
    EngineSettings defaults;
    for (const FieldCase& c : kDoubleFields) {
        for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
            EngineSettings s;
            // These differ from the defaults on purpose. If one bad field reset the whole
            // snapshot, they would be lost and the comparison would fail.
            s.hpOn = true;
            s.hpSlope = 24;
            c.field(s) = bad;
            EngineSettings expected = s;
            // Only the damaged field is put back. It has to be replaced in the expected value as
            // well, since NaN never compares equal, not even to itself.
            c.field(expected) = c.field(defaults);
            EXPECT_EQ(WithFiniteFields(s), expected) << c.name << " = " << bad;
        }
        EngineSettings s;
        // Finiteness is all that is tested at this stage, not range: even 0.25 Hz as a filter
        // frequency must come back unchanged.
        c.field(s) = 0.25;
        EXPECT_EQ(WithFiniteFields(s), s) << c.name << ": a finite value is kept";
    }
}

// Stops at the first NaN or infinity; an empty range counts as finite.
bool AllFinite(const double* v, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

// One test on the sum covers all five coefficients, because a NaN or an infinity carries through
// addition, and opposite infinities add up to NaN.
bool CoefficientsFinite(const BiquadCoeffs& c) { return std::isfinite(c.b0 + c.b1 + c.b2 + c.a1 + c.a2); }

TEST(FiniteFieldsTest, NaNNeitherFreezesAGlideNorReachesADesign) {
    // Starts away from the defaults, so that the glides have a real distance to cover: HP from 300
    // to 20 Hz, the pre-EQ band from 800 to 400 Hz and its gain from 6 to 0 dB.
    EngineSettings s;
    s.hpOn = s.lpOn = true;
    s.hpFreqHz = 300;
    s.preEqBands[1].freqHz = 800;
    s.preEqBands[1].gainDb = 6;
    s.outputDb = 6;
    auto e = PreparedEngine(s);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    EngineSettings bad = s;
    bad.hpFreqHz = nan;
    bad.lpFreqHz = nan;
    bad.preEqBands[1].gainDb = nan;
    bad.preEqBands[1].freqHz = nan;
    bad.outputDb = nan;
    bad.speed = nan;
    bad.thresholdDb = nan;
    // Handed over after Prepare, so the replaced values are reached by gliding and do not simply
    // appear.
    e->ApplySettings(bad);

    const auto noise = alvemorne::test::WhiteNoise(48000, 0.1, 7);
    std::vector<double> ch[1] = {noise};
    // One second of audio at 48 kHz has to be enough for every glide to finish. The checks below
    // are exact, so a glide must land on its goal and not just come close to it.
    alvemorne::test::ProcessInBlocks(*e, ch, 1, 256);

    EXPECT_EQ(e->mHpHz, 20.0) << "HP glided to the default frequency";
    EXPECT_EQ(e->mLpHz, 20000.0) << "LP glided to the default frequency";
    EXPECT_EQ(e->mPreEqCurrent[1].gainDb, 0.0) << "pre-EQ gain glided to its default";
    EXPECT_EQ(e->mPreEqCurrent[1].freqHz, 400.0) << "pre-EQ frequency glided to its default";
    EXPECT_EQ(e->mOutputGain, 1.0) << "output gain glided to 0 dB";
    EXPECT_TRUE(e->mGateOpen) << "the gate works against the default threshold";
    // Four is the number of second-order sections in the steepest slope, 48 dB/oct. All are
    // checked, including those the current slope does not need.
    for (int k = 0; k < 4; ++k) {
        EXPECT_TRUE(CoefficientsFinite(e->mHighPass.mNew[0][k].c)) << "HP section " << k;
        EXPECT_TRUE(CoefficientsFinite(e->mLowPass.mNew[0][k].c)) << "LP section " << k;
        EXPECT_TRUE(CoefficientsFinite(e->mPreEqSections[0][k].c)) << "pre-EQ section " << k;
    }
    EXPECT_TRUE(AllFinite(ch[0].data(), static_cast<int>(ch[0].size())));
}

TEST(PrepareTest, IsSafeForAnyPositiveSampleRate) {
    // Everything active, so each derived quantity and every design is exercised; the sanitizer
    // build checks for undefined behaviour on the way.
    EngineSettings s;
    s.amount = 1;
    s.hpOn = s.lpOn = true;
    s.hpFreqHz = 5; // below the 10 Hz floor: the clamps meet at tiny rates
    s.lpFreqHz = 5000;
    s.hpSlope = 18;
    s.lpSlope = 48;
    s.preEqBands[1].gainDb = 6;
    s.preEqBands[2].freqHz = 5;
    s.preEqBands[3].gainDb = -4;
    s.outputDb = 3;
    s.tiltDbPerOct = 1;
    // At 20 Hz the upper frequency limit of 0.45 times the rate is 9 Hz, which is below the 10 Hz
    // floor. The highest rates instead push the tick counts far beyond the size of the history.
    for (double fs : {1.0, 20.0, 100.0, 250.0, 8000.0, 22050.0, 44100.0, 192000.0, 768000.0, 1e7, 1e9, 1e12}) {
        auto e = PreparedEngine(s, fs);
        std::vector<double> ch[2] = {alvemorne::test::WhiteNoise(8192, 0.3, 3), alvemorne::test::WhiteNoise(8192, 0.3, 4)};
        alvemorne::test::ProcessInBlocks(*e, ch, 2, 512);

        const std::string at = " at " + std::to_string(fs) + " Hz";
        EXPECT_GE(e->mDelayTicks, 1) << at;
        // The delay reaches back into the history rows, so it must stay below their number however
        // high the rate is.
        EXPECT_LE(e->mDelayTicks, kHistoryRows - 1) << at;
        EXPECT_GE(e->mSettleTicks, 1) << at;
        // When floor and upper limit cross, the upper limit has to win. At 8000 Hz it also pulls
        // the LP from 5000 down to 3600 Hz.
        EXPECT_LE(e->mHpHz, 0.45 * fs) << at;
        EXPECT_LE(e->mLpHz, 0.45 * fs) << at;
        for (int k = 0; k < 4; ++k) EXPECT_LE(e->mPreEqCurrent[k].freqHz, 0.45 * fs) << "pre-EQ band " << k << at;
        EXPECT_TRUE(AllFinite(ch[0].data(), 8192) && AllFinite(ch[1].data(), 8192)) << "output" << at;
        // A two-dimensional array lies in memory without gaps, so it can be checked as one flat
        // run of values.
        EXPECT_TRUE(AllFinite(&e->mInverseInteraction[0][0], kBandCount * kBandCount)) << "inverse matrix" << at;
        EXPECT_TRUE(AllFinite(e->mBandNormDb, kBandCount)) << "band normalisation" << at;
        EXPECT_TRUE(AllFinite(e->mTargetOffsetDb, kBandCount)) << "target offsets" << at;
        EXPECT_TRUE(AllFinite(e->mCurrentGainDb, kBandCount)) << "band gains" << at;
        EXPECT_TRUE(std::isfinite(e->mGrowCoef + e->mShrinkCoef + e->mBalanceCoef + e->mFloorCoef + e->mGateCoef)) << "coefficients" << at;
        EXPECT_TRUE(std::isfinite(e->LearnProgress())) << at;
    }
}

TEST(PrepareTest, SnapshotAppliedBeforePrepareTakesEffectAtOnce) {
    EngineSettings s;
    s.hpOn = true;
    s.hpFreqHz = 200;
    s.preEqBands[1].gainDb = 6; // peak at 400 Hz, Q 1
    s.outputDb = 6;
    const double fs = 44100; // not the constructed 48 kHz, so the designs must be redone
    auto e = PreparedEngine(s, fs);

    EXPECT_EQ(e->mHpHz, 200.0);
    EXPECT_EQ(e->mPreEqCurrent[1].gainDb, 6.0);
    // An exact comparison: the gain must already stand at 10^(6/20), about 1.995, before the first
    // sample is processed.
    EXPECT_EQ(e->mOutputGain, std::pow(10.0, 6.0 / 20));

    // The same chain built from the public designs, run on an impulse.
    std::vector<Biquad> chain;
    // The settings leave the HP slope at its default, which is why the reference is designed with
    // 12 dB/oct, a single section.
    const ButterworthDesign hp = DesignButterworthCascade(true, 200, 12, fs);
    for (int k = 0; k < hp.count; ++k) chain.push_back(Biquad{hp.sections[k]});
    chain.push_back(Biquad{DesignPeak(400, 6, 1, fs)});
    std::vector<double> x(256, 0.0);
    // The impulse response describes a linear filter completely, so agreement sample by sample
    // shows that the HP, the peak and the gain are all in place from the first sample.
    x[0] = 1;
    std::vector<double> expected(x.size());
    for (size_t n = 0; n < x.size(); ++n) {
        double v = x[n];
        for (Biquad& b : chain) v = b.Process(v);
        expected[n] = v * std::pow(10.0, 6.0 / 20);
    }
    // Runs in blocks of 64 while the reference runs straight through, so filter state must also
    // carry over from block to block.
    std::vector<double> ch[1] = {x};
    alvemorne::test::ProcessInBlocks(*e, ch, 1, 64);
    for (size_t n = 0; n < x.size(); ++n) EXPECT_NEAR(ch[0][n], expected[n], 1e-12) << "sample " << n;

    // Handed over after Prepare, the same snapshot glides in from the defaults instead.
    auto late = PreparedEngine({}, fs);
    late->ApplySettings(s);
    std::vector<double> lateCh[1] = {x};
    alvemorne::test::ProcessInBlocks(*late, lateCh, 1, 64);
    // A jump would make the two first samples equal. The glide starts from a gain of 1 instead of
    // 1.995, so its first sample has to be clearly smaller.
    EXPECT_LT(std::abs(lateCh[0][0]), 0.9 * std::abs(expected[0])) << "after Prepare the output gain glides";
}

TEST(PrepareTest, PrepareAgainKeepsTheTarget) {
    auto e = PreparedEngine();
    BalanceCurve v;
    // Gives a target from -2 to 3.5 dB with a different value in each band, so a mixed-up or
    // cleared band would show.
    for (int i = 0; i < kBandCount; ++i) v[i] = 0.5 * i - 2;
    e->ApplyTarget(v);
    e->Prepare(44100);
    EXPECT_TRUE(e->mHasTarget);
    for (int i = 0; i < kBandCount; ++i) {
        EXPECT_EQ(e->mTargetBalance[i], v[i]) << "band " << i;
        // The default user curve is zero, so the target minus the curve must equal the target
        // itself, also after the second Prepare at another rate.
        EXPECT_EQ(e->mTargetMinusCurve[i], v[i]) << "band " << i;
    }
}

} // namespace
