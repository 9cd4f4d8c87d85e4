// The host track of this instance as the plug-in shows it: its colour (the accent "DAW color"
// follows it) and the editor's title. REAPER's answers come first, then the VST3 channel context.
// UI thread.
#pragma once

#include "HostExtensions.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace alvemorne::plugin {

// What the host's channel context last reported (keys it never sent keep their defaults).
struct ChannelContextInfo {
    std::string name;      // UTF-8; empty until the host names the track
    int index = 0;
    uint32_t colour = 0;   // 0xAARRGGBB; 0 until the host reports one
};

// The track's colour as 0xRRGGBB: REAPER's custom colour, else the channel colour when it is
// non-zero with a non-zero alpha; -1 when the host gives none.
int32_t HostTrackColour(const iplug::ReaperApi& reaper, const ChannelContextInfo& channel);

// "#3: Vocals" (or "#3" for an unnamed track) from REAPER's track, else from a named channel
// context; empty with neither. Cut on a character boundary at 560 bytes with a name, 32 without.
std::string HostTrackTitle(const iplug::ReaperApi& reaper, const ChannelContextInfo& channel);

} // namespace alvemorne::plugin
