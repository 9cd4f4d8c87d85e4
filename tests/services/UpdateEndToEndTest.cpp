// The update check end to end: a real local HTTPS server named by OSTRAVELLE_UPDATES_URL, the
// data folder under a temporary XDG_DATA_HOME, and the worker stopped in the middle of a request.
#include "UpdateCheck.h"

#include "FileSystem.h"
#include "Files.h"
#include "LocalTestServer.h"
#include "TestSupport.h"
#include "UpdateWorker.h"

#include <gtest/gtest.h>

namespace ostravelle::updates {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Listener = testing::LocalTestServer::Listener;
using alvemorne::test::ReadBytes;

constexpr std::int64_t kNow = 1'700'000'000;
// Holds quotes, a line feed in the middle and one at the end, so a cache that trimmed or
// reformatted the feed would be caught.
const std::string kFeed = "{\"alvemorne\":{\"version\":\"0.9.23\",\"page\":\"/alvemorne\"},\n"
                          " \"other\":{\"version\":\"2.0.0\",\"page\":\"/other\"}}\n";

// Gives each test its own data folder and its own feed path on the shared server. The two
// environment variables must be set before MakeConfig or an UpdateCheck is used, as folder and
// address depend on them.
class UpdateEndToEnd : public testing::LocalServerTest {
protected:
    void SetUp() override {
        LocalServerTest::SetUp();
        // A failed ASSERT in the base returns from the base's SetUp alone, so this one has to stop
        // by itself.
        if (HasFatalFailure()) return;
        // The server and its log are shared by the suite; a path named after the test keeps
        // FeedRequests from counting the requests of others.
        mFeedName = std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".json";
        mFeedPath = "/files/" + mFeedName;
        Server().ServeFile(mFeedName, kFeed);
        mDataHome.emplace("XDG_DATA_HOME", mHome.Path().string());
        mFeedUrl.emplace("OSTRAVELLE_UPDATES_URL", Server().Url(Listener::Https, mFeedPath));
    }
    // Ends the scopes in the reverse of the order in which they began, while mHome still exists.
    void TearDown() override {
        mFeedUrl.reset();
        mDataHome.reset();
    }

    // As the plug-in makes it, with the test CA passed to the fetch.
    UpdateCheck::Config MakeConfig(std::function<std::int64_t()> now = {}) const {
        UpdateCheck::Config config;
        config.mProductKey = "alvemorne";
        config.mCurrentVersion = "0.9.22";
        // Takes the product's own route to the folder, while CacheFile() spells the path out, so
        // the two check each other.
        config.mDataFolder = util::MakerDataFolder(platform::LocalAppDataFolder());
        // Left empty, the clock is UpdateCheck's own choice; tests that do so expect some stamp
        // above 0 and no exact value.
        config.mNow = std::move(now);
        // Mutable because each call points its copy of the options at that call's cancel flag; the
        // pointer is good just for that request.
        config.mHttpGet = [options = Server().TrustingOptions()](const std::string& url,
                                                                 const std::atomic<bool>& cancel) mutable {
            options.mCancel = &cancel;
            return platform::HttpGet(url, options);
        };
        return config;
    }

    fs::path CacheFile() const { return mHome / "Ostravelle" / "Shared" / "updates.json"; }
    long FeedRequests() const { return Server().CountRequests(mFeedPath); }

