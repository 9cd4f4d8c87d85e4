// The one UTF-8 cut of the program (status line, title, safe file names).
#include "Utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ostravelle::platform::Utf8Prefix;

TEST(Utf8Prefix, KeepsWholeCharactersWithinTheLimit) {
    const struct {
        const char* name;
        std::string text;
        size_t max;
        std::string prefix;
    } cases[] = {
        {"shorter than the limit", "abc", 5, "abc"},
        {"exactly the limit", "abcde", 5, "abcde"},
        {"ASCII cut", "abcdef", 4, "abcd"},
        {"limit 0", "abc", 0, ""},
        {"a two-byte character split", "ab\xC3\xA9z", 3, "ab"},
        {"a two-byte character whole", "ab\xC3\xA9z", 4, "ab\xC3\xA9"},
        {"a three-byte character split after one byte", "a\xE2\x80\x93z", 2, "a"},
        {"a three-byte character split after two bytes", "a\xE2\x80\x93z", 3, "a"},
        {"a four-byte character split", "\xF0\x9F\x8E\xB5z", 3, ""},
        // Not UTF-8: the cut still never ends inside a run of continuation bytes, and it steps
        // back before the byte that starts the run, as before a lead byte.
        {"a stray run of continuation bytes", "ab\x80\x80\x80\x80\x80\x80z", 6, "a"},
        {"a run from the start", "\x80\x80\x80\x80\x80\x80\x80z", 5, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Utf8Prefix(c.text, c.max), c.prefix) << c.name;
}

} // namespace
