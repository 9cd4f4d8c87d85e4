/*
 * Finds out whether a newer version of the product has been announced. CheckNow moves the feed
 * from the network into the cache file, and Refresh turns that file into the state the getters
 * return; the two meet only through the file, so a new feed shows after the next Refresh. The
 * marker file gates both. Feed text passes the same parser and size limit whether it comes from
 * the network or from disk, and anything unusable ends as "no update" rather than as an error.
 */
#include "UpdateCheck.h"

#include "FileSystem.h"
#include "Files.h"
#include "Json.h"

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <tuple>

namespace ostravelle::updates {

namespace fs = std::filesystem;
using util::JsonKind;
using util::kMaxDocumentBytes;

namespace {

constexpr const char* kFeedUrlVariable = "OSTRAVELLE_UPDATES_URL";

// With an interval of 600, an age of 599 seconds still blocks and 600 does not. A cache without a
// stamp has 0, which any present-day clock makes far older than the interval.
bool IsRecent(std::int64_t checkedAt, std::int64_t now) {
    if (checkedAt > now) return false; // a stamp in the future does not block
    std::int64_t age = 0;
    if (__builtin_sub_overflow(now, checkedAt, &age)) return false; // older than anything
    return age < kUpdateCheckIntervalSeconds;
}

// A whole number that a signed 64-bit integer holds exactly; 0 for anything else. The range test
// comes before the conversion, which would be undefined for infinities, NaN and huge values.
std::int64_t StampFromNumber(double value) {
    constexpr double kTwoTo63 = 9223372036854775808.0;
    // The upper bound is strict because 2^63 itself does not fit. The test is written as a
    // negation so that NaN, which fails both comparisons, also returns 0.
    if (!(value >= -kTwoTo63 && value < kTwoTo63)) return 0;
    const auto whole = static_cast<std::int64_t>(value);
    // Converting back exposes a lost fraction: 12.5 becomes 12, which differs, so the result is 0.
    return static_cast<double>(whole) == value ? whole : 0;
}

bool IsPagePathByte(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '#' || c == '/' ||
           c == '_' || c == '-';
}

// The path is appended to a site address that has no trailing slash, so its own leading slash is
// what ends the host name. The byte list leaves out the dot, percent sign, question mark and
// colon, so "/notes.html" is refused while "/notes#v2" passes.
bool IsValidPagePath(std::string_view path) {
    if (path.empty() || path.size() > kMaxPagePathBytes) return false;
    if (!path.starts_with('/') || path.starts_with("//")) return false;
    for (char c : path) {
        if (!IsPagePathByte(c)) return false;
    }
    return true;
}

// The result points into object, so the parsed document must outlive it. A missing member and one
// of another kind look the same: null.
const std::string* StringMember(const util::JsonValue& object, std::string_view key) {
    const util::JsonValue* member = object.Find(key);
    return (member != nullptr && member->mKind == JsonKind::String) ? &member->mString : nullptr;
}

// The size is tested first, so an oversized body is never parsed.
bool IsObjectDocument(std::string_view text) {
    if (text.size() > kMaxDocumentBytes) return false;
    const std::optional<util::JsonValue> root = util::ParseJson(text);
    return root && root->mKind == JsonKind::Object;
}

} // namespace

// Every failure returns a default Version, whose mValid is false, so a half-read number never
// escapes. "1.20.3" gives 1, 20, 3; leading zeros are accepted, so "01.2.3" equals "1.2.3".
Version ParseVersion(std::string_view text) {
    Version version;
    std::int32_t* const components[] = {&version.mMajor, &version.mMinor, &version.mPatch};
    std::size_t pos = 0;
    for (int index = 0; index < 3; ++index) {
        if (index > 0) {
            if (pos >= text.size() || text[pos] != '.') return {};
            ++pos;
        }
        const std::size_t start = pos;
        std::int32_t value = 0;
        // Stopping after four digits keeps value at 9999 or below, so it cannot overflow. In
        // "12345.0.0" the 5 is left over and fails the dot test.
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < 4) {
            value = value * 10 + (text[pos] - '0');
            ++pos;
        }
        if (pos == start) return {};
        *components[index] = value;
    }
    if (pos != text.size()) return {}; // a fifth digit, a fourth component or a suffix
    version.mValid = true;
    return version;
}

