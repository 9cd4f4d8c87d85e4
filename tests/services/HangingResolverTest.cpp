// Name resolution that hangs: a request must still end at its time-out, at the cancel flag and
// when the update worker is stopped, not when the lookup returns.
#include "HangingResolver.h"
#include "HttpClient.h"
#include "TestSupport.h"
#include "UpdateCheck.h"
#include "UpdateWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace ostravelle {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A lookup that hangs for a minute; every case must be over in a fraction of that.
constexpr auto kPrompt = 10s;

class HangingResolver : public ::testing::Test {
protected:
    void SetUp() override { alvemorne::test::HoldHangingLookups(); }
    // The resolver threads a request left behind finish before the next case (and the process).
    void TearDown() override { alvemorne::test::ReleaseHangingLookups(); }
    static std::string Url() { return std::string("https://") + alvemorne::test::kHangingHost + "/updates.json"; }
};

TEST_F(HangingResolver, TheTimeOutEndsTheRequest) {
    const auto start = Clock::now();
    const platform::HttpResult result = platform::HttpGet(Url(), 1);
    EXPECT_EQ(result.mStatus, 0);
    EXPECT_GT(alvemorne::test::HangingLookupsEntered(), 0) << "the lookup went through the hanging resolver";
    EXPECT_LT(Clock::now() - start, kPrompt) << "the one-second time-out waited for the lookup";
}

TEST_F(HangingResolver, TheCancelFlagEndsTheRequest) {
    std::atomic<bool> cancel{false};
    platform::HttpRequestOptions options;
    options.mTimeoutSeconds = 60;
    options.mDeadlineSeconds = 120;
    options.mCancel = &cancel;
    const int before = alvemorne::test::HangingLookupsEntered();
    Clock::time_point cancelled;
    std::thread canceller([&] {
        alvemorne::test::WaitForHangingLookup(before);
        cancelled = Clock::now();
        cancel = true;
    });
    const platform::HttpResult result = platform::HttpGet(Url(), options);
    canceller.join();
    EXPECT_EQ(result.mStatus, 0);
    EXPECT_LT(Clock::now() - cancelled, kPrompt) << "the cancel waited for the lookup";
}

TEST_F(HangingResolver, StoppingTheUpdateWorkerDoesNotWaitForTheLookup) {
    // As the plug-in removes an instance whose first update check is resolving the feed's host.
    alvemorne::test::TempFolder home;
    alvemorne::test::ScopedEnv feed("OSTRAVELLE_UPDATES_URL", Url());
    updates::UpdateCheck::Config config;
    config.mProductKey = "alvemorne";
    config.mCurrentVersion = "0.9.22";
    config.mDataFolder = home / "Ostravelle" / "Shared";
    auto check = std::make_shared<updates::UpdateCheck>(std::move(config)); // the default fetch
    updates::UpdateSchedule schedule;
    schedule.mFirstDelay = 0ms;
    schedule.mFirstDelaySpread = 0ms;
    const int before = alvemorne::test::HangingLookupsEntered();
    auto worker = std::make_unique<updates::UpdateWorker>(check, schedule);
    ASSERT_TRUE(alvemorne::test::WaitForHangingLookup(before)) << "the worker's request is resolving the host";
    const auto stopping = Clock::now();
    worker.reset();
    EXPECT_LT(Clock::now() - stopping, kPrompt) << "removing the instance waited for the lookup";
}

} // namespace
} // namespace ostravelle