    alvemorne::test::TempFolder mHome;
    std::optional<alvemorne::test::ScopedEnv> mDataHome, mFeedUrl;
    std::string mFeedName, mFeedPath;
};

// Follows one feed all the way from the server through the cache file to the update on offer.
TEST_F(UpdateEndToEnd, CachesTheFeedByteForByteAndShowsTheUpdate) {
    UpdateCheck check(MakeConfig([] { return kNow; }));
    EXPECT_EQ(check.FeedUrl(), Server().Url(Listener::Https, mFeedPath));
    check.CheckNow();
    check.Refresh();
    EXPECT_EQ(FeedRequests(), 1);
    // Written out by hand: each quote of the feed becomes a backslash and a quote, each line feed
    // a backslash and an n, and the file ends with one real line feed.
    EXPECT_EQ(ReadBytes(CacheFile()),
              "{\"version\":1,\"checked_at\":1700000000,\"feed\":\"{\\\"alvemorne\\\":{\\\"version\\\":\\\"0.9.23\\\","
              "\\\"page\\\":\\\"/alvemorne\\\"},\\n \\\"other\\\":{\\\"version\\\":\\\"2.0.0\\\",\\\"page\\\":"
              "\\\"/other\\\"}}\\n\"}\n");
    const std::optional<AvailableUpdate> update = check.Available();
    ASSERT_TRUE(update);
    EXPECT_EQ(update->mVersion, "0.9.23");
    EXPECT_EQ(update->mUrl, "https://updates.ostravelle.example/alvemorne") << "pages always lie on the update site";
    EXPECT_EQ(check.ChangeCount(), 1);
}

// The stamp in the shared file is the sole link between the two instances, and it is enough to
// hold both to one request per ten minutes.
TEST_F(UpdateEndToEnd, TwoInstancesSharingAFolderFetchOncePerTenMinutes) {
    std::atomic<std::int64_t> now{NowSeconds()};
    // Both instances read the same variable, so moving it on moves them together.
    const auto clock = [&now] { return now.load(); };
    UpdateCheck first(MakeConfig(clock));
    UpdateCheck second(MakeConfig(clock));
    first.CheckNow();
    second.CheckNow();
    EXPECT_EQ(FeedRequests(), 1) << "the second instance sees the first one's stamp";
    second.Refresh();
    EXPECT_TRUE(second.Available()) << "and reads the feed the first one cached";

    now += 599;
    first.CheckNow();
    second.CheckNow();
    EXPECT_EQ(FeedRequests(), 1) << "599 s later";
    // Makes 600 s in all. The order is turned round this time: whichever instance comes first
    // fetches and the other finds a fresh stamp.
    now += 1;
    second.CheckNow();
    first.CheckNow();
    EXPECT_EQ(FeedRequests(), 2) << "600 s later, one of the two fetches";
}

// Only the first instance is told; the second has to learn of each switch from the marker file.
TEST_F(UpdateEndToEnd, TheMarkerSwitchesEveryInstanceOff) {
    UpdateCheck first(MakeConfig());
    UpdateCheck second(MakeConfig());
    first.SetEnabled(false);
    EXPECT_EQ(ReadBytes(CacheFile().parent_path() / "updates-off"),
              "The Ostravelle plug-ins do not check for updates while this file is here.\n");
    second.CheckNow();
    EXPECT_EQ(FeedRequests(), 0) << "no request while the marker exists";
    second.Refresh();
    EXPECT_FALSE(second.IsEnabled());

    first.SetEnabled(true);
    // While switched off the second instance left no stamp behind, so it may fetch right away.
    second.CheckNow();
    second.Refresh();
    EXPECT_EQ(FeedRequests(), 1);
    EXPECT_TRUE(second.IsEnabled());
    EXPECT_EQ(second.Available()->mVersion, "0.9.23");
}

// Every step lies 600 s after the last, so each one fetches and meets the feed as served at that
// moment.
TEST_F(UpdateEndToEnd, FollowsTheFeedAsItChanges) {
    std::atomic<std::int64_t> now{kNow};
    UpdateCheck check(MakeConfig([&now] { return now.load(); }));
    const auto checkAt = [&](std::int64_t time) {
        now = time;
        check.CheckNow();
        check.Refresh();
    };
    checkAt(kNow);
    EXPECT_EQ(check.Available()->mVersion, "0.9.23");
    EXPECT_EQ(check.ChangeCount(), 1);

    Server().ServeFile(mFeedName, R"({"alvemorne":{"version":"0.10.0","page":"/alvemorne-0-10"}})");
    checkAt(kNow + 600);
    EXPECT_EQ(check.Available(), (AvailableUpdate{"0.10.0", "https://updates.ostravelle.example/alvemorne-0-10"}));
    EXPECT_EQ(check.ChangeCount(), 2);

    // Arrives as a 200, so it is the content that gets it refused.
    Server().ServeFile(mFeedName, "not json");
    checkAt(kNow + 1200);
    EXPECT_EQ(check.Available()->mVersion, "0.10.0") << "a broken feed keeps the last good one";
    EXPECT_EQ(check.ReadCache().mCheckedAt, kNow + 1200) << "with the new stamp";
    EXPECT_EQ(check.ChangeCount(), 2);

    // A well-formed feed does replace the cached one, even though it takes the offer away; that
    // loss is the third change.
    Server().ServeFile(mFeedName, R"({"alvemorne":{"version":"0.9.22","page":"/alvemorne"}})");
    checkAt(kNow + 1800);
    EXPECT_FALSE(check.Available()) << "the running version is not newer";
    EXPECT_EQ(check.ChangeCount(), 3);
    // Four steps, four requests, with the broken feed's among them.
    EXPECT_EQ(FeedRequests(), 4);
}

// The first check stores a good feed; the second, due 600 s later, gets a 500 and may renew just
// the stamp.
TEST_F(UpdateEndToEnd, AServerErrorKeepsTheCachedFeed) {
    UpdateCheck first(MakeConfig([] { return kNow; }));
    first.CheckNow();
    ASSERT_EQ(FeedRequests(), 1);
    // Covers the fixture's address until the end of this test.
    alvemorne::test::ScopedEnv failing("OSTRAVELLE_UPDATES_URL", Server().Url(Listener::Https, "/status/500"));
    UpdateCheck later(MakeConfig([] { return kNow + 600; }));
    later.CheckNow();
    later.Refresh();
    EXPECT_EQ(later.ReadCache().mCheckedAt, kNow + 600);
    EXPECT_EQ(later.ReadCache().mFeed, kFeed);
    EXPECT_EQ(later.Available()->mVersion, "0.9.23");
}

// Plain HTTP needs no certificate, so the built-in fetch can reach the test server without its CA.
TEST_F(UpdateEndToEnd, TheDefaultFetchWorksOverPlainHttp) {
    alvemorne::test::ScopedEnv plain("OSTRAVELLE_UPDATES_URL", Server().Url(Listener::Http, mFeedPath));
    UpdateCheck::Config config = MakeConfig();
    config.mHttpGet = nullptr; // the product's own fetch, trusting only the system store
    UpdateCheck check(std::move(config));
    check.CheckNow();
    check.Refresh();
    EXPECT_EQ(FeedRequests(), 1);
    EXPECT_EQ(check.Available()->mVersion, "0.9.23");
}

// The same fetch over HTTPS. The served feed would offer 0.9.23, so an empty offer shows that the
// connection was refused.
TEST_F(UpdateEndToEnd, TheDefaultFetchRefusesTheTestCertificate) {
    UpdateCheck::Config config = MakeConfig();
    config.mHttpGet = nullptr;
    UpdateCheck check(std::move(config));
    check.CheckNow();
    check.Refresh();
    EXPECT_FALSE(check.Available()) << "a CA the system does not trust gets nothing in";
    EXPECT_GT(check.ReadCache().mCheckedAt, 0) << "the attempt still counts";
}

// The file holds a valid feed, so reading it would both fill the cache and offer an update.
// Neither may happen.
TEST_F(UpdateEndToEnd, AFileUrlReadsNothing) {
    alvemorne::test::TempFolder elsewhere;
    alvemorne::test::WriteBytes(elsewhere / "feed.json", kFeed);
    alvemorne::test::ScopedEnv fileUrl("OSTRAVELLE_UPDATES_URL", "file://" + (elsewhere / "feed.json").string());
    UpdateCheck::Config config = MakeConfig();
    config.mHttpGet = nullptr;
    UpdateCheck check(std::move(config));
    check.CheckNow();
    check.Refresh();
    EXPECT_TRUE(check.ReadCache().mFeed.empty());
    EXPECT_FALSE(check.Available());
}

// The stop is timed against limits far longer than the time allowed: 60 and 120 s for the request,
// under 30 s for the stop. A quick end can therefore come from the cancel flag alone.
TEST_F(UpdateEndToEnd, StoppingTheWorkerAbandonsASlowRequest) {
    alvemorne::test::ScopedEnv stalling("OSTRAVELLE_UPDATES_URL", Server().Url(Listener::Https, "/stall"));
    UpdateCheck::Config config = MakeConfig();
    config.mHttpGet = [options = Server().TrustingOptions(60)](const std::string& url,
                                                             const std::atomic<bool>& cancel) mutable {
        options.mDeadlineSeconds = 120; // only the stop can end this request soon
        options.mCancel = &cancel;
        return platform::HttpGet(url, options);
    };
    // Shared with the worker, so the check is still there to be read once the worker is gone.
    auto check = std::make_shared<UpdateCheck>(std::move(config));
    UpdateSchedule schedule;
    // Without a delay or a spread the worker makes its request at once.
    schedule.mFirstDelay = 0ms;
    schedule.mFirstDelaySpread = 0ms;
    // Other tests may have used this path on the same server, so the wait looks for growth, not
    // for a first request.
    const long before = Server().CountRequests("/stall");
    auto worker = std::make_unique<UpdateWorker>(check, schedule);
    // Stopping before the request is under way would prove nothing about abandoning it.
    ASSERT_TRUE(testing::WaitUntil([&] { return Server().CountRequests("/stall") > before; }))
        << "the worker's request reached the server";
    const auto stopping = std::chrono::steady_clock::now();
    // Destroying the worker is the stop being timed.
    worker.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - stopping, 30s) << "the stop did not wait for the stalled transfer";
    // The stamp goes in before the request, so an abandoned one counts as an attempt too.
    EXPECT_GT(check->ReadCache().mCheckedAt, 0) << "the attempt was stamped";
}

} // namespace
} // namespace ostravelle::updates
