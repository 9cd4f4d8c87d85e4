// The update check: fetches the maker's small JSON feed at most every ten minutes across all
// instances (the stamp in the shared "updates.json" cache), keeps the last good feed there, and
// derives from it the newer version and its page for the editor. The "updates-off" marker in the
// same folder switches the check off for every product of the maker.
//
// Threads: CheckNow only on the update worker (it is the one network access); Refresh on the
// worker and the UI thread; IsEnabled, SetEnabled, Available and ChangeCount on the UI thread.
// mMutex is held only to copy or store the three state members, never across file or network work.
#pragma once

#include "HttpClient.h"
#include "UpdateSite.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace ostravelle::updates {

inline constexpr std::int64_t kUpdateCheckIntervalSeconds = 600;
inline constexpr std::size_t kMaxPagePathBytes = 100;
inline constexpr std::string_view kCacheFileName = "updates.json";
inline constexpr std::string_view kMarkerFileName = "updates-off";
inline constexpr std::string_view kMarkerText =
    "The Ostravelle plug-ins do not check for updates while this file is here.\n";

struct AvailableUpdate {
    std::string mVersion; // as the feed writes it
    std::string mUrl;     // the update site followed by the feed's page path

    bool operator==(const AvailableUpdate&) const = default;
};

// What "updates.json" holds.
struct UpdateCache {
    std::int64_t mCheckedAt = 0; // seconds since 1970 of the last attempt; 0 when none
    std::string mFeed;           // the last accepted feed; empty when none
};

struct Version {
    std::int32_t mMajor = 0;
    std::int32_t mMinor = 0;
    std::int32_t mPatch = 0;
    bool mValid = false;
};

// Three dot-separated components of 1 to 4 ASCII digits each, nothing else.
Version ParseVersion(std::string_view text);

// The system clock in whole seconds since 1970 (truncated toward zero).
std::int64_t NowSeconds();

bool DefaultMayCheck();

// Fetches a URL; abandons the transfer when cancel turns true.
using HttpGetFunction = std::function<platform::HttpResult(const std::string& url, const std::atomic<bool>& cancel)>;

class UpdateCheck {
public:
    struct Config {
        std::string mProductKey;              // this product's member in the feed
        std::string mCurrentVersion;          // the running version
        std::filesystem::path mDataFolder;    // the maker's data folder; empty means no files at all
        std::string mFeedUrl = DefaultFeedUrl();
        std::function<std::int64_t()> mNow;   // empty: NowSeconds
        HttpGetFunction mHttpGet;             // empty: DefaultHttpGet
        std::function<bool()> mMayCheck;      // empty: DefaultMayCheck
    };

    // Reads the two files (no network access). OSTRAVELLE_UPDATES_URL, when set and not empty,
    // replaces the feed address.
    explicit UpdateCheck(Config config);

    UpdateCheck(const UpdateCheck&) = delete;
    UpdateCheck& operator=(const UpdateCheck&) = delete;

    // The blocking network check, when neither the marker nor a stamp younger than ten minutes
    // stands in the way. It changes only the cache file, never the state read by the editor.
    void CheckNow(const std::atomic<bool>& cancel);
    void CheckNow();

    // Recomputes the enabled state and the available update from the two files.
    void Refresh();

    bool IsEnabled() const;
    // Removes or writes the marker for every instance, then refreshes.
    void SetEnabled(bool enabled);

    std::optional<AvailableUpdate> Available() const;
    // Grows whenever the enabled state or the available update changes.
    std::int32_t ChangeCount() const;

    const std::string& FeedUrl() const { return mConfig.mFeedUrl; }

    UpdateCache ReadCache() const;
    // Refuses (false) a cache whose file would be too large to read back.
    bool WriteCache(const UpdateCache& cache) const;
    std::optional<AvailableUpdate> EvaluateFeed(const UpdateCache& cache) const;

private:
    bool HasDataFolder() const;
    bool MarkerPresent() const;
    std::filesystem::path CachePath() const;
    std::filesystem::path MarkerPath() const;

    Config mConfig;
    mutable std::mutex mMutex;
    std::optional<AvailableUpdate> mAvailable;
    bool mEnabled = true;
    std::int32_t mChangeCount = 0;
};

// The one-line text of "updates.json" for a cache.
std::string CacheFileText(const UpdateCache& cache);

} // namespace ostravelle::updates
