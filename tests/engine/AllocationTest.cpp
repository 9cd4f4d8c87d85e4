// The real-time contract: Process, the settings hand-over and the target operations never
// allocate, with every feature of the signal path active at some point of the run.
#include "AllocationCounter.h"
#include "EngineTestKit.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace alvemorne;
using alvemorne::test::AllocationCounter;

// Counts heap allocations while a prepared engine is driven through its life, and expects none.
// The first test shows that the counter really sees allocations, so that a later zero means
// something. Step gives each round its own settings, and RunEverything feeds these to the engine
// between blocks of audio while learning starts, stops and targets change. Whatever a run needs
// from the heap must exist before its counter is constructed, since everything after that point
// counts.
TEST(AllocationCounterTest, SeesAllocationsOnlyWhileCounting) {
    AllocationCounter outer;
    auto p = std::make_unique<int>(3);
    std::vector<double> v(100);
    EXPECT_GE(outer.Count(), 2) << "the counter sees new and a vector's allocation";
    const int64_t seen = outer.Count();
    {
        AllocationCounter inner;
        double sum = 0;
        for (double x : v) sum += x;
        EXPECT_EQ(inner.Count(), 0) << "no allocation, nothing counted";
        EXPECT_EQ(sum, 0.0);
    }
    // The inner counter's whole life and its passing checks must add nothing to the outer count,
    // so counters can be nested.
    EXPECT_EQ(outer.Count(), seen);
}

// Each step changes the settings so another part of the engine starts to work.
EngineSettings Step(int step) {
    // The switches repeat with periods of 2, 3 and 4 steps, so their combinations recur only after
    // 12. Step 0 gives HP 160 Hz at slope 36 and LP slope 6, while step 1 gives 80 Hz at 24 and
    // 48.
    EngineSettings s;
    s.amount = 1;
    s.speed = 1;
    s.hpOn = s.lpOn = true;
    s.hpFreqHz = step % 2 ? 80 : 160;           // HP glide
    s.lpFreqHz = step % 2 ? 12000 : 9000;        // LP glide
    s.hpSlope = step % 3 ? 24 : 36;              // crossfades
    s.lpSlope = step % 4 ? 48 : 6;
    s.preEqBands[0].gainDb = step % 2 ? 4 : -3;  // pre-EQ glide
    s.preEqBands[0].shelf = step % 3 != 0;       // shelf switch redesign
    // Frequency and Q grow with each step instead of alternating, so this band gets a new design
    // every round: at step 59 it reaches 18700 Hz with Q 59.5.
    s.preEqBands[2].freqHz = 1000 + 300 * step;
    s.preEqBands[2].q = 0.5 + step;
    s.outputDb = step % 2 ? -4 : 3;              // output glide
    s.tiltDbPerOct = 0.25 * step;
    s.macroBands[1].on = step % 2 == 0;
    s.rangeLowHz = 40 + step;
    return s;
}

template <typename T>
void RunEverything(MatchEngine& e, int64_t& allocations) {
    const auto noise = alvemorne::test::WhiteNoise(48000, 0.3, 5);
    std::vector<T> buffers[3] = {std::vector<T>(noise.begin(), noise.end()), std::vector<T>(noise.rbegin(), noise.rend()),
                                 std::vector<T>(noise.size(), T(0.1))};
    std::vector<T> outputs[3] = {buffers[0], buffers[1], buffers[2]};
    BalanceCurve target;
    for (int i = 0; i < kBandCount; ++i) target[i] = 0.5 * (i % 3) - 0.5;
    // Only the first two entries are given; the language sets the rest to zero.
    const double first[kBandCount] = {1, 2}, second[kBandCount] = {3, 4};

    // Starts only after the buffers, outputs and target exist, because building those vectors
    // later would be counted against the engine.
    AllocationCounter counter;
    e.StartLearning();
    for (int round = 0; round < 60; ++round) {
        e.ApplySettings(Step(round));
        if (round == 20) e.ApplyTarget(target);
        if (round == 25) e.StartLearning();
        if (round == 30) e.CancelLearning();
        if (round == 35) e.RestoreTarget(first, second);
        if (round == 40) e.ClearTarget();
        // The target was cleared in round 40, so after this start the engine ends the run either
        // still learning or with a newly learned target, which the caller checks.
        if (round == 45) e.StartLearning();
        // The volatile variable keeps the result in use, so the call is part of the measured run.
        volatile double progress = e.LearnProgress();
        (void)progress;
        const bool quiet = round % 10 == 9; // closes the gate now and then
        // 48000 samples hold 46 whole blocks of 1024; the last 896 samples are not played.
        for (size_t start = 0; start + 1024 <= noise.size(); start += 1024) {
            T* in[3] = {buffers[0].data() + start, buffers[1].data() + start, buffers[2].data() + start};
            T* out[3] = {outputs[0].data() + start, outputs[1].data() + start, outputs[2].data() + start};
            if (quiet) {
                // Lives on the stack, so it costs no allocation. It also goes in with two channels
                // instead of three, which changes the channel count in mid-run.
                T silence[1024] = {};
                T* s[3] = {silence, silence, silence};
                e.Process(s, s, 2, 1024);
            } else if (round % 2) {
                // The outputs still hold results of earlier rounds, so fresh input is copied in
                // before the engine overwrites it.
                for (int c = 0; c < 3; ++c) std::copy(in[c], in[c] + 1024, out[c]);
                e.Process(out, out, 3, 1024); // in place
            } else {
                e.Process(in, out, 3, 1024);
            }
        }
    }
    allocations = counter.Count();
}

TEST(AllocationTest, ProcessAndTargetOperationsNeverAllocate) {
    auto e = alvemorne::test::PreparedEngine(Step(0));
    // Starts at a value no count can have, so a run that never reported its result would fail the
    // check.
    int64_t allocations = -1;
    RunEverything<double>(*e, allocations);
    EXPECT_EQ(allocations, 0) << "double variant";
    EXPECT_TRUE(e->mHasTarget || e->mLearning);

    auto f = alvemorne::test::PreparedEngine(Step(0));
    RunEverything<float>(*f, allocations);
    EXPECT_EQ(allocations, 0) << "float variant";
}

TEST(AllocationTest, LearningCompletesWithoutAllocating) {
    auto e = alvemorne::test::PreparedEngine(Step(1));
    const auto noise = alvemorne::test::WhiteNoise(4096, 0.3, 9);
    std::vector<double> block(noise);
    AllocationCounter counter;
    e->StartLearning();
    // Stops as soon as learning ends. The limit of 200 blocks of 4096 samples is about 17 s at 48
    // kHz, so learning that never completes fails the check below instead of looping forever.
    for (int b = 0; b < 200 && e->mLearning; ++b) {
        // Process works in place, so the block has to be refilled or the next pass would learn
        // from already processed audio.
        std::copy(noise.begin(), noise.end(), block.begin());
        double* p[1] = {block.data()};
        e->Process(p, p, 1, static_cast<int>(block.size()));
    }
    EXPECT_EQ(counter.Count(), 0);
    EXPECT_FALSE(e->mLearning) << "learning completed within the run";
    EXPECT_TRUE(e->mHasTarget);
}

} // namespace
