// The control tick's gate, delays, floor, counters and learning from the input, at 48 kHz
// (N = 75 delay ticks, M = 23 settle ticks) unless a case says otherwise.
#include "EngineTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

using namespace alvemorne;
using alvemorne::test::PreparedEngine;
using alvemorne::test::ProcessSilentTick;
using alvemorne::test::ProcessTick;
using alvemorne::test::WhiteNoise;

// The largest value the gate and learning counters can hold; one more would overflow a signed
// integer.
constexpr int32_t kMaxCount = std::numeric_limits<int32_t>::max();

// A tick's worth of loud noise (about -10 dBFS, far above the default -40 dB threshold).
class LoudSource {
public:
    void Tick(MatchEngine& e) {
        // Rewinds before a block that would run past the end. The 48000 samples hold exactly 1500
        // ticks, so none are dropped.
        if (mPos + kTickSamples > mNoise.size()) mPos = 0;
        ProcessTick(e, mNoise.data() + mPos);
        mPos += kTickSamples;
    }

private:
    std::vector<double> mNoise = WhiteNoise(48000, 0.3, 77);
    size_t mPos = 0;
};

// A steady 1 kHz tone at -9 dBFS. Against a -12 dB threshold the 10 ms level crosses within a
// few ticks of the tone's start and end, so an opening lasts about as long as the tone.
class ToneSource {
public:
    // The tone's mean square is 0.5 * 0.5 / 2 = 0.125, or -9 dB, which lies only 3 dB above this
    // threshold.
    static constexpr double kThresholdDb = -12;
    void Tick(MatchEngine& e) {
        double block[kTickSamples];
        // mN runs on from tick to tick, so the sine has no phase jump at block borders. Such a
        // jump would add energy outside 1 kHz.
        for (double& x : block) x = 0.5 * std::sin(2 * std::numbers::pi * 1000 * mN++ / 48000.0);
        ProcessTick(e, block);
    }
    // Plays loudTicks ticks of tone, then silence until the gate has stayed closed a while;
    // returns how many ticks the gate was open.
    int Opening(MatchEngine& e, int loudTicks) {
        int open = 0;
        for (int t = 0; t < loudTicks; ++t) {
            Tick(e);
            // The flag adds 1 for an open tick and 0 for a closed one.
            open += e.mGateOpen;
        }
        // 150 ticks are 100 ms at 48 kHz. The ticks on which the level is still falling to the
        // threshold belong to the opening, so they are counted too. Ending closed lets the next
        // opening start its open count from zero.
        for (int t = 0; t < 150; ++t) {
            ProcessSilentTick(e);
            open += e.mGateOpen;
        }
        return open;
    }

private:
    long mN = 0;
};

EngineSettings ToneGate() {
    EngineSettings s;
    s.thresholdDb = ToneSource::kThresholdDb;
    return s;
}

// The comparison is strict: a level must exceed the threshold to open the gate. Writing the mean
// square and calling Tick directly keeps samples from moving the level away from the tested value.
TEST(GateTest, LevelEqualToTheThresholdKeepsTheGateClosed) {
    struct Case {
        double thresholdDb, levelDb;
        bool open;
    };
    const Case cases[] = {{-40, -40, false}, {-40, -39.99, true}, {-40, -40.01, false}, {-20, -20, false}, {-60, -60, false}, {-60, -59.99, true}};
    for (const Case& c : cases) {
        EngineSettings s;
        s.thresholdDb = c.thresholdDb;
        auto e = PreparedEngine(s);
        e->mGateMeanSquare = std::pow(10.0, c.levelDb / 10);
        e->Tick();
        EXPECT_EQ(e->mGateOpen, c.open) << "level " << c.levelDb << " dB against threshold " << c.thresholdDb << " dB";
    }
}

// Gated updates need an open count above N + M = 75 + 23 = 98. Until then the level and balance
// keep -1000, the mark for no value yet.
TEST(GateTest, GatedUpdatesStartOnThe99thOpenTick) {
    auto e = PreparedEngine();
    LoudSource loud;
    for (int tick = 1; tick <= 98; ++tick) {
        loud.Tick(*e);
        ASSERT_TRUE(e->mGateOpen) << "open tick " << tick;
        ASSERT_EQ(e->mSignalDb[5], -1000.0) << "no gated update yet on open tick " << tick;
        ASSERT_EQ(e->mSmoothedBalance[0], -1000.0);
    }
    loud.Tick(*e);
    EXPECT_GT(e->mSignalDb[5], -1000.0) << "first gated update on the 99th open tick";
    EXPECT_GT(e->mSmoothedPower[5], 0.0);
    EXPECT_GT(e->mSmoothedBalance[0], -1000.0);
}

