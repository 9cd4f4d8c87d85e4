// Targets: applying, restoring and clearing them, learning one from the input, and every way a
// learning run ends without a result.
#include "EngineTestKit.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>

namespace {

using namespace alvemorne;
using alvemorne::test::PreparedEngine;
using alvemorne::test::ProcessTick;
using alvemorne::test::WhiteNoise;

// Gives band i the value 0.75 * i - 3, so the curve runs from -3 in band 0 through 0 in band 4 to
// 5.25 in band 11. Every value is an exact binary fraction, so a plain copy can be checked with
// EXPECT_EQ.
BalanceCurve Ramp() {
    BalanceCurve v;
    for (int i = 0; i < kBandCount; ++i) v[i] = 0.75 * i - 3;
    return v;
}

// Loud white noise (about -10 dBFS, the gate open throughout), 2.7 s played in a loop.
class NoiseSource {
public:
    // Continues from where the last call stopped, so successive runs feed one unbroken signal.
    void Run(MatchEngine& e, int ticks) {
        for (int t = 0; t < ticks; ++t) {
            ProcessTick(e, mNoise.data() + mPos);
            // The buffer holds 131072 samples, a whole multiple of the 32-sample tick. The
            // position therefore returns to exactly 0, and a tick's read does not cross the end of
            // the buffer.
            mPos = (mPos + kTickSamples) % mNoise.size();
        }
    }

private:
    std::vector<double> mNoise = WhiteNoise(1 << 17, 0.3, 3);
    size_t mPos = 0;
};

// Turns each row of levels into powers, converts them back through BalanceCurveFromPowers and
// compares the result. The reference is the mean level of the enabled bands from index 2 to 8. For
// the 1 dB ramp that mean is (2 + ... + 8) / 7 = 5, so band 0 reads -5 and band 11 reads 6.
TEST(BalanceCurveTest, LevelsAreRelativeToTheMeanOfTheMiddleBands) {
    struct Case {
        const char* name;
        std::array<double, kBandCount> levelsDb; // the powers, as levels
        std::array<bool, kBandCount> enabled;
        std::array<double, kBandCount> expected;
    };
    const std::array<bool, kBandCount> all = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    const Case cases[] = {
        {"equal powers", {}, all, {}},
        {"a ramp of 1 dB per band", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, all, {-5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 6}},
        {"only the middle bands set the reference", {30, -30, 2, 2, 2, 2, 2, 2, 2, -30, 30, 9}, all, {28, -32, 0, 0, 0, 0, 0, 0, 0, -32, 28, 7}},
        {"disabled bands hold 0 and do not count", {0, 0, 1, 1, 1, 1, 1, 1, 50, 0, 0, 0}, {1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 0, 0},
         {-1, -1, 0, 0, 0, 0, 0, 0, 0, -1, 0, 0}},
        {"no middle band enabled: levels as they are", {3, 4, 0, 0, 0, 0, 0, 0, 0, 5, 6, 7}, {1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0},
         {3, 4, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0}},
    };
    for (const Case& c : cases) {
        double powers[kBandCount];
        bool enabled[kBandCount];
        for (int i = 0; i < kBandCount; ++i) {
            // The inverse of 10 log10, so 30 dB becomes a power of 1000 and 0 dB becomes 1.
            powers[i] = std::pow(10.0, c.levelsDb[i] / 10);
            enabled[i] = c.enabled[i];
        }
        const BalanceCurve b = BalanceCurveFromPowers(powers, enabled);
        for (int i = 0; i < kBandCount; ++i) EXPECT_NEAR(b[i], c.expected[i], 1e-9) << c.name << ", band " << i;
    }
    // All middle bands have zero power here, so the reference itself rests on the guard inside the
    // logarithm. Without it the levels would be minus infinity and the difference would not be
    // finite.
    double silent[kBandCount] = {};
    bool enabled[kBandCount];
    std::fill(enabled, enabled + kBandCount, true);
    silent[0] = 1; // 0 dB against -300 dB (10 log10 of the 1e-30 guard) everywhere else
    EXPECT_NEAR(BalanceCurveFromPowers(silent, enabled)[0], 300, 1e-9);
}

TEST(TargetTest, ApplyTargetKeepsDisabledBandsInTheBalanceOnly) {
    EngineSettings s;
    s.tiltDbPerOct = 1; // a non-zero user curve
    auto e = PreparedEngine(s, 22050); // the 10159.4 and 16127 Hz bands are disabled
    // A learning run must be under way, or the check below that ApplyTarget ends it would pass for
    // nothing.
    e->StartLearning();
    const BalanceCurve v = Ramp();
    e->ApplyTarget(v);
    EXPECT_TRUE(e->mHasTarget);
    EXPECT_FALSE(e->mLearning);
    for (int i = 0; i < kBandCount; ++i) {
        EXPECT_EQ(e->mTargetBalance[i], v[i]) << "band " << i << " copied unchanged";
        // The bound 10 belongs to the 22050 Hz rate above, where bands 10 and 11 are disabled. It
        // has to change along with that rate.
        if (i < 10)
            EXPECT_EQ(e->mTargetMinusCurve[i], v[i] - e->mUserCurveDb[i]) << "enabled band " << i;
        else
            EXPECT_EQ(e->mTargetMinusCurve[i], 0.0) << "disabled band " << i;
    }
}

// The first argument lands in mTargetMinusCurve and the second in mTargetBalance. The two ramps
// differ, so swapped arguments would fail. Unlike ApplyTarget, a restore does not zero the
// disabled bands: band 10 must come back as -1 and 3.
TEST(TargetTest, RestoreTargetCopiesBothCurvesAndClearTargetDropsThem) {
    auto e = PreparedEngine({}, 22050);
    double first[kBandCount], second[kBandCount];
    for (int i = 0; i < kBandCount; ++i) {
        first[i] = 1.5 - 0.25 * i;
        second[i] = -2 + 0.5 * i; // disabled bands too: restored as saved
    }
    e->StartLearning();
    e->RestoreTarget(first, second);
    EXPECT_TRUE(e->mHasTarget);
    EXPECT_FALSE(e->mLearning);
    for (int i = 0; i < kBandCount; ++i) {
        EXPECT_EQ(e->mTargetMinusCurve[i], first[i]) << "band " << i;
        EXPECT_EQ(e->mTargetBalance[i], second[i]) << "band " << i;
    }
    // Clearing is tested with both a target held and a learning run active, so that one call has
    // to undo both.
    e->StartLearning();
    e->ClearTarget();
    EXPECT_FALSE(e->mHasTarget);
    EXPECT_FALSE(e->mLearning);
    for (int i = 0; i < kBandCount; ++i) {
        EXPECT_EQ(e->mTargetMinusCurve[i], 0.0);
        EXPECT_EQ(e->mTargetBalance[i], 0.0);
    }
}

TEST(TargetTest, EveryTargetOperationEndsLearningWithoutAResult) {
    struct Case {
        const char* name;
        std::function<void(MatchEngine&)> op;
        bool hasTarget;
        double balance3; // mTargetBalance[3] afterwards
    };
    // Only band 3 of the second curve is non-zero, so 2.5 in mTargetBalance[3] can only have come
    // from the restored balance.
    const double first[kBandCount] = {}, second[kBandCount] = {0, 0, 0, 2.5};
    const Case cases[] = {
        {"CancelLearning", [](MatchEngine& e) { e.CancelLearning(); }, false, 0},
        {"ApplyTarget", [](MatchEngine& e) { e.ApplyTarget(Ramp()); }, true, Ramp()[3]},
        {"ClearTarget", [](MatchEngine& e) { e.ClearTarget(); }, false, 0},
        {"RestoreTarget", [&](MatchEngine& e) { e.RestoreTarget(first, second); }, true, 2.5},
        {"Reset", [](MatchEngine& e) { e.Reset(); }, false, 0},
    };
    for (const Case& c : cases) {
        auto e = PreparedEngine();
        NoiseSource noise;
        e->StartLearning();
        // The first 98 open ticks do not count, so 600 ticks give about 500 counted ones: enough
        // for the sums to be filled, and far from the 4500 that would complete the run.
        noise.Run(*e, 600);
        const int counted = e->mLearnCount;
        ASSERT_GT(counted, 0);
        double sums[kBandCount];
        // Copied before the operation, since only a comparison with the earlier sums can show that
        // cancelling left them as they were.
        std::copy(e->mLearnSum, e->mLearnSum + kBandCount, sums);

        c.op(*e);
        EXPECT_FALSE(e->mLearning) << c.name;
        // Even a run that began again from a freshly opened gate would finish here, as it needs 98
        // + 4500 = 4598 ticks.
        noise.Run(*e, 4600); // more than enough to have completed the run
        EXPECT_FALSE(e->mLearning) << c.name;
        EXPECT_EQ(e->mHasTarget, c.hasTarget) << c.name << ": no learned target appears";
        EXPECT_EQ(e->mTargetBalance[3], c.balance3) << c.name;
        // The std::string makes this a comparison of the text. Two const char pointers would be
        // compared by address.
        if (c.name == std::string("CancelLearning")) {
            EXPECT_EQ(e->mLearnCount, counted) << "cancelling keeps the count";
            for (int i = 0; i < kBandCount; ++i) EXPECT_EQ(e->mLearnSum[i], sums[i]) << "cancelling keeps the sums";
        }
    }
}

TEST(TargetTest, LearnedTargetLeavesTheSameInputAlone) {
    // White noise reads about +3 dB per octave, far from the flat target: unlearned, the engine
    // corrects it by several dB; learned from it, it leaves it nearly alone.
    for (double fs : {48000.0, 22050.0}) {
        EngineSettings s;
        s.amount = 1;
        s.hpOn = true;
        s.hpFreqHz = 120; // the filter loss is taken out of the learned curve...
        s.tiltDbPerOct = 0.5; // ...and the user curve is kept apart from it
        auto e = PreparedEngine(s, fs);
        NoiseSource noise;
        e->StartLearning();
        // Runs one tick at a time so that the loop stops on the very tick that completes learning.
        // The cap of 20000 ends the test with a failure, not a hang, if that tick does not come.
        for (int ticks = 0; e->mLearning && ticks < 20000; ++ticks) noise.Run(*e, 1);
        ASSERT_FALSE(e->mLearning) << fs << " Hz";
        ASSERT_TRUE(e->mHasTarget);
        for (int i = 0; i < kBandCount; ++i) {
            if (e->mBandEnabled[i]) {
                // Whatever filter loss went into the learned curve is in both arrays, so their
                // difference must be the user curve alone.
                EXPECT_NEAR(e->mTargetBalance[i] - e->mTargetMinusCurve[i], e->mUserCurveDb[i], 1e-9) << fs << " Hz, band " << i;
            } else {
                EXPECT_EQ(e->mTargetBalance[i], 0.0) << fs << " Hz, disabled band " << i;
                EXPECT_EQ(e->mTargetMinusCurve[i], 0.0) << fs << " Hz, disabled band " << i;
            }
        }
        // Three seconds of input, 4500 ticks at 48 kHz and 2067 at 22.05 kHz, for the gains to
        // settle on the new target.
        noise.Run(*e, static_cast<int>(3 * fs / 32));
        for (int i = 0; i < kBandCount; ++i)
            EXPECT_LT(std::abs(e->mCurrentGainDb[i]), 0.75) << fs << " Hz, band " << kBandCentresHz[i] << " Hz after learning";

        // The counter-check: with the same settings and input but no target, the gains must grow.
        // Otherwise the small gains above could merely mean that the engine corrects nothing.
        e->ClearTarget();
        noise.Run(*e, static_cast<int>(3 * fs / 32));
        double largest = 0;
        for (double g : e->mCurrentGainDb) largest = std::max(largest, std::abs(g));
        EXPECT_GT(largest, 3.0) << fs << " Hz: without the learned target the same input is corrected";
    }
}

} // namespace
