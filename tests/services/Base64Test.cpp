// Base64 against the RFC 4648 vectors, its strict decoding rules and round trips.
#include "Base64.h"

#include <gtest/gtest.h>

#include <random>

namespace ostravelle::util {
namespace {

// Takes the length from the view, so a literal passed in ends at its first zero byte. The vectors
// here contain none.
std::vector<std::uint8_t> Bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

// Lengths of zero to six bytes cover each padding twice or more: one byte left over gives two
// pads, two give one. The last vector reaches the two symbols of the alphabet: FB FF splits into
// the six-bit values 62, 63 and 60, which are +, / and 8.
TEST(Base64, EncodesAndDecodesTheStandardVectors) {
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xFB\xFF", "+/8="},
    };
    for (const auto& [plain, encoded] : vectors) {
        EXPECT_EQ(Base64Encode(Bytes(plain)), encoded) << "encoding " << plain;
        std::vector<std::uint8_t> decoded = {0xAA}; // stale content must be cleared
        EXPECT_TRUE(Base64Decode(encoded, decoded)) << "decoding " << encoded;
        EXPECT_EQ(decoded, Bytes(plain)) << "decoding " << encoded;
    }
}

// Only the first text has a length that is not a multiple of four. The others have four or eight
// characters, so a length check alone would let them through and each must be refused for its
// characters or the place of its pads.
TEST(Base64, RefusesEverythingButStrictText) {
    const std::pair<const char*, const char*> refused[] = {
        {"Zm9vY", "five characters"},
        {"Zm9v\nYmE", "a line break"},
        {"Zm9vYmF\r", "a carriage return"},
        {"Zm 9", "a space"},
        {"Zg=a", "a pad before a non-pad character"},
        {"Zg==Zm9v", "a pad in a group before the last"},
        {"Z===", "three pads"},
        {"====", "only pads"},
        {"=Zg=", "a pad first"},
        {"Zm-v", "the URL-safe minus"},
        {"Zm_v", "the URL-safe underscore"},
        {"Zm9\xC3", "a high byte"},
    };
    for (const auto& [text, why] : refused) {
        std::vector<std::uint8_t> out;
        EXPECT_FALSE(Base64Decode(text, out)) << why;
    }
}

// In "Zh==" the h is 33, binary 100001. Its top two bits complete the byte for f and the low four
// are dropped, so it decodes like "Zg==". Different texts can thus give the same bytes, and
// encoding again need not return the original text.
TEST(Base64, AcceptsANonCanonicalLastCharacter) {
    std::vector<std::uint8_t> out;
    ASSERT_TRUE(Base64Decode("Zh==", out)) << "unused low bits set before two pads";
    EXPECT_EQ(out, Bytes("f"));
    ASSERT_TRUE(Base64Decode("Zm9=", out)) << "unused low bits set before one pad";
    EXPECT_EQ(out, Bytes("fo"));
}

TEST(Base64, RoundTripsAnyBytes) {
    std::vector<std::uint8_t> everyByte;
    // The counter is an int because an eight-bit one would wrap from 255 to 0 and the loop would
    // not end.
    for (int b = 0; b < 256; ++b) everyByte.push_back(static_cast<std::uint8_t>(b));
    std::vector<std::vector<std::uint8_t>> samples = {{}, everyByte};
    // A fixed seed gives the same samples in each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (std::size_t length = 1; length < 40; ++length) {
        std::vector<std::uint8_t> bytes(length);
        for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
        samples.push_back(bytes);
    }
    for (const auto& bytes : samples) {
        const std::string text = Base64Encode(bytes);
        // Each started group of three bytes takes four characters: 256 bytes make 86 groups and
        // 344 characters, and no bytes make none.
        EXPECT_EQ(text.size(), 4 * ((bytes.size() + 2) / 3)) << bytes.size() << " bytes";
        std::vector<std::uint8_t> back;
        ASSERT_TRUE(Base64Decode(text, back)) << bytes.size() << " bytes";
        EXPECT_EQ(back, bytes) << bytes.size() << " bytes";
    }
}

} // namespace
} // namespace ostravelle::util
