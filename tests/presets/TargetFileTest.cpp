// The target file format on real files: the reader's table of texts, the number format in any
// locale, loading and writing.
#include "TargetFile.h"

#include "CommaLocale.h"
#include "TestFiles.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <locale>
#include <sstream>

namespace alvemorne::offline {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using alvemorne::test::ReadBytes;
using alvemorne::test::WriteBytes;

// The same curve as text and as numbers. The twelve values all differ and stand in order, so a
// dropped, repeated or shifted band shows up in the comparison.
const std::string kTwelve = "1 2 3 4 5 6 7 8 9 10 11 12";
const BalanceCurve kOneToTwelve = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}};

// Compares each band with exact equality, not within a tolerance, so expected values must be
// written with the decimals that the file keeps. Negative zero equals zero here, so this check
// cannot show a lost or kept minus sign; only a comparison of text can.
void ExpectCurve(const BalanceCurve& actual, const BalanceCurve& expected, const std::string& why) {
    for (int i = 0; i < kBandCount; ++i) EXPECT_EQ(actual[i], expected[i]) << why << ", band " << i + 1;
}

// One row of the reader's table. Rows that expect a failure stop after the error, and the defaults
// of the last three fields are then not looked at.
struct TargetReadCase {
    const char* why;
    std::string text;
    std::string error; // empty: the read succeeds
    std::string name = {};
    std::string source = {};
    BalanceCurve balance = {};
};

