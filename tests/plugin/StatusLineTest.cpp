// The source names the status line shortens.
#include "StatusLine.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using alvemorne::plugin::ShortenSourceName;

// A name of up to 28 bytes is shown whole; a longer one keeps at most 27 bytes, followed by the
// ellipsis. When the cut would fall inside a UTF-8 character, that whole character goes: 26 c's
// plus a two-byte character and xyz shows just the 26 c's.
TEST(IdleStatusLine, ShortenSourceNameNeverSplitsACharacter) {
    struct ShortCase {
        const char* name;
        std::string source, shown;
    };
    const std::string ell = "\xE2\x80\xA6";
    // The tails start with x because a hex escape runs on through every hex digit; a letter such
    // as b there would be swallowed by it.
    const ShortCase cases[] = {
        {"empty", "", ""},
        {"28 bytes whole", std::string(28, 'a'), std::string(28, 'a')},
        {"29 bytes cut to 27", std::string(29, 'a'), std::string(27, 'a') + ell},
        {"40 bytes cut to 27", std::string(40, 'b'), std::string(27, 'b') + ell},
        {"two-byte character across byte 27", std::string(26, 'c') + "\xC3\xA9xyz", std::string(26, 'c') + ell},
        {"two-byte character ending at byte 27", std::string(25, 'c') + "\xC3\xA9xyz", std::string(25, 'c') + "\xC3\xA9" + ell},
        {"three-byte character across byte 27", std::string(25, 'd') + "\xE2\x80\x93xyz", std::string(25, 'd') + ell},
        {"four-byte character across byte 27", std::string(24, 'e') + "\xF0\x9F\x8E\xB5xyz", std::string(24, 'e') + ell},
        {"28 bytes ending in a character", std::string(26, 'f') + "\xC3\xA9", std::string(26, 'f') + "\xC3\xA9"},
    };
    for (const ShortCase& c : cases) EXPECT_EQ(ShortenSourceName(c.source), c.shown) << c.name;
}

} // namespace