TEST(GateTest, OpeningOf98TicksLeavesTheGatedValuesAlone) {
    auto e = PreparedEngine(ToneGate());
    ToneSource tone;
    // The gate opens a little after the tone starts and closes a little after it ends, so 92 ticks
    // of tone leave the opening below the limit of 98 but near it.
    const int open = tone.Opening(*e, 92);
    // The lower bound proves that the gate really opened for long. With no opening at all, the
    // checks below would pass trivially.
    ASSERT_GE(open, 80);
    ASSERT_LE(open, 98) << "the opening must stay short for this case";
    EXPECT_FALSE(e->mGateOpen);
    EXPECT_EQ(e->mSignalDb[5], -1000.0);
    EXPECT_EQ(e->mSmoothedPower[5], -1.0);
}

TEST(GateTest, FloorStartsToMoveOnThe76thClosedTick) {
    auto e = PreparedEngine();
    LoudSource loud;
    for (int tick = 0; tick < 150; ++tick) loud.Tick(*e);
    int closedTicks = 0;
    // Counts closed ticks, not silent ones, because the gate stays open for a while after the
    // noise stops. The cap of 400 bounds the wait.
    for (int tick = 0; tick < 400 && closedTicks < 76; ++tick) {
        ProcessSilentTick(*e); // the 10 ms level takes a while to fall below the threshold
        if (e->mGateOpen) continue;
        ++closedTicks;
        if (closedTicks <= 75) {
            ASSERT_EQ(e->mFloorDb[5], -1000.0) << "closed tick " << closedTicks;
        }
    }
    // Tells the two loop exits apart: reaching the cap with fewer closed ticks must not pass for a
    // tested floor.
    ASSERT_EQ(closedTicks, 76);
    EXPECT_GT(e->mFloorDb[5], -1000.0) << "the floor follows from the 76th closed tick";
}

// Three seconds at 48 kHz make 3 * 48000 / 32 = 4500 counted ticks. With the 98 uncounted ones in
// front, the run ends on open tick 4598.
TEST(LearningTest, CompletesOnThe4500thCountedTick) {
    auto e = PreparedEngine();
    e->StartLearning();
    LoudSource loud;
    for (int tick = 1; tick <= 98; ++tick) loud.Tick(*e);
    EXPECT_EQ(e->mLearnCount, 0) << "ticks before the gated updates do not count";
    for (int counted = 1; counted < 4500; ++counted) {
        loud.Tick(*e);
        ASSERT_EQ(e->mLearnCount, counted);
        ASSERT_TRUE(e->mLearning) << "still learning after " << counted << " counted ticks";
        ASSERT_LE(e->LearnProgress(), 1.0);
        if (counted == 2250) {
            EXPECT_DOUBLE_EQ(e->LearnProgress(), 0.5) << "after 2250 counted ticks";
        }
    }
    EXPECT_FALSE(e->mHasTarget);
    loud.Tick(*e);
    EXPECT_FALSE(e->mLearning) << "learning completes on the 4500th counted tick";
    EXPECT_TRUE(e->mHasTarget);
    EXPECT_EQ(e->LearnProgress(), 1.0);
    // The gate is still open on these ticks, so a progress value that kept growing after
    // completion would show here.
    for (int tick = 0; tick < 10; ++tick) loud.Tick(*e);
    EXPECT_EQ(e->LearnProgress(), 1.0) << "never above 1";
}

TEST(LearningTest, Needs4135CountedTicksAt44100Hz) {
    auto e = PreparedEngine({}, 44100); // N = 69, M = 21: gated from the 91st open tick
    e->StartLearning();
    std::vector<double> noise = WhiteNoise(44100, 0.3, 5);
    size_t pos = 0;
    int ticks = 0;
    while (e->mLearning && ticks < 10000) {
        // 44100 is not a multiple of 32, so the last 4 samples are left out at each rewind instead
        // of being read as part of a short block.
        if (pos + 32 > noise.size()) pos = 0;
        ProcessTick(*e, noise.data() + pos);
        pos += 32;
        ++ticks;
    }
    EXPECT_EQ(ticks, 90 + 4135) << "3 x 44100 / 32 = 4134.375 rounds up to 4135 counted ticks";
}

