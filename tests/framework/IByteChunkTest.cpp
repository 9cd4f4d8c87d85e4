// IByteChunk: little-endian layout, texts, and reads that do not fit.
#include "IByteChunk.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

using iplug::IByteChunk;

namespace {

// Pins down the byte layout of IByteChunk and what its reads do at the edges. Appends return the
// new size of the chunk, and reads return the position after what they read, so calls can be
// chained. A read that does not fit returns -1 and leaves its target as it was, even where
// position plus size would overflow 32 bits.
TEST(IByteChunkWrite, ValuesAreLittleEndian) {
    IByteChunk c;
    const int32_t tag = 0x4D575331; // 'MWS1'
    EXPECT_EQ(c.Put(&tag), 4);
    const double one = 1.0;
    EXPECT_EQ(c.Put(&one), 12);
    // The tag comes lowest byte first. The double 1.0 has the bits 0x3FF0000000000000, so its two
    // non-zero bytes come last.
    const uint8_t expected[] = {0x31, 0x53, 0x57, 0x4D, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
    ASSERT_EQ(c.Size(), int(sizeof expected));
    EXPECT_EQ(std::memcmp(c.GetData(), expected, sizeof expected), 0);
}

TEST(IByteChunkWrite, RoundTripOfEveryKind) {
    IByteChunk c;
    const int32_t i = -123456;
    const double d = -0.1;
    const uint32_t u = 0xFF112233u;
    c.Put(&i);
    c.PutStr("Mix ünd.wav");
    c.Put(&d);
    c.PutStr("");
    c.Put(&u);
    int32_t i2 = 0;
    double d2 = 0;
    uint32_t u2 = 0;
    // Starts as "x", so reading the empty text must really clear it.
    std::string s, empty = "x";
    // Each read begins where the one before ended, so a wrong length anywhere shifts the rest and
    // the final position misses Size().
    int pos = c.Get(&i2, 0);
    pos = c.GetStr(s, pos);
    pos = c.Get(&d2, pos);
    pos = c.GetStr(empty, pos);
    pos = c.Get(&u2, pos);
    EXPECT_EQ(pos, c.Size());
    EXPECT_EQ(i2, i);
    EXPECT_EQ(s, "Mix ünd.wav");
    EXPECT_EQ(d2, d);
    EXPECT_EQ(empty, "");
    EXPECT_EQ(u2, u);
}

TEST(IByteChunkWrite, RefusedAppendsReportZero) {
    IByteChunk c;
    EXPECT_EQ(c.PutBytes("abc", -1), 0);
    EXPECT_EQ(c.Size(), 0);
    EXPECT_EQ(c.PutBytes("abc", 3), 3);
    IByteChunk d;
    d.PutChunk(&c);
    EXPECT_TRUE(d.IsEqual(c));
}

// A chunk of 8 bytes: an int32 text count of 100 followed by 4 bytes.
IByteChunk EightBytes() {
    IByteChunk c;
    const int32_t n = 100;
    c.Put(&n);
    c.PutBytes("abcd", 4);
    return c;
}

struct ShortRead {
    const char* name;
    int pos;
};

TEST(IByteChunkRead, EveryReadPastTheEndGivesMinusOneAndCopiesNothing) {
    const IByteChunk c = EightBytes();
    // A read of 4 bytes at 5 ends at 9, one past the chunk. At INT_MAX - 2 the sum no longer fits
    // in 32 bits, and a wrapped negative result would pass a simple comparison with the size.
    const ShortRead cases[] = {
        {"negative position", -1},
        {"most negative position", INT_MIN},
        {"at the end", 8},
        {"straddling the end by one byte", 5},
        {"far past the end", 1000},
        {"position + size overflows 32 bits", INT_MAX - 2},
        {"position INT_MAX", INT_MAX},
    };
    for (const ShortRead& r : cases) {
        int32_t i = 7;
        EXPECT_EQ(c.Get(&i, r.pos), -1) << "int32, " << r.name;
        EXPECT_EQ(i, 7) << "int32 untouched, " << r.name;
        double d = 7;
        // The in-range case uses position 1 for the double, so that 1 + 8 = 9 also oversteps the
        // end by a single byte.
        EXPECT_EQ(c.Get(&d, r.pos < 5 && r.pos >= 0 ? 1 : r.pos), -1) << "double, " << r.name;
        EXPECT_EQ(d, 7) << "double untouched, " << r.name;
        char bytes[4] = {'x', 'x', 'x', 'x'};
        EXPECT_EQ(c.GetBytes(bytes, 4, r.pos), -1) << "bytes, " << r.name;
        EXPECT_EQ(std::string(bytes, 4), "xxxx") << "bytes untouched, " << r.name;
    }
}

TEST(IByteChunkRead, ReadsThatFitExactly) {
    const IByteChunk c = EightBytes();
    int32_t i = 0;
    EXPECT_EQ(c.Get(&i, 4), 8) << "the last four bytes";
    double d = 0;
    EXPECT_EQ(c.Get(&d, 0), 8) << "the whole chunk";
    char none = 'x';
    // Position 8 equals the size, which is valid as long as nothing is read there.
    EXPECT_EQ(c.GetBytes(&none, 0, 8), 8) << "zero bytes at the end";
    EXPECT_EQ(c.GetBytes(&none, -1, 0), -1) << "a negative size";
}

TEST(IByteChunkRead, TextsThatDoNotFit) {
    std::string s = "kept";
    EXPECT_EQ(EightBytes().GetStr(s, 0), -1) << "count 100 beyond 4 bytes";
    EXPECT_EQ(s, "kept");

    IByteChunk huge;
    const int32_t n = INT_MAX;
    huge.Put(&n);
    huge.PutBytes("ab", 2);
    EXPECT_EQ(huge.GetStr(s, 0), -1) << "count INT_MAX: position + count overflows 32 bits";
    EXPECT_EQ(s, "kept");

    IByteChunk cut;
    cut.PutBytes("\x02\x00", 2);
    EXPECT_EQ(cut.GetStr(s, 0), -1) << "the count itself does not fit";
    EXPECT_EQ(s, "kept");
}

TEST(IByteChunkRead, TextCountsAndZeroBytes) {
    IByteChunk c;
    const int32_t negative = -5;
    c.Put(&negative);
    const int32_t five = 5;
    c.Put(&five);
    // The length is given because the text holds a zero byte.
    c.PutBytes("ab\0cd", 5);
    std::string s = "x";
    int pos = c.GetStr(s, 0);
    EXPECT_EQ(pos, 4) << "a negative count reads as an empty text after the count";
    EXPECT_EQ(s, "");
    pos = c.GetStr(s, pos);
    // The text starts at 8, after two counts of 4 bytes, and 8 + 5 = 13, although only "ab" is
    // kept.
    EXPECT_EQ(pos, 13) << "the position passes every counted byte";
    EXPECT_EQ(s, "ab") << "the text ends at its first zero byte";
}

TEST(IByteChunkResize, GrowsWithZerosAndTruncates) {
    IByteChunk c;
    EXPECT_EQ(c.Resize(3), 3);
    EXPECT_EQ(c.GetData()[2], 0);
    // A negative size is refused and the old size reported.
    EXPECT_EQ(c.Resize(-2), 3);
    EXPECT_EQ(c.Resize(1), 1);
    c.Clear();
    EXPECT_EQ(c.Size(), 0);
}

} // namespace
