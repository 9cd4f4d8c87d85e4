// The small pieces: the per-user data folder, UTF-16 texts, channel layouts, versions and
// the plain parameter block.
#include "AppSupportPath.h"
#include "IPlugProcessor.h"
#include "IPluginBase.h"
#include "Utf16.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

// Sets or clears an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : mName(name) {
        // The old value is copied into a string, because the pointer from getenv may stop being
        // valid once setenv or unsetenv runs. A variable that was not set leaves mOld without a
        // value, which differs from one set to the empty string.
        if (const char* old = std::getenv(name)) mOld = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedEnv() { mOld ? setenv(mName, mOld->c_str(), 1) : unsetenv(mName); }

private:
    // Only the pointer is kept, so the name must outlive the object. The tests pass string
    // literals.
    const char* mName;
    std::optional<std::string> mOld;
};

TEST(AppSupportPath, FollowsXdgDataHomeOrTheHomeFolder) {
    // HOME stays fixed for the whole test, so each rejected or missing XDG_DATA_HOME must give the
    // same fallback path.
    ScopedEnv home("HOME", "/home/someone");
    {
        ScopedEnv xdg("XDG_DATA_HOME", "/data/xdg");
        EXPECT_EQ(iplug::AppSupportPath(), "/data/xdg");
    }
    {
        ScopedEnv xdg("XDG_DATA_HOME", "relative/dir");
        EXPECT_EQ(iplug::AppSupportPath(), "/home/someone/.local/share") << "a relative XDG_DATA_HOME is ignored";
    }
    {
        ScopedEnv xdg("XDG_DATA_HOME", "");
        EXPECT_EQ(iplug::AppSupportPath(), "/home/someone/.local/share") << "an empty XDG_DATA_HOME is ignored";
    }
    {
        ScopedEnv xdg("XDG_DATA_HOME", nullptr);
        EXPECT_EQ(iplug::AppSupportPath(), "/home/someone/.local/share");
    }
    {
        // The byte E9 opens a three-byte sequence in UTF-8, but the string ends there, so the
        // value is not valid UTF-8.
        ScopedEnv xdg("XDG_DATA_HOME", "/data/caf\xE9");
        EXPECT_EQ(iplug::AppSupportPath(), "/home/someone/.local/share")
            << "an XDG_DATA_HOME that is not UTF-8 names no folder the program can use";
    }
}

TEST(AppSupportPath, WithoutHomeUsesTheAccountsHome) {
    ScopedEnv home("HOME", nullptr);
    ScopedEnv xdg("XDG_DATA_HOME", nullptr);
    const std::string path = iplug::AppSupportPath();
    // With both variables unset the answer depends on the account that runs the test and may be
    // empty, so only the shape of a path is checked.
    if (!path.empty()) {
        EXPECT_EQ(path.front(), '/');
        EXPECT_NE(path.find("/.local/share"), std::string::npos);
    }
}

struct Utf8Case {
    const char* name;
    std::string utf8;
    std::u16string utf16;
};

TEST(Utf16, RoundTrips) {
    const Utf8Case cases[] = {
        {"ASCII", "Vocals", u"Vocals"},
        {"two-byte", "Grüße", u"Grüße"},
        {"three-byte", "Mix · 1…", u"Mix · 1…"},
        {"surrogate pair", "Kick \xF0\x9F\xA5\x81", u"Kick \U0001F941"},
        {"empty", "", u""},
    };
    // Each case is converted both ways. The surrogate pair case turns the four bytes F0 9F A5 81
    // into U+1F941, which is the two units D83E DD41.
    for (const Utf8Case& c : cases) {
        EXPECT_EQ(iplug::Utf8ToUtf16(c.utf8), c.utf16) << c.name;
        EXPECT_EQ(iplug::Utf16ToUtf8(c.utf16), c.utf8) << c.name;
    }
}

