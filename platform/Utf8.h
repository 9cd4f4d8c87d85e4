// Checking UTF-8 text before it becomes a path or a message, and cutting it to a length.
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

// The longest prefix of text of at most maxBytes bytes that does not end inside a character:
// when the byte at maxBytes is a continuation byte (binary 10xxxxxx), the cut moves back past
// the continuation bytes before it and before their lead byte. For valid UTF-8 this drops
// exactly the partial character at the end. Any thread; never allocates.
std::string_view Utf8Prefix(std::string_view text, std::size_t maxBytes) noexcept;

} // namespace ostravelle::platform
