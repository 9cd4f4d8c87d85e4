// The update check with an injected clock and fetch: the ten-minute stamp, what is cached, how
// the cache reads back, the feed's version and page rules, the marker and change counting.
#include "UpdateCheck.h"

#include "FileSystem.h"
#include "Files.h"
#include "Json.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <limits>

namespace ostravelle::updates {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using platform::HttpResult;
using alvemorne::test::FolderNames;
using alvemorne::test::ReadBytes;
using alvemorne::test::TempFolder;
using alvemorne::test::WriteBytes;

constexpr std::int64_t kNow = 1'700'000'000;
// kMin is -2^63, a power of two and so exact as a double; kMax is 2^63 - 1 and is not. Just below
// 2^63 doubles lie 1024 apart, which puts the latest exact stamp at 2^63 - 1024.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
// The latest stamp that survives its trip through a JSON number (a double) exactly.
constexpr std::int64_t kLatestStamp = 9223372036854774784;

// One patch above the 0.9.22 that MakeConfig gives as the running version, so this feed counts as
// an update.
const std::string kFeed = R"({"alvemorne":{"version":"0.9.23","page":"/alvemorne"}})";

// Spells out the cache file's bytes without calling CacheFileText, so comparing a file with it
// also pins the member order, the spacing and the final line feed.
std::string CacheText(std::int64_t checkedAt, const std::string& feed) {
    return "{\"version\":1,\"checked_at\":" + std::to_string(checkedAt) + ",\"feed\":" + util::JsonQuote(feed) + "}\n";
}

// A data folder, a clock the test sets and a fetch that answers what the test says.
class UpdateCheckTest : public ::testing::Test {
protected:
    // A value left in the environment of whoever runs the tests would otherwise replace the
    // default feed address.
    void SetUp() override { ::unsetenv("OSTRAVELLE_UPDATES_URL"); }

    // The fixture does not create this folder. A test that puts a file there itself has to make it
    // first, and CheckNow has to cope with its absence.
    fs::path Folder() const { return mFolder / "Ostravelle" / "Shared"; }
    fs::path CacheFile() const { return Folder() / "updates.json"; }
    fs::path MarkerFile() const { return Folder() / "updates-off"; }

    UpdateCheck::Config MakeConfig() {
        UpdateCheck::Config config;
        config.mProductKey = "alvemorne";
        config.mCurrentVersion = "0.9.22";
        config.mDataFolder = Folder();
        // Both hooks read the fixture's members at call time, so a test can change mNow or mAnswer
        // after the check is made. They hold this, so a check must not outlive the fixture.
        config.mNow = [this] { return mNow; };
        config.mHttpGet = [this](const std::string& url, const std::atomic<bool>&) {
            // Recorded before the answer is given, so the list counts attempts, failed ones
            // included.
            mFetchedUrls.push_back(url);
            return mAnswer;
        };
        return config;
    }
    std::unique_ptr<UpdateCheck> MakeCheck() { return std::make_unique<UpdateCheck>(MakeConfig()); }

    // Puts a file in place directly, bypassing UpdateCheck, as another instance sharing the folder
    // would.
    void WriteCache(std::int64_t checkedAt, const std::string& feed) {
        fs::create_directories(Folder());
        WriteBytes(CacheFile(), CacheText(checkedAt, feed));
    }