// Runs the reader on a string stream, without any file. The two error texts tell the stages apart:
// a first line that is not exactly the header gives one, and a good header without twelve usable
// values gives the other.
TEST(ReadTargetText, ReadsTheTableOfTexts) {
    const std::string header = "Alvemorne target 1\n";
    // Both errors end in the stem handed to the reader as its last argument, not in the name line:
    // the row with name=Bright and no balance line still expects Warm.
    const std::string notTarget = "not an Alvemorne target: Warm";
    const std::string incomplete = "the target has no complete curve: Warm";
    // Both ends of the range, -1000 and 1000, are accepted, while -1000.001 in a later row is not.
    // The 1e-9 must come back unrounded, because the reader keeps the value it parsed and only
    // writing rounds to three decimals.
    const BalanceCurve edges = {{-1000, 1000, 0, -0.5, 1e-9, 3, 4, 5, 6, 7, 8, 9}};
    // The last balance line decides alone. After "1 2" a full line makes the read succeed, but a
    // full line followed by "1 2 3" fails, so the earlier curve is not kept as a fallback. Within
    // a line the first twelve values count and the rest is ignored, which is why "13" or "and
    // more" at the end does no harm, while "six" in sixth place leaves too few values. Rows that
    // end without a line break check that the last line is read all the same.
    const TargetReadCase cases[] = {
        {"plain file", header + "name=Bright\nsource=mix.wav\nbalance=" + kTwelve + "\n", "", "Bright", "mix.wav",
         kOneToTwelve},
        {"CR LF lines", "Alvemorne target 1\r\nname=Bright\r\nsource=in\r\nbalance=" + kTwelve + "\r\n", "",
         "Bright", "in", kOneToTwelve},
        {"no name: the stem", header + "balance=" + kTwelve + "\n", "", "Warm", "", kOneToTwelve},
        {"empty name: the stem", header + "name=\nbalance=" + kTwelve, "", "Warm", "", kOneToTwelve},
        {"13 values: the first twelve", header + "balance=" + kTwelve + " 13\n", "", "Warm", "", kOneToTwelve},
        {"text after the twelfth value is ignored", header + "balance=" + kTwelve + " and more\n", "", "Warm", "",
         kOneToTwelve},
        {"tabs and repeated spaces separate", header + "balance=1\t2  3 4 5 6 7 8 9 10 11 12\n", "", "Warm", "",
         kOneToTwelve},
        {"limits, signs and exponents", header + "balance=-1000 +1000 -0.000 -.5 1e-9 3 4 5 6 7 8 9\n", "",
         "Warm", "", edges},
        {"repeated keys: the later wins",
         header + "name=A\nsource=x\nbalance=9 9 9 9 9 9 9 9 9 9 9 9\nname=B\nsource=y\nbalance=" + kTwelve, "",
         "B", "y", kOneToTwelve},
        {"incomplete then complete: the complete one counts",
         header + "balance=1 2\nbalance=" + kTwelve + "\n", "", "Warm", "", kOneToTwelve},
        {"Balance with a capital is another key", header + "Balance=9 9\nbalance=" + kTwelve, "", "Warm", "",
         kOneToTwelve},
        {"complete then incomplete: the incomplete one counts",
         header + "balance=" + kTwelve + "\nbalance=1 2 3\n", incomplete},
        {"11 values", header + "balance=1 2 3 4 5 6 7 8 9 10 11\n", incomplete},
        {"no balance line", header + "name=Bright\n", incomplete},
        {"empty balance", header + "balance=\n", incomplete},
        {"a word among the values", header + "balance=1 2 3 4 5 six 7 8 9 10 11 12\n", incomplete},
        {"nan", header + "balance=nan 2 3 4 5 6 7 8 9 10 11 12\n", incomplete},
        {"NaN", header + "balance=1 2 3 4 5 6 7 8 9 10 11 NaN\n", incomplete},
        {"inf", header + "balance=1 2 3 inf 5 6 7 8 9 10 11 12\n", incomplete},
        {"-infinity", header + "balance=1 2 3 -infinity 5 6 7 8 9 10 11 12\n", incomplete},
        {"overflowing exponent", header + "balance=1 2 3 4 5 6 7 8 9 10 11 1e400\n", incomplete},
        {"huge but finite", header + "balance=1e300 2 3 4 5 6 7 8 9 10 11 12\n", incomplete},
        {"just beyond the limit", header + "balance=1 2 3 4 5 6 -1000.001 8 9 10 11 12\n", incomplete},
        {"decimal commas", header + "balance=1,5 2,5 3,5 4,5 5,5 6,5 7,5 8,5 9,5 10,5 11,5 12,5\n", incomplete},
        {"hexadecimal", header + "balance=0x10 2 3 4 5 6 7 8 9 10 11 12\n", incomplete},
        {"empty input", "", notTarget},
        {"byte-order mark", "\xEF\xBB\xBF" + header + "balance=" + kTwelve, notTarget},
        {"header with a trailing space", "Alvemorne target 1 \nbalance=" + kTwelve, notTarget},
        {"a preset text", "Alvemorne preset 1\nbalance=" + kTwelve, notTarget},
    };
    for (const TargetReadCase& c : cases) {
        std::istringstream in(c.text);
        SavedTarget target;
        // The target starts with a factory mark and a path, as if it had been used before. The
        // checks below then prove that a successful read resets both fields and does not merely
        // leave them alone.
        target.mFactory = true;
        target.mPath = "/left/over";
        std::string error;
        const bool ok = ReadTargetText(in, target, error, "Warm");
        // An empty expected error stands for success, so this one line checks both directions. The
        // branch below follows the actual result, and the fields of the target are compared only
        // after a successful read.
        EXPECT_EQ(ok, c.error.empty()) << c.why;
        if (ok) {
            EXPECT_EQ(target.mName, c.name) << c.why;
            EXPECT_EQ(target.mSource, c.source) << c.why;
            ExpectCurve(target.mBalance, c.balance, c.why);
            EXPECT_FALSE(target.mFactory) << c.why << ": the reader never marks a target as factory";
            EXPECT_TRUE(target.mPath.empty()) << c.why;
        } else {
            EXPECT_EQ(error, c.error) << c.why;
        }
    }
}

