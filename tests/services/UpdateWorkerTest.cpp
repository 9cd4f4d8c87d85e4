// The update worker's schedule with its waits shortened and its steady clock in the test's hand,
// and its stop: prompt during the first wait.
#include "UpdateWorker.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace ostravelle::updates {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// An UpdateCheck without files whose may-check hook counts the worker's runs.
struct CountingCheck {
    // Atomic because the worker runs the hook on its own thread while the test reads the count.
    std::atomic<int> mRuns{0};
    std::shared_ptr<UpdateCheck> mCheck;

    CountingCheck() {
        UpdateCheck::Config config;
        config.mProductKey = "alvemorne";
        config.mCurrentVersion = "0.9.22";
        config.mDataFolder = "/nonexistent-ostravelle-test-folder";
        // The hook captures this, so a CountingCheck must outlive any worker that may still run
        // its check. The tests declare it before the worker, which is therefore destroyed first.
        config.mMayCheck = [this] {
            ++mRuns;
            return false; // counted; nothing further happens
        };
        mCheck = std::make_shared<UpdateCheck>(std::move(config));
    }
};

// A steady clock that moves only when the test says, and counts how often it is read.
struct ManualClock {
    // Kept as a raw tick count so that an atomic can hold it, since the test advances the clock
    // while the worker reads it.
    std::atomic<Clock::rep> mTicks{Clock::now().time_since_epoch().count()};
    std::atomic<long> mReads{0};

    Clock::time_point Now() {
        ++mReads;
        return Clock::time_point(Clock::duration(mTicks.load()));
    }
    void Advance(Clock::duration by) { mTicks += by.count(); }
    // Lets the worker look at the clock several more times.
    bool LetWorkerPoll() {
        // Counts reads rather than elapsed time, so a slow machine only makes it take longer. With
        // 50 reads on entry it waits for 70, and call it after Advance so that those reads see the
        // new time.
        const long seen = mReads.load();
        return testing::WaitUntil([&] { return mReads.load() >= seen + 20; });
    }
};

TEST(UpdateWorker, RunsFirstThenOnlyAfterTheRunIntervalOfSteadyTime) {
    CountingCheck counting;
    ManualClock clock;
    UpdateSchedule schedule;
    // No delay and no spread make the first run due at once.
    schedule.mFirstDelay = 0ms;
    schedule.mFirstDelaySpread = 0ms;
    schedule.mPollInterval = 1ms;
    schedule.mSteadyNow = [&clock] { return clock.Now(); };
    UpdateWorker worker(counting.mCheck, schedule);

    ASSERT_TRUE(testing::WaitUntil([&] { return counting.mRuns == 1; })) << "the first run comes after the first wait";
    ASSERT_TRUE(clock.LetWorkerPoll());
    EXPECT_EQ(counting.mRuns, 1) << "no second run while the steady clock stands";
    // 599 s and then 1 s test both sides of the 600 s interval.
    clock.Advance(599s);
    ASSERT_TRUE(clock.LetWorkerPoll());
    EXPECT_EQ(counting.mRuns, 1) << "599 s after the end of the last run";
    clock.Advance(1s);
    ASSERT_TRUE(testing::WaitUntil([&] { return counting.mRuns == 2; })) << "600 s after the end of the last run";
    ASSERT_TRUE(clock.LetWorkerPoll());
    EXPECT_EQ(counting.mRuns, 2);
    // Six intervals pass in one step. The polls that follow would expose any catch-up runs.
    clock.Advance(3600s);
    ASSERT_TRUE(testing::WaitUntil([&] { return counting.mRuns == 3; })) << "a long gap gives one run, not six";
    ASSERT_TRUE(clock.LetWorkerPoll());
    EXPECT_EQ(counting.mRuns, 3);
}

TEST(UpdateWorker, DrawsTheFirstDelayFromFourToTenSeconds) {
    CountingCheck counting;
    // Both start beyond the expected range on the opposite side, so the first draw replaces them.
    std::chrono::milliseconds shortest = 1h, longest = 0ms;
    // Each worker is destroyed at the end of its pass, still in its first wait. Forty draws make
    // it very unlikely that all are equal.
    for (int i = 0; i < 40; ++i) {
        UpdateWorker worker(counting.mCheck);
        shortest = std::min(shortest, worker.FirstDelay());
        longest = std::max(longest, worker.FirstDelay());
    }
    EXPECT_GE(shortest, 4000ms);
    EXPECT_LE(longest, 10000ms);
    EXPECT_LT(shortest, longest) << "the delay is drawn anew for every worker";
    EXPECT_EQ(counting.mRuns, 0) << "forty workers stopped in their first wait ran nothing";
}

TEST(UpdateWorker, StopsPromptlyDuringTheFirstWait) {
    CountingCheck counting;
    UpdateSchedule schedule;
    schedule.mFirstDelay = 1h; // only a stop can end this wait
    const auto started = Clock::now();
    {
        UpdateWorker worker(counting.mCheck, schedule);
    }
    // The bound is generous for a loaded machine, yet far below the hour that a missed stop would
    // take.
    EXPECT_LT(Clock::now() - started, 30s) << "the destructor did not wait out the first delay";
    EXPECT_EQ(counting.mRuns, 0);
}

TEST(UpdateWorker, StopsPromptlyBetweenRuns) {
    CountingCheck counting;
    UpdateSchedule schedule;
    schedule.mFirstDelay = 0ms;
    schedule.mFirstDelaySpread = 0ms;
    schedule.mPollInterval = 1h; // only a stop can end this wait
    const auto started = Clock::now();
    {
        UpdateWorker worker(counting.mCheck, schedule);
        // Waiting for the first run puts the stop in the poll wait and not in the first one.
        ASSERT_TRUE(testing::WaitUntil([&] { return counting.mRuns == 1; }));
    }
    EXPECT_LT(Clock::now() - started, 30s) << "the destructor did not wait out the poll interval";
}

TEST(UpdateWorker, KeepsTheCheckAliveWhileItRuns) {
    CountingCheck counting;
    std::weak_ptr<UpdateCheck> watched = counting.mCheck;
    UpdateSchedule schedule;
    schedule.mFirstDelay = 1h;
    // The move gives up the test's own reference. Otherwise the check would outlive the worker and
    // the last expectation would fail.
    auto worker = std::make_unique<UpdateWorker>(std::move(counting.mCheck), schedule);
    EXPECT_FALSE(watched.expired()) << "the worker shares ownership of the check";
    worker.reset();
    EXPECT_TRUE(watched.expired()) << "and lets go of it when it is destroyed";
}

} // namespace
} // namespace ostravelle::updates