TEST(LearningTest, OnlyOpenTicksBeyondTheFirst98OfEachOpeningCount) {
    auto e = PreparedEngine(ToneGate());
    e->StartLearning();
    ToneSource tone;
    int expected = 0;
    bool sawShort = false, sawLong = false;
    // The lengths fall on both sides of the 98-tick limit, and 108 lies close to it. All openings
    // together stay far below 4500 counted ticks, so learning is still running at the end.
    for (int loudTicks : {200, 60, 150, 108, 30, 400}) {
        const int open = tone.Opening(*e, loudTicks);
        ASSERT_FALSE(e->mGateOpen);
        (open <= 98 ? sawShort : sawLong) = true;
        // Each opening pays the 98 ticks anew, because closing the gate resets the open count. An
        // opening of 200 ticks adds 102, one of 60 adds nothing.
        expected += std::max(0, open - 98);
        EXPECT_EQ(e->mLearnCount, expected) << "after an opening of " << open << " ticks";
    }
    EXPECT_TRUE(sawShort && sawLong);
    EXPECT_TRUE(e->mLearning);
}

TEST(CounterTest, GateCountersSaturateInsteadOfOverflowing) {
    auto e = PreparedEngine();
    LoudSource loud;
    for (int tick = 0; tick < 120; ++tick) loud.Tick(*e);
    // One tick reaches the maximum and the next two must hold it. A count that wrapped to a
    // negative value would drop below N + M and stop the gated updates.
    e->mAboveCount = kMaxCount - 1;
    const double signalBefore = e->mSignalDb[5];
    for (int tick = 0; tick < 3; ++tick) loud.Tick(*e);
    EXPECT_EQ(e->mAboveCount, kMaxCount);
    EXPECT_NE(e->mSignalDb[5], signalBefore) << "gated updates go on at the saturated count";

    for (int tick = 0; tick < 200; ++tick) ProcessSilentTick(*e);
    ASSERT_FALSE(e->mGateOpen);
    // The same approach from below for the closed count, which the floor update compares with N.
    e->mBelowCount = kMaxCount - 1;
    const double floorBefore = e->mFloorDb[5];
    for (int tick = 0; tick < 3; ++tick) ProcessSilentTick(*e);
    EXPECT_EQ(e->mBelowCount, kMaxCount);
    EXPECT_NE(e->mFloorDb[5], floorBefore) << "the floor goes on following at the saturated count";
}

TEST(CounterTest, LearnCountSaturatesAtRatesTooHighToEverComplete) {
    // At 1e12 Hz learning would need 9.4e10 counted ticks, more than an int32 holds.
    auto e = PreparedEngine({}, 1e12);
    e->StartLearning();
    e->mLearnCount = kMaxCount - 1;
    // Learning counts only gated ticks, so the open count must be far along as well; starting from
    // zero, three ticks would not be counted at all.
    e->mAboveCount = kMaxCount - 1;
    e->mGateMeanSquare = 1; // 0 dB: open (the 10 ms average barely moves at this rate)
    for (int tick = 0; tick < 3; ++tick) ProcessSilentTick(*e);
    EXPECT_EQ(e->mLearnCount, kMaxCount);
    EXPECT_TRUE(e->mLearning);
    EXPECT_GE(e->LearnProgress(), 0.0);
    EXPECT_LE(e->LearnProgress(), 1.0);
}

TEST(HistoryTest, LookBackWrapsToTheRowNTicksAgo) {
    struct Case {
        int historyIndexBefore, expectedRow;
    };
    // The tick first advances the index, then reads (index - 75) mod 512.
    const Case cases[] = {{10, 448}, {73, 511}, {74, 0}, {75, 1}, {200, 126}, {511, 437}};
    for (const Case& c : cases) {
        auto e = PreparedEngine();
        // Rows differ by 0.01 and the bands within a row by at most 0.0011 in total, so a value
        // identifies both its row and its band.
        for (int r = 0; r < kHistoryRows; ++r)
            for (int i = 0; i < kBandCount; ++i) e->mLevelHistory[r][i] = -50 - 0.01 * r - 0.0001 * i;
        e->mHistoryIndex = c.historyIndexBefore;
        // Above 98, so this single tick is gated. The signal level still has no value, so it takes
        // the looked-back level whole, which permits the exact comparison below.
        e->mAboveCount = 500; // long open
        e->mGateMeanSquare = 0.1;
        e->Tick();
        for (int i = 0; i < kBandCount; ++i)
            EXPECT_EQ(e->mSignalDb[i], -50 - 0.01 * c.expectedRow - 0.0001 * i) << "index " << c.historyIndexBefore << ", band " << i;
    }
}

} // namespace
