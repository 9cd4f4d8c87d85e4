// Standard base64 (RFC 4648 alphabet, '=' padding, no line breaks) for bytes kept in text files.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ostravelle::util {

std::string Base64Encode(std::span<const std::uint8_t> bytes);

// Strict: the length must be a multiple of four and only the last group may carry padding.
// Clears out first; on false it holds the groups decoded before the fault, which callers discard.
bool Base64Decode(std::string_view text, std::vector<std::uint8_t>& out);

} // namespace ostravelle::util