// Compares text, because "-0.000" and "0.000" are equal as numbers. The sign has to be judged
// after rounding: -0.0004 is a negative value, but at three decimals it is zero and must lose its
// minus, while -0.022 keeps it.
TEST(FormatTargetLevel, ThreeDecimalsAndNoNegativeZero) {
    // The row 999.9996 carries through every digit and gains one before the point, giving
    // 1000.000. The row 12345e-7 is 0.0012345 and becomes 0.001, so small values are not written
    // with an exponent.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {-0.022, "-0.022"},  {5.93, "5.930"},       {-28.622, "-28.622"},  {0.0, "0.000"},
        {-0.0, "0.000"},     {-0.0004, "0.000"},    {0.0004, "0.000"},     {1.23456, "1.235"},
        {-1.23456, "-1.235"}, {1000, "1000.000"},   {-1000, "-1000.000"},  {12345e-7, "0.001"},
        {999.9996, "1000.000"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatTargetLevel(c.value), c.text) << c.value;
}

// Number punctuation that would spoil the format in two ways if a stream used it: 1234.5 would
// come out as 1.234,5. The locale that receives the facet owns and deletes it, since it is created
// with the default reference count.
struct CommaPunctuation : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The string holds one byte of value 3, not the digit 3. It stands for groups of three digits,
    // repeated to the left.
    std::string do_grouping() const override { return "\3"; }
};

// The test framework builds a new fixture for each test, so each one works in its own scratch
// folder and no test sees files of another.
class TargetFileTest : public ::testing::Test {
protected:
    // Only composes the path and creates nothing. Tests that write through WriteTargetFile
    // therefore also show that it makes the folder, while tests that place files by hand create
    // the folder first.
    fs::path Folder() const { return fs::path(mScratch.Path()) / "Targets"; }
    test::TempFolder mScratch;
};

// Follows one curve out to the file and back in. The name and source contain line breaks, which
// would otherwise end their lines early and turn the remainder into a line of its own.
TEST_F(TargetFileTest, WriteAndLoadRoundTrip) {
    const BalanceCurve curve = {{-28.6224, -16.6666, -0.0001, 0, 1.4555, 5.93, 3.156, -0.623, -5.99, -7.389,
                                 -7.231, -20.129}};
    std::string error;
    // The line break in the name is treated differently in two places: it becomes a space inside
    // the file and a dash in the file name. An assertion is needed here because everything below
    // reads the written file.
    ASSERT_TRUE(WriteTargetFile(Folder(), "Bright\nvoice", "mix\r.wav", curve, error)) << error;

    const fs::path path = Folder() / "Bright-voice.mwtarget";
    // Comparing the whole content fixes the order of the lines, the single spaces between values,
    // the plain line feeds and the final line break. The third value, -0.0001, must appear as
    // 0.000.
    EXPECT_EQ(ReadBytes(path), "Alvemorne target 1\nname=Bright voice\nsource=mix .wav\n"
                               "balance=-28.622 -16.667 0.000 0.000 1.456 5.930 3.156 -0.623 -5.990 -7.389 -7.231 "
                               "-20.129\n");

    SavedTarget target;
    ASSERT_TRUE(LoadTargetFile(path, target, error)) << error;
    EXPECT_EQ(target.mName, "Bright voice");
    EXPECT_EQ(target.mSource, "mix .wav");
    // Loading from a file fills in the path, whereas reading from a stream leaves it empty.
    EXPECT_EQ(target.mPath, path);
    EXPECT_FALSE(target.mFactory);
    // What comes back is the rounded curve, not the one passed in: -28.6224 returns as -28.622 and
    // -16.6666 as -16.667. Code that compares a curve in memory with its saved copy has to allow
    // for this.
    const BalanceCurve rounded = {{-28.622, -16.667, 0, 0, 1.456, 5.93, 3.156, -0.623, -5.99, -7.389, -7.231,
                                   -20.129}};
    ExpectCurve(target.mBalance, rounded, "values keep three decimals");
}

