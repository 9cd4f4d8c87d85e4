// The editor's status line: product, version, latency and what the target came from.
#pragma once

#include <string>
#include <string_view>

namespace alvemorne::plugin {

// A source name for the status line: at most 28 bytes as it is, longer ones cut to 27 bytes or
// fewer on a character boundary, followed by an ellipsis. Any thread.
std::string ShortenSourceName(std::string_view source);

// "Alvemorne <version> · 0 samples latency · target: " and "balanced" without a target,
// "learned from input" for one without a source, else "learned from " and the shortened source.
// Any thread.
std::string StatusText(std::string_view version, bool targetPresent, std::string_view source);

} // namespace alvemorne::plugin
