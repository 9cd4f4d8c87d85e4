// The JSON reader against its grammar, its limits and a real peer's corpus, and JsonQuote.
#include "CommaLocale.h"
#include "Json.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <set>

namespace ostravelle::util {
namespace {

using namespace std::string_literals;

// A document and whether the reader takes it. The text is a std::string so that it can hold a NUL:
// "1\0"s is two bytes long, while a plain literal would end after the 1 and be accepted.
struct AcceptCase {
    const char* name;
    std::string text;
    bool accepted;
};

// Only acceptance is compared here; the values are checked in the cases below. Form feed is listed
// because std::isspace counts it as a space while JSON has just four whitespace bytes. "nullx" and
// "1 2" check that nothing may follow the top-level value except whitespace.
TEST(JsonReader, AcceptsExactlyTheGrammar) {
    const AcceptCase cases[] = {
        {"empty text", "", false},
        {"only spaces", "   ", false},
        {"number with spaces around", "  7  ", true},
        {"all four whitespace bytes", "\t\r\n [ ]\n\r\t ", true},
        {"form feed is not whitespace", "\f[]", false},
        {"array with trailing comma", "[1,]", false},
        {"object with trailing comma", R"({"a":1,})", false},
        {"object starting with a comma", R"({,"a":1})", false},
        {"elements separated by a space", "[1 2]", false},
        {"key without colon", R"({"a" 1})", false},
        {"key that is not a string", "{a:1}", false},
        {"empty array", "[]", true},
        {"empty object", "{}", true},
        {"array holding a space", "[ ]", true},
        {"object holding a space", "{ }", true},
        {"two top-level values", "1 2", false},
        {"letter straight after true", "[truex]", false},
        {"letter after top-level null", "nullx", false},
        {"capital literal", "TRUE", false},
        {"mixed-case literal", "nUll", false},
        {"literal cut short", "nul", false},
        {"false cut short", "[fals]", false},
        {"unclosed array", "[1", false},
        {"unclosed object", R"({"a":1)", false},
        {"unclosed string", R"(")", false},
        {"nested containers", R"({"a":[1,{"b":null}],"c":"d"})", true},
        {"NUL after the value", "1\0"s, false},
    };
    for (const AcceptCase& c : cases) {
        EXPECT_EQ(ParseJson(c.text).has_value(), c.accepted) << c.name;
    }
}

// Nested(2, "1") gives "[[1]]". The closing brackets always match the opening ones, so a refusal
// comes from the depth and not from an unclosed array.
std::string Nested(int arrays, const std::string& innermost) {
    return std::string(arrays, '[') + innermost + std::string(arrays, ']');
}

// Depth counts from 0 at the top-level value, and every value counts, not just containers. Nine
// arrays sit at depths 0 to 8 and pass while the innermost is empty; a number inside it would be
// at depth 9 and is refused. Eight arrays leave depth 8 free for the number.
TEST(JsonReader, NestsEightDeepButNotNine) {
    EXPECT_TRUE(ParseJson(Nested(9, ""))) << "nine arrays, innermost empty: deepest value at depth 8";
    EXPECT_FALSE(ParseJson(Nested(9, "1"))) << "nine arrays around a number: the number sits at depth 9";
    EXPECT_FALSE(ParseJson(Nested(10, ""))) << "ten arrays: an empty array at depth 9";
    EXPECT_TRUE(ParseJson(Nested(8, "1"))) << "eight arrays around a number";
    EXPECT_TRUE(ParseJson(R"({"a":{"b":{"c":{"d":{"e":{"f":{"g":{"h":1}}}}}}}})")) << "objects to depth 8";
    EXPECT_FALSE(ParseJson(R"({"a":{"b":{"c":{"d":{"e":{"f":{"g":{"h":{"i":1}}}}}}}}})")) << "objects to depth 9";
    // The text is unclosed and would be refused anyway. What matters is that the reader returns:
    // without the limit, a reader that recurses once per bracket could run out of stack.
    EXPECT_FALSE(ParseJson(std::string(100000, '['))) << "a hundred thousand open brackets stop at the limit";
}

// mObject keeps the members in document order, duplicates included, so the second "k" is at index
// 2. Find returns a pointer to the first match, or null if there is none. The empty string is a
// key like any other.
TEST(JsonReader, KeepsDuplicateKeysAndFindsTheFirst) {
    const auto root = ParseJson(R"({"k":1,"other":true,"k":2,"":"empty"})");
    ASSERT_TRUE(root);
    ASSERT_EQ(root->mObject.size(), 4u);
    EXPECT_EQ(root->mObject[0].first, "k");
    EXPECT_EQ(root->mObject[2].first, "k");
    EXPECT_EQ(root->mObject[2].second.mNumber, 2.0);
    const JsonValue* found = root->Find("k");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->mNumber, 1.0);
    ASSERT_NE(root->Find(""), nullptr);
    EXPECT_EQ(root->Find("")->mString, "empty");
    EXPECT_EQ(root->Find("K"), nullptr) << "keys compare byte for byte";
    // The key searched for is two bytes, k and NUL. A comparison as C strings would stop at the
    // NUL and wrongly match "k".
    EXPECT_EQ(root->Find("k\0"s), nullptr) << "a longer key does not match";