std::int64_t NowSeconds() {
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch).count();
}

bool DefaultMayCheck() {
    return true;
}

// The feed is stored as a quoted string, not as a nested object, so it comes back byte for byte
// and its nesting does not count towards the file's own depth. Escaping adds bytes, so the file
// can exceed the size limit although the feed alone is within it.
std::string CacheFileText(const UpdateCache& cache) {
    char stamp[24];
    const auto [end, error] = std::to_chars(stamp, stamp + sizeof stamp, cache.mCheckedAt);
    (void)error; // 24 bytes hold every 64-bit value
    std::string text = "{\"version\":1,\"checked_at\":";
    text.append(stamp, end);
    text += ",\"feed\":";
    text += util::JsonQuote(cache.mFeed);
    text += "}\n";
    return text;
}

UpdateCheck::UpdateCheck(Config config) : mConfig(std::move(config)) {
    // Empty hooks are filled in once here, because the later calls do not test them and calling an
    // empty std::function throws.
    if (!mConfig.mNow) mConfig.mNow = NowSeconds;
    if (!mConfig.mHttpGet) {
        mConfig.mHttpGet = [](const std::string& url, const std::atomic<bool>& cancel) {
            return platform::DefaultHttpGet(url, cancel);
        };
    }
    if (!mConfig.mMayCheck) mConfig.mMayCheck = DefaultMayCheck;
    if (const char* url = std::getenv(kFeedUrlVariable); url != nullptr && url[0] != '\0') {
        mConfig.mFeedUrl = url;
    }
    // Reads the stored files at once, so a feed cached earlier can be offered before any network
    // check.
    Refresh();
}

// A relative folder is refused as well, since it would depend on the host's current directory.
bool UpdateCheck::HasDataFolder() const {
    return !mConfig.mDataFolder.empty() && mConfig.mDataFolder.is_absolute();
}

fs::path UpdateCheck::CachePath() const {
    return mConfig.mDataFolder / kCacheFileName;
}

fs::path UpdateCheck::MarkerPath() const {
    return mConfig.mDataFolder / kMarkerFileName;
}

// Only the existence of the marker counts, not its contents. A status of Unknown is treated as no
// marker, which leaves the check enabled.
bool UpdateCheck::MarkerPresent() const {
    if (!HasDataFolder()) return false;
    const platform::FileKind kind = platform::StatusOf(MarkerPath());
    return kind != platform::FileKind::Missing && kind != platform::FileKind::Unknown;
}

void UpdateCheck::CheckNow() {
    // Nothing sets this flag, so this overload runs without a way to cancel it.
    const std::atomic<bool> never{false};
    CheckNow(never);
}

void UpdateCheck::CheckNow(const std::atomic<bool>& cancel) {
    // Without a folder there is nowhere to record the attempt, so no request is made at all.
    if (!HasDataFolder() || MarkerPresent()) return;
    if (!mConfig.mMayCheck()) return;

    // The whole cache is read, not just the stamp, because the write below replaces the file and
    // must carry the previous feed along.
    UpdateCache cache = ReadCache();
    const std::int64_t now = mConfig.mNow();
    if (IsRecent(cache.mCheckedAt, now)) return;

    // The stamp goes out before the request, so a failed attempt counts for every instance too.
    cache.mCheckedAt = now;
    // A longer stamp can push a feed near the limit over it: keep the stamp, drop that feed.
    if (CacheFileText(cache).size() > kMaxDocumentBytes) cache.mFeed.clear();
    // If the stamp cannot be stored, no request goes out; otherwise nothing would hold back the
    // next attempt.
    if (!WriteCache(cache)) return;
    if (cancel.load(std::memory_order_acquire)) return;

    const platform::HttpResult result = mConfig.mHttpGet(mConfig.mFeedUrl, cancel);
    // Any other status or a body that is not a JSON object leaves the old feed in the file beside
    // the new stamp.
    if (result.mStatus != 200 || !IsObjectDocument(result.mBody)) return;
    cache.mFeed = result.mBody;
    WriteCache(cache); // a feed too large to cache leaves the previous one in place
}

