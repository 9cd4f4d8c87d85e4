// REAPER's extension API as this plug-in uses it: the host interface (declared with the
// framework's VST3 layer, which defines its interface ID) and the three track functions
// fetched from it by name.
#pragma once

#include "ReaperHostApplication.h"

namespace alvemorne::plugin {

// REAPER's own declarations; MediaTrack is opaque to us.
using GetSetMediaTrackInfoStringFn = bool (*)(void* track, const char* parmname, char* buffer, bool setNewValue);
using GetMediaTrackInfoValueFn = double (*)(void* track, const char* parmname);
using ColorFromNativeFn = void (*)(int colour, int* red, int* green, int* blue);

// getReaperParent's code for the track that holds this instance.
inline constexpr Steinberg::uint32 kReaperParentTrack = 1;

} // namespace alvemorne::plugin