    TempFolder mFolder;
    std::int64_t mNow = kNow;
    HttpResult mAnswer{200, kFeed, 0};
    std::vector<std::string> mFetchedUrls;
};

struct StampCase {
    const char* why;
    std::optional<std::int64_t> cachedStamp; // none: no cache file
    std::int64_t now;
    bool fetches;
};

// The limit is inclusive: an age of 599 s is too young and 600 s is due. A stamp ahead of the
// clock is due as well, or a clock once set wrong could block checks for a long time. The extreme
// rows guard the arithmetic: kMax - kMin is 2^64 - 1, which does not fit a signed 64-bit integer,
// so a plain subtraction would overflow.
TEST_F(UpdateCheckTest, FetchesOnlyWhenTheLastAttemptIsTenMinutesOld) {
    const StampCase cases[] = {
        {"no cache yet", std::nullopt, kNow, true},
        {"stamp 100 s old", kNow - 100, kNow, false},
        {"stamp 599 s old", kNow - 599, kNow, false},
        {"stamp just now", kNow, kNow, false},
        {"stamp exactly 600 s old", kNow - 600, kNow, true},
        {"stamp 50 s in the future", kNow + 50, kNow, true},
        {"oldest stamp, latest clock", kMin, kMax, true},
        {"latest stamp, oldest clock", kLatestStamp, kMin, true},
        {"stamp and clock at the oldest value", kMin, kMin + 10, false},
        {"stamp and clock at the latest value", kLatestStamp, kLatestStamp + 10, false},
    };
    for (const StampCase& c : cases) {
        mFetchedUrls.clear();
        // Clears the previous case's cache, so the row without a stamp really starts with no
        // folder at all.
        fs::remove_all(Folder());
        // The cached feed is empty, which makes a newly fetched one show up in the comparison
        // below.
        if (c.cachedStamp) WriteCache(*c.cachedStamp, "");
        const std::string before = c.cachedStamp ? ReadBytes(CacheFile()) : "";
        mNow = c.now;
        MakeCheck()->CheckNow();
        EXPECT_EQ(mFetchedUrls.size(), c.fetches ? 1u : 0u) << c.why;
        if (c.fetches) {
            // Compares with c.now rather than kNow, as the new stamp must come from the injected
            // clock, even at its extremes.
            EXPECT_EQ(ReadBytes(CacheFile()), CacheText(c.now, kFeed)) << c.why << ": new stamp and feed";
        } else if (c.cachedStamp) {
            EXPECT_EQ(ReadBytes(CacheFile()), before) << c.why << ": the cache is not touched";
        }
    }
}

TEST_F(UpdateCheckTest, FetchesTheDefaultFeedOrTheOneInTheEnvironment) {
    MakeCheck()->CheckNow();
    // Must be an ASSERT, since the next line indexes the list.
    ASSERT_EQ(mFetchedUrls.size(), 1u);
    EXPECT_EQ(mFetchedUrls[0], "https://updates.ostravelle.example/updates.json");

    alvemorne::test::ScopedEnv url("OSTRAVELLE_UPDATES_URL", "https://127.0.0.1:9/feed.json");
    // The first check stamped the shared cache at kNow; without these 600 s the second one would
    // find it fresh and fetch nothing.
    mNow += 600;
    const auto check = MakeCheck();
    EXPECT_EQ(check->FeedUrl(), "https://127.0.0.1:9/feed.json");
    check->CheckNow();
    ASSERT_EQ(mFetchedUrls.size(), 2u);
    EXPECT_EQ(mFetchedUrls[1], "https://127.0.0.1:9/feed.json");

    alvemorne::test::ScopedEnv empty("OSTRAVELLE_UPDATES_URL", "");
    EXPECT_EQ(MakeCheck()->FeedUrl(), "https://updates.ostravelle.example/updates.json") << "an empty value is ignored";
}

struct AnswerCase {
    const char* why;
    HttpResult answer;
    bool stored;
};

// Two things are checked in each row: the stamp moves to kNow whatever the answer was, so a
// failing server is not asked again at once, and the feed is replaced only by a good answer. A
// stored body is kept with its whitespace, not rewritten.
TEST_F(UpdateCheckTest, CachesOnlyWholeJsonObjectsFromA200) {
    const std::string oldFeed = R"({"old":true})";
    // The text around the padding takes 8 bytes in front and 2 behind, so the object is exactly as
    // long as the limit. The last row adds a space, which is still valid JSON, so size alone is
    // what rejects it.
    const std::string bigObject = "{\"pad\":\"" + std::string(util::kMaxDocumentBytes - 10, 'p') + "\"}";
    ASSERT_EQ(bigObject.size(), util::kMaxDocumentBytes);
    const AnswerCase cases[] = {
        {"200 with an object", {200, kFeed, 0}, true},
        {"200 with an object and whitespace", {200, " {\"a\":1}\n", 0}, true},
        {"200 with an array", {200, "[1,2]", 0}, false},
        {"200 with a string", {200, "\"text\"", 0}, false},
        {"200 with broken JSON", {200, "{\"a\":", 0}, false},
        {"200 with an empty body", {200, "", 0}, false},
        {"500 with an object", {500, kFeed, 0}, false},
        {"304", {304, "", 0}, false},
        {"failed request", {0, "", 0}, false},
        {"200 with 65,537 bytes", {200, bigObject + " ", 0}, false},
    };
    for (const AnswerCase& c : cases) {
        // 1000 s is past the ten minutes, so a fetch happens in every row, and oldFeed is there to
        // be kept or replaced.
        WriteCache(kNow - 1000, oldFeed);
        mAnswer = c.answer;
        MakeCheck()->CheckNow();
        const std::string expectedFeed = c.stored ? c.answer.mBody : oldFeed;
        EXPECT_EQ(ReadBytes(CacheFile()), CacheText(kNow, expectedFeed)) << c.why;
    }
}

// Covers the gap between two limits: the body is measured as received, the cache file after the
// feed has been quoted into it. An oversized file would read back as no stamp, and then every
// check would fetch again.
TEST_F(UpdateCheckTest, NeverCachesAFeedThatCouldNotBeReadBack) {
    // Fits the body limit, but its escaping would push the cache file over the read limit.
    const std::string quoteHeavy = "{\"q\":\"" + std::string(util::kMaxDocumentBytes - 8, '\\') + "\"}";
    // Six bytes in front and two behind make up for the 8 taken off, so the body sits right at the
    // limit.
    ASSERT_LE(quoteHeavy.size(), util::kMaxDocumentBytes);
    // The backslashes pair up as escapes, so the body is valid JSON and cannot be turned down for
    // its syntax.
    ASSERT_TRUE(util::ParseJson(quoteHeavy));
    // Quoting doubles every backslash, which makes the file nearly twice the size of the body.
    ASSERT_GT(CacheFileText({kNow, quoteHeavy}).size(), util::kMaxDocumentBytes);

    WriteCache(kNow - 1000, kFeed);
    mAnswer = {200, quoteHeavy, 0};
    const auto check = MakeCheck();
    check->CheckNow();
    EXPECT_EQ(ReadBytes(CacheFile()), CacheText(kNow, kFeed)) << "the stamp is new and the last good feed stays";
    EXPECT_EQ(check->ReadCache().mCheckedAt, kNow) << "the cache still reads back";
    // 100 s after the stamp just written. Had the file become unreadable, the stamp would read as
    // 0 and a second fetch would follow.
    mNow += 100;
    check->CheckNow();
    EXPECT_EQ(mFetchedUrls.size(), 1u) << "so the ten-minute rule still holds";
    EXPECT_FALSE(check->WriteCache({kNow, quoteHeavy})) << "WriteCache refuses it outright";
}

// The stamp has to be stored before the request goes out. If the order were turned round, a folder
// that cannot be written would lead to a request at every check, as no attempt would ever be
// remembered.
TEST_F(UpdateCheckTest, MakesNoRequestWhereTheStampCannotBeStored) {
    // As root a read-only folder does not stop a write, so the cache's place is taken instead.
    fs::create_directories(CacheFile() / "occupied");
    MakeCheck()->CheckNow();
    EXPECT_TRUE(mFetchedUrls.empty()) << "updates.json is a folder";
    // The listing must match in full, so a leftover from a half-done write would fail here.
    EXPECT_EQ(FolderNames(Folder()), std::vector<std::string>{"updates.json"}) << "no temporary file is left";

    // Clears the first obstacle and makes the parent only, which leaves the name Shared free for a
    // plain file.
    fs::remove_all(mFolder / "Ostravelle");
    fs::create_directories(mFolder / "Ostravelle");
    WriteBytes(Folder(), "a file where the folder belongs");
    MakeCheck()->CheckNow();
    EXPECT_TRUE(mFetchedUrls.empty()) << "the data folder is a file";
}

// Four separate reasons to stay silent, one after the other. Each is undone before the next, as a
// marker left behind would let the later parts pass for the wrong reason.
TEST_F(UpdateCheckTest, StaysOffTheNetworkWhenTold) {
    fs::create_directories(Folder());
    // The marker is empty: its presence counts, not its text.
    WriteBytes(MarkerFile(), "");
    MakeCheck()->CheckNow();
    EXPECT_TRUE(mFetchedUrls.empty()) << "the marker file";
    EXPECT_FALSE(fs::exists(CacheFile()));

    fs::remove(MarkerFile());
    fs::create_directory(MarkerFile());
    MakeCheck()->CheckNow();
    EXPECT_TRUE(mFetchedUrls.empty()) << "a folder named like the marker";
    fs::remove(MarkerFile());

    UpdateCheck::Config config = MakeConfig();
    config.mMayCheck = [] { return false; };
    UpdateCheck(std::move(config)).CheckNow();
    EXPECT_TRUE(mFetchedUrls.empty()) << "the may-check hook says no";
    EXPECT_FALSE(fs::exists(CacheFile())) << "nothing is written either";

    // Set before the call, so the check meets the flag at its first look. This part claims nothing
    // about the cache file.
    const std::atomic<bool> cancelled{true};
    MakeCheck()->CheckNow(cancelled);
    EXPECT_TRUE(mFetchedUrls.empty()) << "a cancelled check stops before the request";
}

// An empty or relative path counts as no data folder. Otherwise files would land wherever the host
// program happens to be running.
TEST_F(UpdateCheckTest, WithoutADataFolderTouchesNoFileAndNoNetwork) {
    TempFolder workingDirectory;
    const fs::path previous = fs::current_path();
    // Moves into an empty folder, so that anything written through a relative path can be found by
    // the listing at the end.
    fs::current_path(workingDirectory.Path());
    for (const fs::path& folder : {fs::path(), fs::path("relative")}) {
        UpdateCheck::Config config = MakeConfig();
        config.mDataFolder = folder;
        UpdateCheck check(std::move(config));
        check.CheckNow();
        // Would write the marker, as CheckNow would write the cache; both ways of touching the
        // disk are tried.
        check.SetEnabled(false);
        check.Refresh();
        EXPECT_TRUE(mFetchedUrls.empty()) << folder;
        EXPECT_FALSE(check.Available()) << folder;
    }
    // Goes back before workingDirectory is destroyed, so the process is not left in a deleted
    // folder.
    fs::current_path(previous);
    EXPECT_TRUE(FolderNames(workingDirectory.Path()).empty()) << "nothing landed in the working directory";
}

// A checkedAt of 0 stands for no usable stamp and an empty feed for no usable feed.
struct CacheReadCase {
    const char* why;
    std::string text;
    std::int64_t checkedAt;
    std::string feed;
};

TEST_F(UpdateCheckTest, ReadsTheCacheDefensively) {
    const CacheReadCase cases[] = {
        {"the written form", CacheText(kNow, kFeed), kNow, kFeed},
        {"members in any order, version ignored", R"({"feed":"{}","version":99,"checked_at":5})", 5, "{}"},
        {"first checked_at is a fraction", R"({"checked_at":1.5,"checked_at":100,"feed":"{}"})", 0, "{}"},
        {"first feed is not a string", R"({"checked_at":7,"feed":{},"feed":"{}"})", 7, ""},
        {"checked_at as a string", R"({"checked_at":"100"})", 0, ""},
        {"checked_at in exponent form", R"({"checked_at":1.7e9})", 1'700'000'000, ""},
        {"checked_at negative", R"({"checked_at":-42})", -42, ""},
        {"checked_at huge", R"({"checked_at":1e300})", 0, ""},
        {"checked_at infinite", R"({"checked_at":1e400})", 0, ""},
        {"checked_at minus infinite", R"({"checked_at":-1e400})", 0, ""},
        {"checked_at is 2^63", R"({"checked_at":9223372036854775808})", 0, ""},
        {"checked_at is -2^63", R"({"checked_at":-9223372036854775808})", kMin, ""},
        {"checked_at just inside", R"({"checked_at":9223372036854774784})", kLatestStamp, ""},
        {"feed that is not JSON", R"({"checked_at":1,"feed":"{oops"})", 1, ""},
        {"feed holding any JSON value", R"({"checked_at":1,"feed":"[1]"})", 1, "[1]"},
        {"root is an array", R"([{"checked_at":1}])", 0, ""},
        {"broken file", R"({"checked_at":1)", 0, ""},
        {"empty file", "", 0, ""},
        {"file over the limit", R"({"checked_at":1,"pad":")" + std::string(util::kMaxDocumentBytes, ' ') + "\"}", 0, ""},
    };
    fs::create_directories(Folder());
    // One instance serves all rows, so ReadCache has to go to the file on each call and keep
    // nothing from the last.
    const auto check = MakeCheck();
    for (const CacheReadCase& c : cases) {
        WriteBytes(CacheFile(), c.text);
        const UpdateCache cache = check->ReadCache();
        EXPECT_EQ(cache.mCheckedAt, c.checkedAt) << c.why;
        EXPECT_EQ(cache.mFeed, c.feed) << c.why;
    }
    fs::remove(CacheFile());
    EXPECT_EQ(check->ReadCache().mCheckedAt, 0) << "no file";
}

// Writing is exact over the whole int64 range, but reading is not, because it goes through a
// double.
TEST_F(UpdateCheckTest, WritesStampsAtTheInt64Limits) {
    EXPECT_EQ(CacheFileText({kMin, ""}), "{\"version\":1,\"checked_at\":-9223372036854775808,\"feed\":\"\"}\n");
    EXPECT_EQ(CacheFileText({kMax, "{}"}), "{\"version\":1,\"checked_at\":9223372036854775807,\"feed\":\"{}\"}\n");
    const auto check = MakeCheck();
    // The folder does not exist yet, so WriteCache has to create it.
    ASSERT_TRUE(check->WriteCache({kMin, kFeed}));
    EXPECT_EQ(check->ReadCache().mCheckedAt, kMin) << "-2^63 reads back exactly";
    ASSERT_TRUE(check->WriteCache({kMax, kFeed}));
    // The nearest double to 2^63 - 1 is 2^63, which is out of range and gives 0.
    EXPECT_EQ(check->ReadCache().mCheckedAt, 0) << "2^63 - 1 is no double, so it reads as no stamp";
}

// An empty expected value means that the text must be refused.
struct VersionCase {
    const char* text;
    Version expected;
};

TEST(ParseVersion, TakesThreeComponentsOfUpToFourDigits) {
    const VersionCase cases[] = {
        {"0.9.22", {0, 9, 22, true}},
        {"01.002.0003", {1, 2, 3, true}},
        {"9999.9999.9999", {9999, 9999, 9999, true}},
        {"0.0.0", {0, 0, 0, true}},
        {"1.2", {}},
        {"1.2.3.4", {}},
        {"10000.0.0", {}},
        {"1.2.3-beta", {}},
        {"v1.2.3", {}},
        {" 1.2.3", {}},
        {"1.2.3 ", {}},
        {"1. 2.3", {}},
        {"1..3", {}},
        {"1.2.", {}},
        {".1.2", {}},
        {"-1.2.3", {}},
        {"+1.2.3", {}},
        {"", {}},
    };
    for (const VersionCase& c : cases) {
        const Version v = ParseVersion(c.text);
        EXPECT_EQ(v.mValid, c.expected.mValid) << "'" << c.text << "'";
        // For a refused text the numbers carry no promise, so they are not compared.
        if (c.expected.mValid) {
            EXPECT_EQ(std::tuple(v.mMajor, v.mMinor, v.mPatch),
                      std::tuple(c.expected.mMajor, c.expected.mMinor, c.expected.mPatch))
                << c.text;
        }
    }
}

// An expected value of none means that no update is offered.
struct FeedCase {
    const char* why;
    std::string feed;
    std::optional<AvailableUpdate> expected;
};

// Another product with a higher version comes first, so code that took the wrong entry would offer
// 9.9.9 and fail. Quoting both values lets rows use characters such as a backslash and still form
// valid JSON.
std::string ProductFeed(const std::string& version, const std::string& page) {
    return R"({"other":{"version":"9.9.9","page":"/other"},"alvemorne":{"version":)" + util::JsonQuote(version) +
           R"(,"page":)" + util::JsonQuote(page) + "}}";
}

// The feed supplies just the path; the site in front of it is fixed.
AvailableUpdate Update(const std::string& version, const std::string& page) {
    return {version, "https://updates.ostravelle.example" + page};
}

// Versions are compared with 0.9.22 number by number: 0.10.0 is newer because 10 is above 9,
// although its text sorts lower, and 0.9.3 is older because 3 is below 22. A page must start with
// one slash and may have 100 bytes with that slash counted, hence 99 and 100 letters in the two
// length rows. The first of two equal names decides, so an old first entry hides a newer second
// one.
TEST_F(UpdateCheckTest, EvaluatesTheFeedsVersionAndPage) {
    const FeedCase cases[] = {
        {"a newer patch", ProductFeed("0.9.23", "/alvemorne"), Update("0.9.23", "/alvemorne")},
        {"a newer minor by number, not text", ProductFeed("0.10.0", "/a"), Update("0.10.0", "/a")},
        {"a newer major", ProductFeed("1.0.0", "/a"), Update("1.0.0", "/a")},
        {"the text is kept as written", ProductFeed("00.09.0023", "/a"), Update("00.09.0023", "/a")},
        {"an older patch", ProductFeed("0.9.3", "/a"), std::nullopt},
        {"the same version", ProductFeed("0.9.22", "/a"), std::nullopt},
        {"the same version with zeros", ProductFeed("00.09.0022", "/a"), std::nullopt},
        {"an older major", ProductFeed("0.8.99", "/a"), std::nullopt},
        {"an invalid version", ProductFeed("1.0", "/a"), std::nullopt},
        {"page /", ProductFeed("1.0.0", "/"), Update("1.0.0", "/")},
        {"page with - _ and #", ProductFeed("1.0.0", "/a-b_c#d"), Update("1.0.0", "/a-b_c#d")},
        {"page in capitals", ProductFeed("1.0.0", "/Alvemorne"), Update("1.0.0", "/Alvemorne")},
        {"page of 100 bytes", ProductFeed("1.0.0", "/" + std::string(99, 'p')), Update("1.0.0", "/" + std::string(99, 'p'))},
        {"page of 101 bytes", ProductFeed("1.0.0", "/" + std::string(100, 'p')), std::nullopt},
        {"page starting //", ProductFeed("1.0.0", "//evil.example/x"), std::nullopt},
        {"page without /", ProductFeed("1.0.0", "alvemorne"), std::nullopt},
        {"empty page", ProductFeed("1.0.0", ""), std::nullopt},
        {"page with a space", ProductFeed("1.0.0", "/a b"), std::nullopt},
        {"page with a query", ProductFeed("1.0.0", "/a?b=c"), std::nullopt},
        {"page with a dot", ProductFeed("1.0.0", "/../x"), std::nullopt},
        {"page with a percent", ProductFeed("1.0.0", "/a%2e"), std::nullopt},
        {"page with a high byte", ProductFeed("1.0.0", "/caf\xC3\xA9"), std::nullopt},
        {"page with a backslash", ProductFeed("1.0.0", "/a\\b"), std::nullopt},
        {"no product entry", R"({"other":{"version":"9.9.9","page":"/o"}})", std::nullopt},
        {"product entry not an object", R"({"alvemorne":"1.0.0"})", std::nullopt},
        {"version not a string", R"({"alvemorne":{"version":100,"page":"/a"}})", std::nullopt},
        {"page missing", R"({"alvemorne":{"version":"1.0.0"}})", std::nullopt},
        {"first product entry counts", R"({"alvemorne":{"version":"0.1.0","page":"/a"},"alvemorne":{"version":"1.0.0","page":"/a"}})", std::nullopt},
        {"first version member counts", R"({"alvemorne":{"version":"1.0.0","page":"/a","version":"0.0.1"}})", Update("1.0.0", "/a")},
        {"feed not JSON", "{", std::nullopt},
        {"feed is an array", R"([{"alvemorne":{"version":"1.0.0","page":"/a"}}])", std::nullopt},
        {"empty feed", "", std::nullopt},
    };
    const auto check = MakeCheck();
    for (const FeedCase& c : cases) {
        // The cache is handed in as a value, so these rows need no file on disk.
        EXPECT_EQ(check->EvaluateFeed({kNow, c.feed}), c.expected) << c.why;
    }

    UpdateCheck::Config config = MakeConfig();
    // With no number to compare against, even 9.0.0 must not be offered.
    config.mCurrentVersion = "dev";
    EXPECT_FALSE(UpdateCheck(std::move(config)).EvaluateFeed({kNow, ProductFeed("9.0.0", "/a")}))
        << "a current version that does not parse";
}

// One long sequence in which every step relies on the count left by the one before. The count goes
// up once when a refresh or a switch alters what is shown, and stays put when the same state is
// found again, so a caller can compare counts to see whether to redraw.
TEST_F(UpdateCheckTest, CountsChangesOfStateOnly) {
    const auto check = MakeCheck();
    EXPECT_TRUE(check->IsEnabled());
    EXPECT_FALSE(check->Available());
    EXPECT_EQ(check->ChangeCount(), 0) << "a fresh folder changes nothing";

    // Fills the cache file; the result becomes visible with the Refresh below.
    check->CheckNow();
    EXPECT_EQ(check->ChangeCount(), 0) << "CheckNow alone never touches the state";
    check->Refresh();
    EXPECT_EQ(check->Available(), Update("0.9.23", "/alvemorne"));
    EXPECT_EQ(check->ChangeCount(), 1);
    check->Refresh();
    EXPECT_EQ(check->ChangeCount(), 1) << "the same update again is no change";

    // The fixture's helper changes the file behind the check's back, and Refresh has to notice.
    WriteCache(kNow, ProductFeed("0.9.24", "/alvemorne"));
    check->Refresh();
    EXPECT_EQ(check->Available(), Update("0.9.24", "/alvemorne"));
    EXPECT_EQ(check->ChangeCount(), 2) << "a new version";
    // The version stays the same here, so the page must be part of the comparison.
    WriteCache(kNow, ProductFeed("0.9.24", "/alvemorne-new"));
    check->Refresh();
    EXPECT_EQ(check->ChangeCount(), 3) << "a new page";

    check->SetEnabled(false);
    EXPECT_EQ(ReadBytes(MarkerFile()), "The Ostravelle plug-ins do not check for updates while this file is here.\n");
    // Pins the length with its final line feed, apart from the text comparison above.
    EXPECT_EQ(ReadBytes(MarkerFile()).size(), 74u);
    EXPECT_FALSE(check->IsEnabled());
    EXPECT_FALSE(check->Available()) << "no update is shown while checks are off";
    // Both the switch and the offered update changed, yet that is one step, from 3 to 4.
    EXPECT_EQ(check->ChangeCount(), 4);
    check->SetEnabled(false);
    EXPECT_EQ(check->ChangeCount(), 4) << "off again is no change";

    // No Refresh follows: SetEnabled brings the state up to date itself, again in one step.
    check->SetEnabled(true);
    EXPECT_FALSE(fs::exists(MarkerFile()));
    EXPECT_TRUE(check->IsEnabled());
    EXPECT_EQ(check->Available(), Update("0.9.24", "/alvemorne-new")) << "the cached feed is evaluated again";
    EXPECT_EQ(check->ChangeCount(), 5);

    // Made from outside, so it takes effect at the next Refresh.
    fs::create_directory(MarkerFile());
    check->Refresh();
    EXPECT_FALSE(check->IsEnabled()) << "a folder named updates-off switches checks off too";
    EXPECT_EQ(check->ChangeCount(), 6);
}

// An update already in the cache is there straight after construction. It counts as the first
// change, whereas a fresh folder leaves the count at 0.
TEST_F(UpdateCheckTest, ReadsItsFilesAtConstruction) {
    WriteCache(kNow, kFeed);
    const auto check = MakeCheck();
    EXPECT_EQ(check->Available(), Update("0.9.23", "/alvemorne"));
    EXPECT_EQ(check->ChangeCount(), 1);
    EXPECT_TRUE(mFetchedUrls.empty()) << "no network access at construction";
}

} // namespace
} // namespace ostravelle::updates
