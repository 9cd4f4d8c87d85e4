// UTF-8 <-> UTF-16 for the VST3 boundary, where every text is UTF-16. Invalid input becomes
// U+FFFD. Any thread; the std::string forms allocate, CopyToUtf16 does not.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace iplug {

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);
// The UTF-16 text up to its first zero, reading at most maxUnits units.
std::string Utf16ToUtf8(const char16_t* text, size_t maxUnits);

// Writes utf8 into dst as a zero-terminated UTF-16 text of at most capacity units, cut before
// a character that does not fit whole. Nothing is written for capacity 0.
void CopyToUtf16(std::string_view utf8, char16_t* dst, size_t capacity);

} // namespace iplug
