// Extensions, supported-file checks, file names and UTF-8 validation.
#include "ReferenceAudio.h"
#include "Utf8.h"

#include <gtest/gtest.h>

namespace alvemorne {

using ostravelle::platform::IsValidUtf8;
using ostravelle::platform::ReplaceInvalidUtf8;

namespace {

struct ExtensionCase {
    const char* path;
    const char* extension;
    bool supported;
};

// The rows compare exact text, so nothing may be trimmed: "x.wav " keeps its trailing space and is
// refused. Both slash kinds separate folders, even mixed in one path. The row that is not valid
// UTF-8 must give an empty extension although its bytes end in .wav.
const ExtensionCase kExtensionCases[] = {
    {"Song.WAV", ".wav", true},
    {"take.AIFC", ".aifc", true},
    {"x.FLAC", ".flac", true},
    {"mix.wave", ".wave", true},
    {"mix.Aif", ".aif", true},
    {"mix.aiff", ".aiff", true},
    {"/music/final mix.Mp3", ".mp3", true},
    {"C:\\mixes\\final.Wave", ".wave", true},
    {"C:/mixes\\sub/final.flac", ".flac", true},
    {"/music/\xC3\x84RGER.WAV", ".wav", true},  // non-ASCII name, ASCII extension
    {"x.\xC3\x84IFF", ".\xC3\x84iff", false}, // only A..Z are lowered
    {"x.ogg", ".ogg", false},
    {"x.mp4", ".mp4", false},
    {"x.wav.bak", ".bak", false},
    {"x.wav ", ".wav ", false},
    {"archive.tar.GZ", ".gz", false},
    {"README", "", false},
    {".wav", "", false},         // a leading dot starts no extension
    {"/music/.flac", "", false},
    {"..wav", ".wav", true},     // the last dot counts when it is not the first character
    {".", "", false},
    {"..", "", false},
    {"x.", ".", false},
    {"dir.d/file", "", false},   // a dot in a folder name is not the file's
    {"/music/", "", false},
    {"", "", false},
    {"\xFF\xFE.wav", "", false}, // not UTF-8
};

TEST(ReferenceFileName, LowerExtensionAndSupportFollowTheLastDotOfTheFileName) {
    for (const ExtensionCase& c : kExtensionCases) {
        // EXPECT rather than ASSERT lets the remaining rows run after a failure, so the printed
        // path is what identifies the row.
        EXPECT_EQ(LowerExtension(c.path), c.extension) << "path \"" << c.path << "\"";
        EXPECT_EQ(IsSupportedAudioFile(c.path), c.supported) << "path \"" << c.path << "\"";
    }
}

TEST(ReferenceFileName, FileNameIsTheTextAfterTheLastSeparator) {
    const std::pair<const char*, const char*> cases[] = {
        {"/a/b/mix.wav", "mix.wav"}, {"C:\\x\\y.flac", "y.flac"}, {"mix.wav", "mix.wav"},
        {"a/b\\c.mp3", "c.mp3"},     {"/a/b/", ""},               {"", ""},
    };
    for (const auto& [path, name] : cases) EXPECT_EQ(FileNameOfPath(path), name) << "path \"" << path << "\"";
}

// The texts are string views so that a row can carry its own length. A view built from a plain
// literal stops at the first NUL, which is why the embedded NUL row passes the length 3.
struct Utf8Case {
    const char* label;
    std::string_view text;
    bool valid;
    std::string_view replaced;
};

// Each rejected byte becomes its own U+FFFD (EF BF BD), with no merging: the cut-off E2 82 gives
// two and F4 90 80 80 gives four. Some literals are split because a hex escape takes in every hex
// digit after it, so "\x80b" would read as one escape.
const Utf8Case kUtf8Cases[] = {
    {"ASCII", "mix.wav", true, "mix.wav"},
    {"two-byte", "Gr\xC3\xB6\xC3\x9F" "e", true, "Gr\xC3\xB6\xC3\x9F" "e"},
    {"three-byte", "\xE2\x80\x93", true, "\xE2\x80\x93"},
    {"four-byte", "\xF0\x9F\x8E\xB5", true, "\xF0\x9F\x8E\xB5"},
    {"highest code point", "\xF4\x8F\xBF\xBF", true, "\xF4\x8F\xBF\xBF"},
    {"empty", "", true, ""},
    {"embedded NUL", std::string_view("a\0b", 3), true, std::string_view("a\0b", 3)},
    {"stray continuation", "a\x80" "b", false, "a\xEF\xBF\xBD" "b"},
    {"truncated at end", "a\xE2\x82", false, "a\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"overlong two-byte", "\xC0\xAF", false, "\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"overlong three-byte", "\xE0\x80\xAF", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"surrogate", "\xED\xA0\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"above U+10FFFF", "\xF4\x90\x80\x80", false, "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"invalid lead byte", "\xFF" "x", false, "\xEF\xBF\xBD" "x"},
    {"lead without continuation", "\xC3" "x", false, "\xEF\xBF\xBD" "x"},
};

TEST(ReferenceFileName, Utf8ValidationAndReplacement) {
    for (const Utf8Case& c : kUtf8Cases) {
        EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.label;
        EXPECT_EQ(ReplaceInvalidUtf8(c.text), c.replaced) << c.label;
        // This holds whatever the replaced column says: the output of a replacement must itself
        // pass validation.
        EXPECT_TRUE(IsValidUtf8(ReplaceInvalidUtf8(c.text))) << c.label;
    }
}

} // namespace
} // namespace alvemorne