// The files are read and judged before the lock is taken, so the getters wait only for the
// comparison and the store. While the marker is present the available update is empty, so
// switching off also withdraws an offer.
void UpdateCheck::Refresh() {
    const bool enabled = !MarkerPresent();
    std::optional<AvailableUpdate> available;
    if (enabled) available = EvaluateFeed(ReadCache());

    const std::lock_guard lock(mMutex);
    const bool changed = enabled != mEnabled || available != mAvailable;
    mEnabled = enabled;
    mAvailable = std::move(available);
    // The sum is done unsigned because signed overflow is undefined; after 2147483647 the count
    // goes on at -2147483648.
    if (changed) mChangeCount = static_cast<std::int32_t>(static_cast<std::uint32_t>(mChangeCount) + 1u);
}

bool UpdateCheck::IsEnabled() const {
    const std::lock_guard lock(mMutex);
    return mEnabled;
}

// The argument is not stored. Refresh looks at the marker again, so the enabled state follows what
// is really on disk; without a data folder it stays enabled.
void UpdateCheck::SetEnabled(bool enabled) {
    if (HasDataFolder()) {
        if (enabled) {
            platform::RemoveFile(MarkerPath());
        } else {
            util::WriteFileAtomically(MarkerPath(), kMarkerText);
        }
    }
    Refresh();
}

std::optional<AvailableUpdate> UpdateCheck::Available() const {
    const std::lock_guard lock(mMutex);
    return mAvailable;
}

std::int32_t UpdateCheck::ChangeCount() const {
    const std::lock_guard lock(mMutex);
    return mChangeCount;
}

// Each problem falls back to the defaults, stamp 0 and an empty feed. The two members are judged
// separately, so a bad stamp does not cost a good feed.
UpdateCache UpdateCheck::ReadCache() const {
    UpdateCache cache;
    if (!HasDataFolder()) return cache;
    const std::optional<std::string> text = util::ReadSmallFile(CachePath());
    if (!text) return cache;
    const std::optional<util::JsonValue> root = util::ParseJson(*text);
    if (!root || root->mKind != JsonKind::Object) return cache;
    if (const util::JsonValue* stamp = root->Find("checked_at"); stamp != nullptr && stamp->mKind == JsonKind::Number) {
        cache.mCheckedAt = StampFromNumber(stamp->mNumber);
    }
    if (const std::string* feed = StringMember(*root, "feed"); feed != nullptr && feed->size() <= kMaxDocumentBytes &&
                                                               util::ParseJson(*feed)) {
        cache.mFeed = *feed;
    }
    return cache;
}

bool UpdateCheck::WriteCache(const UpdateCache& cache) const {
    if (!HasDataFolder()) return false;
    const std::string text = CacheFileText(cache);
    if (text.size() > kMaxDocumentBytes) return false;
    return util::WriteFileAtomically(CachePath(), text);
}

// For a running version 1.2.9, a product member with version "1.3.0" and page "/notes" yields that
// version and the site address followed by "/notes". An empty feed fails to parse and so yields
// none.
std::optional<AvailableUpdate> UpdateCheck::EvaluateFeed(const UpdateCache& cache) const {
    if (cache.mFeed.size() > kMaxDocumentBytes) return std::nullopt;
    const std::optional<util::JsonValue> root = util::ParseJson(cache.mFeed);
    if (!root) return std::nullopt;
    const util::JsonValue* product = root->Find(mConfig.mProductKey);
    if (product == nullptr || product->mKind != JsonKind::Object) return std::nullopt;
    const std::string* versionText = StringMember(*product, "version");
    const std::string* page = StringMember(*product, "page");
    if (versionText == nullptr || page == nullptr || !IsValidPagePath(*page)) return std::nullopt;

    const Version feed = ParseVersion(*versionText);
    const Version current = ParseVersion(mConfig.mCurrentVersion);
    if (!feed.mValid || !current.mValid) return std::nullopt;
    // Tuples compare number by number from the left, so 1.10.0 ranks above 1.9.5, which a text
    // comparison would reverse.
    const auto key = [](const Version& v) { return std::tuple(v.mMajor, v.mMinor, v.mPatch); };
    if (key(feed) <= key(current)) return std::nullopt;
    return AvailableUpdate{*versionText, std::string(kUpdateSiteUrl) + *page};
}

} // namespace ostravelle::updates
