/*
 * Builds the editor's status text from values the caller passes in, keeping no state; a long
 * source name is shortened on its way into the line.
 */
#include "StatusLine.h"

#include "Utf8.h"

namespace alvemorne::plugin {

namespace {

constexpr const char* kMiddleDot = " \xC2\xB7 "; // U+00B7 with a space on each side
constexpr const char* kEllipsis = "\xE2\x80\xA6";  // U+2026
constexpr size_t kSourceShownWhole = 28;

} // namespace

std::string ShortenSourceName(std::string_view source) {
    if (source.size() <= kSourceShownWhole) return std::string(source);
    // Lengths are bytes, not characters: a 40-byte ASCII name keeps 27 bytes and gains the
    // three-byte ellipsis, 30 in all.
    return std::string(ostravelle::platform::Utf8Prefix(source, kSourceShownWhole - 1)) + kEllipsis;
}

std::string StatusText(std::string_view version, bool targetPresent, std::string_view source) {
    std::string text = "Alvemorne ";
    text += version;
    text += kMiddleDot;
    text += "0 samples latency";
    text += kMiddleDot;
    text += "target: ";
    if (!targetPresent)
        text += "balanced";
    else if (source.empty())
        text += "learned from input";
    else
        text += "learned from " + ShortenSourceName(source);
    return text;
}

} // namespace alvemorne::plugin
