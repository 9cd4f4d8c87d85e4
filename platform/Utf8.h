// Checking UTF-8 text before it becomes a path or a message.
#pragma once

#include <string>
#include <string_view>

namespace ostravelle::platform {

// True when text is well-formed UTF-8: no stray or missing continuation bytes, no overlong
// forms, no surrogates, nothing above U+10FFFF. Any thread; never allocates.
bool IsValidUtf8(std::string_view text) noexcept;

// text with every ill-formed sequence replaced by U+FFFD, for showing a name that is not UTF-8.
// Any thread; allocates.
std::string ReplaceInvalidUtf8(std::string_view text);

} // namespace ostravelle::platform
