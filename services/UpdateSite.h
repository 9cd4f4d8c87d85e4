// Where the maker's update service lives: release pages under the site, the feed beside them.
// Until the real addresses are set, hosts in the reserved example domain stand in, which resolve
// nowhere, so no stranger's server is ever contacted.
#pragma once

#include <string>
#include <string_view>

namespace ostravelle::updates {

// Scheme and host, no trailing slash.
inline constexpr std::string_view kUpdateSiteUrl = "https://updates.ostravelle.example";
inline constexpr std::string_view kUpdateFeedPath = "/updates.json";

inline std::string DefaultFeedUrl() {
    return std::string(kUpdateSiteUrl) + std::string(kUpdateFeedPath);
}

} // namespace ostravelle::updates