// An empty source keeps its key with nothing after it, so the file has the same four lines
// whatever the source is. The empty braces give twelve zeros.
TEST_F(TargetFileTest, EmptySourceStillWritesItsLine) {
    std::string error;
    ASSERT_TRUE(WriteTargetFile(Folder(), "Flat", "", BalanceCurve{}, error)) << error;
    EXPECT_EQ(ReadBytes(Folder() / "Flat.mwtarget"),
              "Alvemorne target 1\nname=Flat\nsource=\nbalance=0.000 0.000 0.000 0.000 0.000 0.000 0.000 0.000 0.000 "
              "0.000 0.000 0.000\n");
}

// A slash in a name becomes a dash in the file name, so two different names can lead to one file.
// The second write then succeeds and replaces the first without reporting it.
TEST_F(TargetFileTest, SameFileNameIsReplaced) {
    std::string error;
    ASSERT_TRUE(WriteTargetFile(Folder(), "a/b", "first", kOneToTwelve, error)) << error;
    ASSERT_TRUE(WriteTargetFile(Folder(), "a-b", "second", kOneToTwelve, error)) << error;
    EXPECT_EQ(alvemorne::test::FolderNames(Folder()), std::vector<std::string>{"a-b.mwtarget"});
    SavedTarget target;
    ASSERT_TRUE(LoadTargetFile(Folder() / "a-b.mwtarget", target, error)) << error;
    EXPECT_EQ(target.mName, "a-b");
    EXPECT_EQ(target.mSource, "second");
}

// Writing applies the reader's limits, so that a file which could not be loaded again is not
// produced in the first place.
TEST_F(TargetFileTest, RefusesCurvesTheReaderWouldRefuse) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The value 1000.0001 would be written as 1000.000, which the reader accepts. Its refusal
    // shows that the limit is tested on the value itself, before rounding.
    for (const double bad : {nan, inf, -inf, 1000.0001, -1e300}) {
        BalanceCurve curve = kOneToTwelve;
        // Only the eighth band is bad, and the other eleven are valid. One such value is enough to
        // refuse the whole curve.
        curve[7] = bad;
        std::string error;
        EXPECT_FALSE(WriteTargetFile(Folder(), "Bad", "input", curve, error)) << bad;
        EXPECT_EQ(error, kUnstorableCurveError) << bad;
        EXPECT_FALSE(fs::exists(Folder() / "Bad.mwtarget")) << bad << ": nothing written";
    }
}

// Puts a decimal comma into both the C locale and the C++ locale, because number functions follow
// the first and newly made streams the second. Neither writing nor reading may pick it up.
TEST_F(TargetFileTest, DecimalCommaLocaleChangesNothing) {
    test::ScopedCommaLocale comma;
    ASSERT_TRUE(comma.Active()) << "the test needs the decimal-comma locale";
    // C++ streams follow the global C++ locale, not LC_NUMERIC: give it a decimal comma as well.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaPunctuation));
    // The -1000 is there for the grouping: through a stream with this punctuation it would become
    // -1.000,000. The third value is 123.45.
    const BalanceCurve curve = {{-1.5, 2.25, 1234.5e-1, -0.75, 0, 0, 0, 0, 0, 0, 0, -1000}};
    std::string error;
    // The results are stored and not asserted yet. A failed assertion returns from the test at
    // once, which would leave the comma locale in place for the tests that run afterwards.
    const bool written = WriteTargetFile(Folder(), "Comma", "input", curve, error);
    SavedTarget target;
    // Loading is tried only after a successful write, so the error text still belongs to the step
    // that failed.
    const bool loaded = written && LoadTargetFile(Folder() / "Comma.mwtarget", target, error);
    std::locale::global(previous);

    ASSERT_TRUE(written) << error;
    EXPECT_EQ(ReadBytes(Folder() / "Comma.mwtarget"),
              "Alvemorne target 1\nname=Comma\nsource=input\nbalance=-1.500 2.250 123.450 -0.750 0.000 0.000 0.000 "
              "0.000 0.000 0.000 0.000 -1000.000\n");
    ASSERT_TRUE(loaded) << error;
    // Exact equality holds because no value here has more than three decimals, so nothing was lost
    // in writing.
    ExpectCurve(target.mBalance, curve, "read back in the comma locale");
}

