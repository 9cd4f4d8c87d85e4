// The gain law: how Amount, the limits, the user bands, the range and the boost guard shape the
// correction, and how the section gains move. A measured balance is held as if a gated
// measurement had produced it; silence keeps the gate closed, so the held values drive the law.
// The correction shows in the summed response of the twelve sections at the band centres.
#include "EngineTestKit.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

namespace {

using namespace alvemorne;
using alvemorne::test::EqResponseDb;
using alvemorne::test::PreparedEngine;
using alvemorne::test::ProcessSilentTick;

using Bands = std::array<double, kBandCount>;

constexpr double kNotMeasured = -1000;

class GainLawRig {
public:
    explicit GainLawRig(const EngineSettings& s) : e(PreparedEngine(s)) {}

    void Hold(const Bands& balance, double signalDb = kNotMeasured, double floorDb = kNotMeasured) {
        std::copy(balance.begin(), balance.end(), e->mSmoothedBalance);
        std::fill(e->mSignalDb, e->mSignalDb + kBandCount, signalDb);
        std::fill(e->mFloorDb, e->mFloorDb + kBandCount, floorDb);
    }

    // Runs ticks of silence, recording the largest step and the largest section gain.
    void Run(int ticks) {
        for (int t = 0; t < ticks; ++t) {
            double before[kBandCount];
            std::copy(e->mCurrentGainDb, e->mCurrentGainDb + kBandCount, before);
            e->mBelowCount = 0; // keeps the held floor from following the silence
            ProcessSilentTick(*e);
            for (int i = 0; i < kBandCount; ++i) {
                maxStepDb = std::max(maxStepDb, std::abs(e->mCurrentGainDb[i] - before[i]));
                maxAbsGainDb = std::max(maxAbsGainDb, std::abs(e->mCurrentGainDb[i]));
            }
        }
    }