TEST(Utf16, MalformedInputBecomesReplacementCharacters) {
    // The literal is split in two because a hex escape takes every hex digit after it, and "b" is
    // one.
    EXPECT_EQ(iplug::Utf8ToUtf16("a\xFF" "b"), u"a\uFFFDb") << "invalid byte";
    EXPECT_EQ(iplug::Utf8ToUtf16("a\xC3"), u"a\uFFFD") << "cut sequence";
    // C0 AF would be "/" written in two bytes where one is enough. Each of the bytes becomes its
    // own replacement character.
    EXPECT_EQ(iplug::Utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD") << "overlong";
    // These three bytes would decode to the surrogate D800, which UTF-8 may not hold, so all three
    // are replaced one by one.
    EXPECT_EQ(iplug::Utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD\uFFFD\uFFFD") << "encoded surrogate";
    EXPECT_EQ(iplug::Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD") << "lone surrogate";
}

TEST(Utf16, CopyCutsWholeCharactersAndTerminates) {
    char16_t buf[4];
    // The size counts the terminator, so a buffer of 4 has room for three units of text.
    iplug::CopyToUtf16("abcdef", buf, 4);
    EXPECT_EQ(std::u16string(buf), u"abc");
    // After "ab" one unit is left before the terminator. The next character needs two, so it is
    // dropped whole.
    iplug::CopyToUtf16("ab\xF0\x9F\xA5\x81", buf, 4);
    EXPECT_EQ(std::u16string(buf), u"ab") << "a surrogate pair is not split";
    // Room for one unit holds just the terminator. The buffer starts as "x" so that the check
    // shows the zero was really written.
    char16_t tiny[1] = {u'x'};
    iplug::CopyToUtf16("abc", tiny, 1);
    EXPECT_EQ(tiny[0], 0);
    EXPECT_EQ(iplug::Utf16ToUtf8(u"abc\0def", 7), "abc") << "reads to the first zero";
    EXPECT_EQ(iplug::Utf16ToUtf8(u"abcdef", 2), "ab") << "reads at most the given units";
}

TEST(ChannelIO, ParsesPairs) {
    const auto configs = iplug::ParseChannelIO("1-1 2-2");
    ASSERT_EQ(configs.size(), 2u);
    EXPECT_EQ(configs[0].nIn, 1);
    EXPECT_EQ(configs[1].nOut, 2);
    EXPECT_TRUE(iplug::ParseChannelIO("").empty());
    EXPECT_EQ(iplug::ParseChannelIO("1-1 x-2").size(), 1u) << "a malformed pair ends the list";
    EXPECT_EQ(iplug::ParseChannelIO("2-2junk").size(), 0u);
}

TEST(Config, CodesAndVersion) {
    // The first character lands in the highest byte: "O" is 4F, "v" is 76, "M" is 4D and "w" is
    // 77.
    EXPECT_EQ(iplug::FourCC("OvMw"), 0x4F764D77);
    EXPECT_EQ(iplug::FourCC("Ovle"), 0x4F766C65);
    // The low byte is the last number, the next byte the middle one, and the upper half the first:
    // 16 in hex is 22, so 0x00000916 reads as 0.9.22.
    EXPECT_EQ(iplug::VersionString(0x00000916), "0.9.22");
    EXPECT_EQ(iplug::VersionString(0x00010203), "1.2.3");
}

// The plain parameter block, as a state without a tag is read.
class Plain : public iplug::IPluginBase {
public:
    explicit Plain(const iplug::Config& c) : IPluginBase(c) {
        GetParam(0)->InitDouble("A", 1, 0, 10, 0.1);
        GetParam(1)->InitBool("B", false);
        GetParam(2)->InitDouble("C", 3, 0, 10, 0.1);
    }
    void OnParamChange(int paramIdx) override { changed.push_back(paramIdx); }
    std::vector<int> changed;
};

// The count must cover the indexes 0 to 2 that the constructor of Plain sets up.
iplug::Config ThreeParams() {
    iplug::Config c;
    c.nParams = 3;
    c.vendorVersion = 0x00000916;
    return c;
}

TEST(PluginBase, ParameterBlockRoundTrip) {
    Plain a(ThreeParams()), b(ThreeParams());
    a.GetParam(0)->Set(7.25);
    a.GetParam(1)->Set(1);
    iplug::IByteChunk chunk;
    ASSERT_TRUE(a.SerializeParams(chunk));
    // Three parameters take one double of 8 bytes each. UnserializeParams returns the position
    // after them, also 24.
    EXPECT_EQ(chunk.Size(), 24);
    EXPECT_EQ(b.UnserializeParams(chunk, 0), 24);
    EXPECT_EQ(b.GetParam(0)->Value(), 7.25);
    EXPECT_EQ(b.GetParam(1)->Value(), 1);
    // Index 2 is in the list although C was never moved from its default, so a report does not
    // depend on a changed value.
    EXPECT_EQ(b.changed, (std::vector<int>{0, 1, 2})) << "every parameter is reported after a recall";
    EXPECT_EQ(a.GetPluginVersionStr(), "0.9.22");
}

TEST(PluginBase, AShortOrDamagedParameterBlockChangesNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::vector<double> values;
        int extraBytes; // bytes of a value cut short after them
    } const cases[] = {
        {"two values and a cut third", {9.5, 0.7}, 3},
        {"one value", {9.5}, 0},
        {"no data", {}, 0},
        {"NaN in the last value", {9.5, 1, nan}, 0},
        {"infinity in the first value", {inf, 1, 4}, 0},
    };
    for (const Case& c : cases) {
        Plain b(ThreeParams());
        // 2.5 is neither the default 1 nor a value in the cases, so both a partial recall and a
        // reset to defaults would show.
        b.GetParam(0)->Set(2.5);
        iplug::IByteChunk chunk;
        for (double v : c.values) chunk.Put(&v);
        // The literal holds seven zeros and its terminator, enough for any cut value, which is at
        // most 7 bytes long. The first case gives 2 * 8 + 3 = 19 of the 24 bytes needed.
        chunk.PutBytes("\0\0\0\0\0\0\0", c.extraBytes);
        EXPECT_EQ(b.UnserializeParams(chunk, 0), -1) << c.name;
        EXPECT_EQ(b.GetParam(0)->Value(), 2.5) << c.name << ": nothing is applied";
        EXPECT_EQ(b.GetParam(1)->Value(), 0) << c.name;
        EXPECT_EQ(b.GetParam(2)->Value(), 3) << c.name;
        EXPECT_TRUE(b.changed.empty()) << c.name << ": no change is reported";
    }
    Plain b(ThreeParams());
    iplug::IByteChunk chunk;
    EXPECT_EQ(b.UnserializeParams(chunk, -1), -1) << "a negative start reads nothing";
}

} // namespace