    const auto array = ParseJson(R"([{"k":1}])");
    ASSERT_TRUE(array);
    // Find looks only at the members of the value itself: on an array it gives null, even though
    // an element has the key.
    EXPECT_EQ(array->Find("k"), nullptr) << "Find on an array";
}

TEST(JsonReader, FillsOnlyTheFieldOfItsKind) {
    const auto root = ParseJson(R"([null,true,false,-2.5,"s",[1],{"a":0}])");
    ASSERT_TRUE(root);
    const auto& v = root->mArray;
    ASSERT_EQ(v.size(), 7u);
    // Listed in the order of the elements above, so kinds[i] belongs to v[i].
    const JsonKind kinds[] = {JsonKind::Null,   JsonKind::Bool,  JsonKind::Bool,  JsonKind::Number,
                              JsonKind::String, JsonKind::Array, JsonKind::Object};
    for (std::size_t i = 0; i < v.size(); ++i) EXPECT_EQ(v[i].mKind, kinds[i]) << "element " << i;
    EXPECT_TRUE(v[1].mBool);
    EXPECT_FALSE(v[2].mBool);
    EXPECT_EQ(v[3].mNumber, -2.5);
    EXPECT_EQ(v[4].mString, "s");
    // Reading the wrong field gives a plausible 0 or empty string and no error, so callers have to
    // look at mKind first, as LocalTestServer does for its ports.
    EXPECT_EQ(v[4].mNumber, 0.0) << "a string leaves the number at its default";
    EXPECT_TRUE(v[3].mString.empty()) << "a number leaves the string empty";
    EXPECT_EQ(v[5].mArray.size(), 1u);
    EXPECT_EQ(v[6].mObject.size(), 1u);
}

// A number's text and the exact double it must give; the comparison allows no tolerance.
struct NumberCase {
    const char* text;
    double value;
};

// Numbers out of range are accepted: too large gives infinity, too small gives zero, both with
// their sign. The exponent alone cannot decide this: 0.0000000000000000000001e330 is 1e-22 times
// 1e330, a finite 1e308. One exponent is too long for any built-in integer, yet must still end as
// infinity. 4.9e-324 is the smallest positive double; 2.4e-324 is less than half of it and rounds
// to zero.
TEST(JsonReader, ReadsNumbersAsTheNearestDouble) {
    const double inf = std::numeric_limits<double>::infinity();
    const NumberCase cases[] = {
        {"0", 0.0},
        {"-0", -0.0},
        {"1E+2", 100.0},
        {"1e2", 100.0},
        {"1.5e-3", 0.0015},
        {"-12.25", -12.25},
        {"123456789012345678901234567890", 1.2345678901234568e29},
        {"1e400", inf},
        {"-1e400", -inf},
        {"1e-400", 0.0},
        {"-1e-400", -0.0},
        {"123.456e-789", 0.0},
        {"0.4e00669999999999999999999999999999999999999999", inf},
        {"0.0000000000000000000001e330", 1e308},
        {"1e-310", 1e-310},
        {"4.9e-324", 4.9e-324},
        {"2.4e-324", 0.0},
        {"1.7976931348623157e308", 1.7976931348623157e308},
        {"1.8e308", inf},
    };
    for (const NumberCase& c : cases) {
        const auto root = ParseJson(c.text);
        ASSERT_TRUE(root) << c.text;
        EXPECT_EQ(root->mKind, JsonKind::Number) << c.text;
        EXPECT_EQ(root->mNumber, c.value) << c.text;
        // -0.0 and 0.0 compare equal, so the check above cannot tell "-0" from "0"; the sign bit
        // can.
        EXPECT_EQ(std::signbit(root->mNumber), std::signbit(c.value)) << "sign of " << c.text;
    }
    // std::strtod would take several of these, such as "+1", ".5", "0x10", "Infinity" and "NaN",
    // so converting successfully is not enough: the text has to be held against the JSON grammar.
    for (const char* bad : {"01", "1.", ".5", "1e", "1e+", "+1", "-", "--1", "0x10", "Infinity", "NaN", "1.e5", "-.5"}) {
        EXPECT_FALSE(ParseJson(bad)) << bad;
    }
}

// The literal includes its quotation marks. In bytes, nullopt means the literal is refused, which
// is different from an accepted empty string.
struct StringCase {
    const char* name;
    std::string literal;
    std::optional<std::string> bytes;
};

TEST(JsonReader, DecodesStringLiterals) {
    const StringCase cases[] = {
        {"U+00E9 escape", R"("\u00e9")", "\xC3\xA9"},
        {"U+00E9 escape in capitals", R"("\u00E9")", "\xC3\xA9"},
        {"two-byte edge U+07FF", R"("\u07FF")", "\xDF\xBF"},
        {"three-byte U+0800", R"("\u0800")", "\xE0\xA0\x80"},
        {"U+FFFF", R"("\uFfFf")", "\xEF\xBF\xBF"},
        {"surrogate pair for U+1F600", R"("\uD83D\uDE00")", "\xF0\x9F\x98\x80"},
        {"highest pair U+10FFFF", R"("\uDBFF\uDFFF")", "\xF4\x8F\xBF\xBF"},
        {"U+0000 gives a NUL", R"("\u0000")", "\0"s},
        {"short escapes", R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
        {"raw byte 0xFF passes", "\"\xFF\"", "\xFF"},
        {"raw DEL passes", "\"\x7F\"", "\x7F"},
        {"raw UTF-8 passes", "\"\xE6\x97\xA5\"", "\xE6\x97\xA5"},
        {"lone low surrogate", R"("\uDE00")", std::nullopt},
        {"high surrogate then letter", R"("\uD83Da")", std::nullopt},
        {"high surrogate then non-low escape", R"("\uD83D\u0041")", std::nullopt},
        {"high surrogate then two high", R"("\uD83D\uD83D")", std::nullopt},
        {"high surrogate at the end", R"("\uD83D")", std::nullopt},
        {"short hex", R"("\u12")", std::nullopt},
        {"non-hex digit", R"("\u12G4")", std::nullopt},
        {"unknown escape", R"("\x41")", std::nullopt},
        {"escaped apostrophe", R"("\'")", std::nullopt},
        {"raw TAB", "\"a\tb\"", std::nullopt},
        {"raw LF", "\"a\nb\"", std::nullopt},
        {"raw NUL", "\"a\0b\""s, std::nullopt},
        {"backslash at the end", "\"\\", std::nullopt},
    };
    for (const StringCase& c : cases) {
        const auto root = ParseJson(c.literal);
        // Stops the test on a mismatch, so below a parsed root also means that c.bytes holds a
        // value and may be dereferenced.
        ASSERT_EQ(root.has_value(), c.bytes.has_value()) << c.name;
        if (root) {
            EXPECT_EQ(root->mKind, JsonKind::String) << c.name;
            EXPECT_EQ(root->mString, *c.bytes) << c.name;
        }
    }
}

TEST(JsonQuote, WritesTheEscapesOfItsTable) {
    EXPECT_EQ(JsonQuote("a\"\x01"), "\"a\\\"\\u0001\"") << "a, quotation mark, 0x01";
    EXPECT_EQ(JsonQuote("a\"\x01").size(), 11u);
    EXPECT_EQ(JsonQuote(""), "\"\"");
    EXPECT_EQ(JsonQuote("\\\n\r\t"), R"("\\\n\r\t")");
    EXPECT_EQ(JsonQuote("\x08\x1F\x0C"s), R"("\u0008\u001f\u000c")");
    EXPECT_EQ(JsonQuote("\0"s), R"("\u0000")");
    // No raw byte of 0x80 or above is escaped or validated, which is what lets the round trip
    // below work for text that is not UTF-8.
    EXPECT_EQ(JsonQuote("/\x7F\xC3\xA9\xFF"), "\"/\x7F\xC3\xA9\xFF\"") << "slash, DEL and high bytes unchanged";
}

TEST(JsonQuote, RoundTripsArbitraryBytes) {
    // All 256 byte values in one string, so each escape and each unescaped byte is met at least
    // once, whatever the random samples contain.
    std::string everyByte;
    for (int b = 0; b < 256; ++b) everyByte += static_cast<char>(b);
    std::vector<std::string> samples = {"", everyByte};
    // The standard fixes the output of std::mt19937 for a given seed, so a failing sample comes
    // back on every run.
    std::mt19937 random(20240611);
    for (int i = 0; i < 300; ++i) {
        // Lengths run from 0 to 63. The string is filled with NULs first and then overwritten byte
        // by byte with the low bits of each draw.
        std::string bytes(random() % 64, '\0');
        for (char& c : bytes) c = static_cast<char>(random());
        samples.push_back(bytes);
    }
    for (const std::string& bytes : samples) {
        const std::string quoted = JsonQuote(bytes);
        JsonReader reader{quoted};
        std::string back;
        // The message gives just the length, because the bytes themselves may be unprintable.
        ASSERT_TRUE(reader.ParseString(back)) << "quoted form of " << bytes.size() << " bytes parses";
        // The position must be just past the last byte. An unescaped quotation mark inside the
        // text would end the literal early and leave it short of that.
        EXPECT_EQ(reader.mPos, quoted.size()) << "the literal ends at its closing quote";
        EXPECT_EQ(back, bytes);
        // The same text once more as a whole document, so the string is read the same way through
        // both entry points.
        const auto asDocument = ParseJson(quoted);
        ASSERT_TRUE(asDocument);
        EXPECT_EQ(asDocument->mString, bytes);
    }
}

// --- the public JSONTestSuite corpus ---

// What the reader's rules decide for the corpus's implementation-defined cases.
const std::map<std::string, bool>& ImplementationCases() {
    // Keyed by file name; true means accepted. It is built on the first call and returned by
    // reference, so that find() and end() from separate calls belong to the same map and may be
    // compared.
    static const std::map<std::string, bool> cases = {
        // Out-of-range numbers become infinity or zero.
        {"i_number_double_huge_neg_exp.json", true},
        {"i_number_huge_exp.json", true},
        {"i_number_neg_int_huge_exp.json", true},
        {"i_number_pos_double_huge_exp.json", true},
        {"i_number_real_neg_overflow.json", true},
        {"i_number_real_pos_overflow.json", true},
        {"i_number_real_underflow.json", true},
        {"i_number_too_big_neg_int.json", true},
        {"i_number_too_big_pos_int.json", true},
        {"i_number_very_big_negative_int.json", true},
        // Escaped surrogates must pair up.
        {"i_object_key_lone_2nd_surrogate.json", false},
        {"i_string_1st_surrogate_but_2nd_missing.json", false},
        {"i_string_1st_valid_surrogate_2nd_invalid.json", false},
        {"i_string_incomplete_surrogate_and_escape_valid.json", false},
        {"i_string_incomplete_surrogate_pair.json", false},
        {"i_string_incomplete_surrogates_escape_valid.json", false},
        {"i_string_invalid_lonely_surrogate.json", false},
        {"i_string_invalid_surrogate.json", false},
        {"i_string_inverted_surrogates_U+1D11E.json", false},
        {"i_string_lone_second_surrogate.json", false},
        // Raw bytes of 0x80 and above pass unchecked.
        {"i_string_UTF-8_invalid_sequence.json", true},
        {"i_string_UTF8_surrogate_U+D800.json", true},
        {"i_string_invalid_utf-8.json", true},
        {"i_string_iso_latin_1.json", true},
        {"i_string_lone_utf8_continuation_byte.json", true},
        {"i_string_not_in_unicode_range.json", true},
        {"i_string_overlong_sequence_2_bytes.json", true},
        {"i_string_overlong_sequence_6_bytes.json", true},
        {"i_string_overlong_sequence_6_bytes_null.json", true},
        {"i_string_truncated-utf-8.json", true},
        // UTF-16 texts, a byte-order mark and deep nesting are refused.
        {"i_string_UTF-16LE_with_BOM.json", false},
        {"i_string_utf16BE_no_BOM.json", false},
        {"i_string_utf16LE_no_BOM.json", false},
        {"i_structure_500_nested_arrays.json", false},
        {"i_structure_UTF-8_BOM_empty_object.json", false},
    };
    return cases;
}

// The first letter of a file's name decides: y must be accepted, n must be rejected, and i follows
// the table above. The checks after the loop make sure that the folder and the table cover each
// other.
TEST(JsonCorpus, DecidesEveryCaseOfJsonTestSuite) {
    namespace fs = std::filesystem;
    std::set<std::string> seenImplementationCases;
    std::map<char, int> filesByPrefix;
    for (const auto& entry : fs::directory_iterator(ALVEMORNE_JSON_CORPUS_DIR)) {
        const std::string name = entry.path().filename().string();
        // Skips whatever is not named like a case, such as a readme or a licence beside the
        // corpus.
        if (name.size() < 2 || name[1] != '_' || entry.path().extension() != ".json") continue;
        // Read as bytes, since some cases hold NULs, UTF-16 or broken UTF-8 that must reach the
        // reader unchanged.
        const std::string text = alvemorne::test::ReadBytes(entry.path());
        const bool accepted = ParseJson(text).has_value();
        ++filesByPrefix[name[0]];
        switch (name[0]) {
        case 'y': EXPECT_TRUE(accepted) << name << " must be accepted"; break;
        case 'n': EXPECT_FALSE(accepted) << name << " must be rejected"; break;
        case 'i': {
            const auto decided = ImplementationCases().find(name);
            // A case without an entry ends the test here, before the end iterator could be
            // dereferenced on the next line.
            ASSERT_NE(decided, ImplementationCases().end()) << name << " has no decision in the table";
            EXPECT_EQ(accepted, decided->second) << name;
            seenImplementationCases.insert(name);
            break;
        }
        // A file such as "x_new.json" passes the name filter but has no rule, so it is reported
        // and not ignored.
        default: ADD_FAILURE() << "unexpected corpus file " << name;
        }
    }
    // The whole corpus: a case lost from the folder would go unnoticed otherwise.
    EXPECT_EQ(filesByPrefix['y'], 95) << "accepted cases in the corpus folder";
    EXPECT_EQ(filesByPrefix['n'], 188) << "rejected cases in the corpus folder";
    EXPECT_EQ(filesByPrefix['i'], 35) << "implementation-defined cases in the corpus folder";
    // Together with the loop below this catches table entries without a file; the lookup in the
    // switch catches files without an entry.
    EXPECT_EQ(ImplementationCases().size(), 35u);
    for (const auto& [name, expected] : ImplementationCases()) {
        EXPECT_TRUE(seenImplementationCases.count(name)) << name << " is missing from the corpus folder";
    }
}

TEST(JsonCorpus, RebuiltByteFixturesHoldTheirRawBytes) {
    // The npm package had replaced these bytes with U+FFFD; the fixtures carry the originals.
    const std::pair<const char*, std::string> fixtures[] = {
        {"i_string_iso_latin_1.json", "[\"\xE9\"]"},
        {"i_string_UTF-16LE_with_BOM.json", "\xFF\xFE[\0\"\0\xE9\0\"\0]\0"s},
        {"n_structure_incomplete_UTF8_BOM.json", "\xEF\xBB{}"},
    };
    // The corpus test would not notice a swapped byte in the Latin-1 file: U+FFFD is also made of
    // bytes from 0x80 up, so the file would be accepted either way. Only comparing the bytes shows
    // it.
    for (const auto& [name, bytes] : fixtures) {
        EXPECT_EQ(alvemorne::test::ReadBytes(std::filesystem::path(ALVEMORNE_JSON_CORPUS_DIR) / name), bytes) << name;
    }
    const auto latin = ParseJson("[\"\xE9\"]");
    ASSERT_TRUE(latin);
    EXPECT_EQ(latin->mArray.at(0).mString, "\xE9") << "the raw byte stays in the string";
}

// --- numbers whatever the host's locale ---

TEST(JsonReader, ReadsNumbersInTheClassicFormatUnderACommaLocale) {
    // Held in an optional so that the locale can be ended in the middle of the test; if an ASSERT
    // returns early, the optional's destructor ends it.
    std::optional<alvemorne::test::ScopedCommaLocale> comma(std::in_place);
    ASSERT_TRUE(comma->Active()) << "a locale with a decimal comma could be made";
    // std::strtod follows the C locale's decimal sign: with a comma it stops at the point and
    // gives 1. This has to be sampled while the locale is active, and without it the test could
    // pass with no comma locale in effect.
    const bool commaBites = std::strtod("1.5", nullptr) == 1.0;

    const auto root = ParseJson("[1.5,-2.25e3,0.1]");
    // Ended once the parsing is done and before the results are checked, so the checks and their
    // messages no longer run under the comma locale.
    comma.reset();
    ASSERT_TRUE(commaBites) << "the locale really reads 1.5 as 1";
    ASSERT_TRUE(root);
    EXPECT_EQ(root->mArray.at(0).mNumber, 1.5);
    EXPECT_EQ(root->mArray.at(1).mNumber, -2250.0);
    EXPECT_EQ(root->mArray.at(2).mNumber, 0.1);
}

} // namespace
} // namespace ostravelle::util
