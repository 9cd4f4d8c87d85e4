// The plug-in's update check as the constructor wires it: the product key "alvemorne", the
// version 0.9.22, the maker's data folder Ostravelle/Shared under the per-user data folder, and
// the feed address. Read through cache files written where that folder must be; no network.
#include "PluginTestKit.h"

#include "TempFolder.h"
#include "UpdateCheck.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace statetest {
namespace {

namespace fs = std::filesystem;

// A cache of a check made just now, so that no instance fetches while the test runs.
void WriteCache(const fs::path& folder, const std::string& feed) {
    fs::create_directories(folder);
    ostravelle::updates::UpdateCache cache;
    cache.mCheckedAt = ostravelle::updates::NowSeconds();
    cache.mFeed = feed;
    // The stream is a temporary, so it is flushed and closed at the end of this statement. An
    // instance built right after WriteCache returns therefore finds the whole file.
    std::ofstream(folder / "updates.json", std::ios::binary) << ostravelle::updates::CacheFileText(cache);
}

// Both arguments go into the JSON unescaped, so they must hold no quote or backslash.
// Feed("alvemorne", "0.9.23") gives {"alvemorne":{"version":"0.9.23","page":"/alvemorne"}}.
std::string Feed(const std::string& key, const std::string& version) {
    return "{\"" + key + "\":{\"version\":\"" + version + "\",\"page\":\"/alvemorne\"}}";
}

class UpdateWiring : public ::testing::Test {
protected:
    // Has to stay the first member: the data path and the environment guards below take their
    // values from it, and members are destroyed in reverse order, so the guards go before the
    // folder does.
    alvemorne::test::TempFolder mHome;
    const fs::path mData = mHome.Path() / "data";
    alvemorne::test::ScopedEnv mHomeEnv{"HOME", mHome.Path().string()};
    alvemorne::test::ScopedEnv mXdg{"XDG_DATA_HOME", mData.string()};
    // Keeps an address set in the tester's own environment away from the instances; the last test
    // expects the site's address in this state.
    alvemorne::test::ScopedEnv mUrl{"OSTRAVELLE_UPDATES_URL", std::nullopt};
};

TEST_F(UpdateWiring, TheProductKeyVersionAndDataFolderAreTheProducts) {
    const fs::path shared = mData / "Ostravelle" / "Shared";
    // An empty available means no update is offered. The rows with a wrong key or folder use
    // 9.0.0, far above the running version, so the version cannot be what holds the offer back.
    // 0.9.3 against 0.9.22 tells a numeric compare (3 < 22) from a text compare, which would put
    // "0.9.3" last.
    const struct {
        const char* why;
        fs::path folder;
        std::string feed;
        std::optional<std::string> available;
    } cases[] = {
        {"a newer version under the product's key", shared, Feed("alvemorne", "0.9.23"), "0.9.23"},
        {"the running version is not newer", shared, Feed("alvemorne", "0.9.22"), std::nullopt},
        {"0.9.3 is older than 0.9.22", shared, Feed("alvemorne", "0.9.3"), std::nullopt},
        {"the key is exact, case included", shared, Feed("Alvemorne", "9.0.0"), std::nullopt},
        {"another product's entry", shared, Feed("alvemorne-pro", "9.0.0"), std::nullopt},
        {"a cache in the maker's folder but not its shared sub-folder", mData / "Ostravelle",
         Feed("alvemorne", "9.0.0"), std::nullopt},
        {"a cache in the product's own folder", mData / "Alvemorne", Feed("alvemorne", "9.0.0"), std::nullopt},
    };
    for (const auto& c : cases) {
        // The last two rows write no cache in the shared folder, so one left by an earlier row
        // would be read in their place.
        fs::remove_all(mData);
        WriteCache(c.folder, c.feed);
        auto plug = MakePlug();
        const auto available = plug->GetUpdateCheck()->Available();
        EXPECT_EQ(available.has_value(), c.available.has_value()) << c.why;
        // The line above has already reported a mismatch; this only keeps an empty optional from
        // being read.
        if (available && c.available) {
            EXPECT_EQ(available->mVersion, *c.available) << c.why;
            // The feed's page is a path, joined to the site's address to make the link.
            EXPECT_EQ(available->mUrl, std::string(ostravelle::updates::kUpdateSiteUrl) + "/alvemorne") << c.why;
        }
    }
}

TEST_F(UpdateWiring, TheMarkerInTheDataFolderSwitchesTheCheckOff) {
    const fs::path shared = mData / "Ostravelle" / "Shared";
    // This cache alone would offer 0.9.23, as the first test shows, so the empty result below
    // comes from the marker.
    WriteCache(shared, Feed("alvemorne", "0.9.23"));
    std::ofstream(shared / "updates-off") << "off\n";
    auto plug = MakePlug();
    EXPECT_FALSE(plug->GetUpdateCheck()->IsEnabled());
    EXPECT_FALSE(plug->GetUpdateCheck()->Available());
}

TEST_F(UpdateWiring, ADataHomeThatIsNotUtf8FallsBackToTheHomeFolder) {
    // The same folder as the presets use: the one rule of the platform layer.
    const std::string notUtf8 = mHome.Path().string() + "/caf\xE9";
    // Replaces the fixture's value for this test. The byte E9 has no continuation bytes after it,
    // which makes the path invalid UTF-8.
    alvemorne::test::ScopedEnv xdg("XDG_DATA_HOME", notUtf8);
    WriteCache(mHome.Path() / ".local" / "share" / "Ostravelle" / "Shared", Feed("alvemorne", "0.9.23"));
    auto plug = MakePlug();
    EXPECT_TRUE(plug->GetUpdateCheck()->Available());
}

TEST_F(UpdateWiring, TheFeedAddressIsTheSitesUnlessTheEnvironmentNamesOne) {
    EXPECT_EQ(MakePlug()->GetUpdateCheck()->FeedUrl(), std::string(ostravelle::updates::kUpdateSiteUrl) + "/updates.json");
    // Set before the second instance is made; the first one has gone by then.
    alvemorne::test::ScopedEnv url("OSTRAVELLE_UPDATES_URL", "http://127.0.0.1:9/feed.json");
    EXPECT_EQ(MakePlug()->GetUpdateCheck()->FeedUrl(), "http://127.0.0.1:9/feed.json");
}

} // namespace
} // namespace statetest
