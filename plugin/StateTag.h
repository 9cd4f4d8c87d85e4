// The state chunk's tag and version, shared with the factory presets that carry such chunks.
#pragma once

#include <cstdint>

namespace alvemorne::plugin {

inline constexpr int32_t kStateTag = ('M' << 24) | ('W' << 16) | ('S' << 8) | '1';
inline constexpr int32_t kStateVersion = 7;

} // namespace alvemorne::plugin