    std::unique_ptr<MatchEngine> e;
    double maxStepDb = 0, maxAbsGainDb = 0;
};

// 400 Hz reads 4 dB too loud, 1007.94 Hz 4 dB too quiet; their mean over the mid bands is 0.
Bands TwoBandError() {
    Bands b{};
    b[3] = 4;
    b[5] = -4;
    return b;
}

struct LawCase {
    const char* name;
    std::function<void(EngineSettings&)> settings;
    double signalMinusFloorDb; // boost guard; NaN: no floor measured
    double want400, want1k;    // the correction at 400 Hz and at 1007.94 Hz
};

const double kNoFloor = std::numeric_limits<double>::quiet_NaN();

const LawCase kLawCases[] = {
    {"Amount 100 % corrects fully", [](EngineSettings&) {}, kNoFloor, -4, 4},
    {"Amount 50 % corrects half", [](EngineSettings& s) { s.amount = 0.5; }, kNoFloor, -2, 2},
    {"Amount 0 corrects nothing", [](EngineSettings& s) { s.amount = 0; }, kNoFloor, 0, 0},
    {"Max Boost 3 dB caps the boost", [](EngineSettings& s) { s.maxBoostDb = 3; }, kNoFloor, -4, 3},
    {"Max Cut 2 dB caps the cut", [](EngineSettings& s) { s.maxCutDb = 2; }, kNoFloor, -2, 4},
    {"Presence boost limit 1 dB at 1007.94 Hz",
     [](EngineSettings& s) {
         s.macroBands[2].freqHz = 1007.94;
         s.macroBands[2].maxBoostDb = 1;
     },
     kNoFloor, -4, 1},
    {"Body cut limit 1.5 dB at 400 Hz",
     [](EngineSettings& s) {
         s.macroBands[1].freqHz = 400;
         s.macroBands[1].maxCutDb = 1.5;
     },
     kNoFloor, -1.5, 4},
    {"Range 1 to 2 kHz leaves 400 Hz alone",
     [](EngineSettings& s) {
         s.rangeLowHz = 1000;
         s.rangeHighHz = 2000;
     },
     kNoFloor, 0, 4},
    {"Body switched off at 634.96 Hz notches both neighbours to 0.520",
     [](EngineSettings& s) {
         s.macroBands[1].freqHz = 634.96;
         s.macroBands[1].on = false;
     },
     kNoFloor, -4 * 0.520, 4 * 0.520},
    {"boost guard, signal 3 dB above the floor", [](EngineSettings&) {}, 3, -4, 0},
    {"boost guard, 6 dB above the floor", [](EngineSettings&) {}, 6, -4, 0},
    {"boost guard, 9 dB above the floor", [](EngineSettings&) {}, 9, -4, 1.5},
    {"boost guard, 12 dB above the floor: half the limit", [](EngineSettings&) {}, 12, -4, 3},
    {"boost guard, 15 dB above the floor", [](EngineSettings&) {}, 15, -4, 4},
    {"boost guard, 18 dB above the floor: the full limit", [](EngineSettings&) {}, 18, -4, 4},
};

TEST(GainLawTest, CorrectionFollowsAmountLimitsUserBandsRangeAndBoostGuard) {
    for (const LawCase& c : kLawCases) {
        EngineSettings s;
        s.amount = 1;
        s.speed = 1;
        c.settings(s);
        GainLawRig rig(s);
        if (std::isnan(c.signalMinusFloorDb))
            rig.Hold(TwoBandError());
        else
            rig.Hold(TwoBandError(), -20, -20 - c.signalMinusFloorDb);
        rig.Run(4000);
        for (int k = 0; k < kBandCount; ++k) {
            const double want = k == 3 ? c.want400 : k == 5 ? c.want1k : 0.0;
            EXPECT_NEAR(EqResponseDb(*rig.e, k), want, 0.05) << c.name << ": response at " << kBandCentresHz[k] << " Hz";
        }
        EXPECT_LE(rig.maxStepDb, 0.05 + 1e-12) << c.name;
    }
}

TEST(GainLawTest, LevelCommonToTheMidBandsIsNotCorrected) {
    EngineSettings s;
    s.amount = 1;
    s.speed = 1;
    GainLawRig rig(s);
    Bands b;
    b.fill(3);
    rig.Hold(b);
    rig.Run(500);
    for (int i = 0; i < kBandCount; ++i) EXPECT_EQ(rig.e->mCurrentGainDb[i], 0.0) << "band " << i;
    EXPECT_FALSE(rig.e->mEqActive);
}

TEST(GainLawTest, SectionGainsMayExceedTheLimitsButNot24Db) {
    EngineSettings s;
    s.amount = 1;
    s.speed = 1;
    Bands alternating{};
    for (int i = kMidBandFirst; i <= kMidBandLast; ++i) alternating[i] = i % 2 ? 5 : -5;

    GainLawRig limited(s); // Max Boost 6, Max Cut 9
    limited.Hold(alternating);
    limited.Run(4000);
    EXPECT_GT(limited.maxAbsGainDb, 6.5) << "the inverse matrix takes section gains past Max Boost";
    for (int k = kMidBandFirst; k <= kMidBandLast; ++k) EXPECT_LE(EqResponseDb(*limited.e, k), 6.0 + 0.05) << "yet the response keeps to the limit, band " << k;

    s.maxBoostDb = s.maxCutDb = 30;
    for (double& v : alternating) v *= 4;
    GainLawRig extreme(s);
    extreme.Hold(alternating);
    extreme.Run(1);
    int clampedFirstSteps = 0;
    for (int i = 0; i < kBandCount; ++i) clampedFirstSteps += std::abs(extreme.e->mCurrentGainDb[i]) == 0.05;
    EXPECT_GT(clampedFirstSteps, 0) << "a first step of 24 x 0.004158 = 0.0998 dB is clamped to 0.05 dB";
    extreme.Run(5000);
    EXPECT_LE(extreme.maxAbsGainDb, 24.0);
    int atBound = 0;
    for (int i = 0; i < kBandCount; ++i) atBound += std::abs(extreme.e->mCurrentGainDb[i]) == 24.0;
    EXPECT_GT(atBound, 0) << "gains computed beyond 24 dB settle exactly at the bound";
    EXPECT_LE(extreme.maxStepDb, 0.05 + 1e-12);
}

TEST(GainLawTest, GainsReturnToZeroAndTheSectionsStop) {
    EngineSettings s;
    s.amount = 1;
    s.speed = 1;
    GainLawRig rig(s);
    rig.Hold(TwoBandError());
    rig.Run(300);
    ASSERT_TRUE(rig.e->mEqActive);
    // Some signal, so the section states are not zero when the gains return.
    std::vector<double> ch[1] = {alvemorne::test::WhiteNoise(4096, 0.2, 1)};
    double* p[1] = {ch[0].data()};
    rig.e->Process(p, p, 1, 31);

    s.amount = 0;
    rig.e->ApplySettings(s);
    rig.Run(2000);
    for (int i = 0; i < kBandCount; ++i) {
        EXPECT_EQ(rig.e->mAppliedGainDb[i], 0.0) << "band " << i << " slewed back exactly";
        EXPECT_EQ(rig.e->mEqSections[0][i].z1, 0.0) << "band " << i << " state cleared";
        EXPECT_EQ(rig.e->mEqSections[1][i].z2, 0.0) << "band " << i << " state cleared";
    }
    EXPECT_FALSE(rig.e->mEqActive) << "the sections stop running";
    EXPECT_LT(rig.maxStepDb, 0.05 + 1e-12);
}

TEST(GainLawTest, NoCorrectionBeforeTheFirstGatedMeasurement) {
    EngineSettings s;
    s.amount = 1;
    s.speed = 1;
    auto e = PreparedEngine(s);
    // Strongly coloured input: white noise reads about +3 dB per octave.
    const auto noise = alvemorne::test::WhiteNoise(32 * 98, 0.3, 2);
    for (int t = 0; t < 98; ++t) {
        alvemorne::test::ProcessTick(*e, noise.data() + 32 * t);
        for (int i = 0; i < kBandCount; ++i) ASSERT_EQ(e->mCurrentGainDb[i], 0.0) << "tick " << t << ", band " << i;
    }
    ASSERT_TRUE(e->mGateOpen);
    EXPECT_FALSE(e->mEqActive);
}

TEST(GainLawTest, GainChangingSignMovesAtTheShrinkRate) {
    // At Speed 0 growing takes 5.6 s and shrinking 0.56 s. A gain of +2 dB heading for about
    // -4 dB crosses zero after ln(1.5) / 0.00119 = 341 ticks at the shrink rate (3400 at the
    // grow rate), although it ends up larger than it started.
    EngineSettings s;
    s.amount = 1;
    s.speed = 0;
    GainLawRig rig(s);
    Bands up{}, down{};
    up[5] = -2;
    down[5] = 4;
    rig.Hold(up);
    rig.Run(30000);
    const double start = rig.e->mCurrentGainDb[5];
    ASSERT_GT(start, 1.0);
    rig.Hold(down);
    int ticks = 0;
    while (rig.e->mCurrentGainDb[5] > 0 && ticks < 5000) {
        rig.Run(1);
        ++ticks;
    }
    EXPECT_GT(ticks, 250);
    EXPECT_LT(ticks, 450) << "crossing zero from " << start << " dB took " << ticks << " ticks";
}

TEST(GainLawTest, SlowerSpeedMovesTheGainsMoreSlowly) {
    double after200[2];
    int k = 0;
    for (double speed : {1.0, 0.0}) {
        EngineSettings s;
        s.amount = 1;
        s.speed = speed;
        GainLawRig rig(s);
        rig.Hold(TwoBandError());
        rig.Run(200);
        after200[k++] = rig.e->mCurrentGainDb[5];
    }
    EXPECT_GT(after200[0], 3 * after200[1]) << "Speed 100 % against Speed 0";
    EXPECT_GT(after200[1], 0.0);
}

} // namespace
