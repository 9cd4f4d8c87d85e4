/*
 * Derives the host track's colour and title, with REAPER's answer taking precedence over the
 * channel context.
 */
#include "HostTrack.h"

#include "Utf8.h"

namespace alvemorne::plugin {

namespace {

constexpr size_t kTitleWithNameBytes = 560;
constexpr size_t kTitleWithoutNameBytes = 32;

// Track 3 named Vocals gives "#3: Vocals"; an empty name gives "#3" without the colon.
std::string FormatTitle(int trackNumber, std::string_view name) {
    std::string title(1, '#');
    title += std::to_string(trackNumber);
    if (name.empty()) return std::string(ostravelle::platform::Utf8Prefix(title, kTitleWithoutNameBytes));
    title += ": ";
    title += name;
    return std::string(ostravelle::platform::Utf8Prefix(title, kTitleWithNameBytes));
}

} // namespace

int32_t HostTrackColour(const iplug::ReaperApi& reaper, const ChannelContextInfo& channel) {
    if (const auto colour = reaper.GetTrackColour()) return *colour;
    // A zero top byte counts as no colour: 0xFF15E879 yields 0x15E879, 0x0015E879 yields -1, which
    // no masked colour can equal.
    if (channel.colour != 0 && (channel.colour >> 24) != 0) return static_cast<int32_t>(channel.colour & 0xFFFFFF);
    return -1;
}

std::string HostTrackTitle(const iplug::ReaperApi& reaper, const ChannelContextInfo& channel) {
    // An unnamed REAPER track still wins, giving just its number.
    if (const auto track = reaper.GetTrackName()) return FormatTitle(track->number, track->name);
    if (!channel.name.empty()) return FormatTitle(channel.index, channel.name);
    return {};
}

} // namespace alvemorne::plugin