// A missing file, a folder and a file with another header share one error, so callers cannot tell
// them apart by its text. The stem appears without its extension.
TEST_F(TargetFileTest, LoadNamesTheStemAndReadsOnlyRegularFiles) {
    // Creates the parent folder too, which the file written next needs.
    fs::create_directories(Folder() / "Dir.mwtarget");
    WriteBytes(Folder() / "Short.mwtarget", "Alvemorne target 1\nbalance=1 2 3\n");
    struct Case {
        const char* file;
        const char* error;
    } const cases[] = {
        {"Missing.mwtarget", "not an Alvemorne target: Missing"},
        {"Dir.mwtarget", "not an Alvemorne target: Dir"},
        {"Short.mwtarget", "the target has no complete curve: Short"},
    };
    for (const Case& c : cases) {
        SavedTarget target;
        std::string error;
        EXPECT_FALSE(LoadTargetFile(Folder() / c.file, target, error)) << c.file;
        EXPECT_EQ(error, c.error) << c.file;
    }
}

TEST_F(TargetFileTest, NamesAndSourcesThatAreNotUtf8AreReadWithReplacementCharacters) {
    // A name goes into the state chunk, which holds only UTF-8 without zero bytes.
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        const char* why;
        // The body holds whole lines that go between the header and the balance line; an empty one
        // makes the name come from the file name.
        std::string file, body, name, source;
    } const cases[] = {
        {"a Latin-1 name line", "Mine.mwtarget", "name=Caf\xE9\nsource=Mix\xFF.wav\n", "Caf" + fffd,
         "Mix" + fffd + ".wav"},
        {"a Latin-1 file name without a name line", "Caf\xE9.mwtarget", "", "Caf" + fffd, ""},
        {"a zero byte in the name", "Zero.mwtarget", "name=a"s + '\0' + "b\n", "a" + fffd + "b", ""},
        {"a name cut inside a character", "Cut.mwtarget", "name=Air \xE2\x80\n", "Air " + fffd + fffd, ""},
        {"valid UTF-8 stays as it is", "Ok.mwtarget", "name=Caf\xC3\xA9\nsource=\xE2\x80\x93\n",
         "Caf\xC3\xA9", "\xE2\x80\x93"},
    };
    // Replacement works per byte here: the cut sequence E2 80 gives two replacement characters,
    // not one. A zero byte is replaced as well, although it is valid UTF-8. The file name with the
    // byte E9 needs a file system that takes arbitrary bytes in names.
    fs::create_directories(Folder());
    for (const Case& c : cases) {
        WriteBytes(Folder() / c.file, "Alvemorne target 1\n" + c.body + "balance=" + kTwelve + "\n");
        SavedTarget target;
        std::string error;
        ASSERT_TRUE(LoadTargetFile(Folder() / c.file, target, error)) << c.why << ": " << error;
        EXPECT_EQ(target.mName, c.name) << c.why;
        EXPECT_EQ(target.mSource, c.source) << c.why;
    }
}

TEST_F(TargetFileTest, WriteFailureReportsThePath) {
    // A plain file takes the place of the folder, so the folder cannot be created and the write
    // has nowhere to go.
    WriteBytes(Folder(), "in the way");
    std::string error;
    EXPECT_FALSE(WriteTargetFile(Folder(), "Warm", "input", kOneToTwelve, error));
    // A failed write gives the full path, unlike the load errors, which give only the stem.
    EXPECT_EQ(error, "could not write " + (Folder() / "Warm.mwtarget").string());
}

} // namespace
} // namespace alvemorne::offline
