// The tone display's texts and row arithmetic: grid, grip and card formats, typed-entry texts,
// snapping, wheel and drag steps, and the status line's choices.
#include "ToneDisplayText.h"

#include "CommaLocale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <string>

namespace {

using namespace alvemorne::editor;
using alvemorne::plugin::DisplayReading;

// Frequencies from 1000 Hz up are written in k without a decimal, and positive levels carry an
// explicit plus, so 1000 gives "1k" and 12 gives "+12".
TEST(ToneDisplayText, GridLabels) {
    const struct {
        double hz;
        const char* text;
    } hz[] = {{50, "50"}, {100, "100"}, {200, "200"}, {500, "500"}, {1000, "1k"}, {2000, "2k"}, {5000, "5k"}, {10000, "10k"}};
    for (const auto& c : hz) EXPECT_STREQ(GridHzText(c.hz).c_str(), c.text);
    const struct {
        int db;
        const char* text;
    } db[] = {{12, "+12"}, {6, "+6"}, {3, "+3"}, {-3, "-3"}, {-6, "-6"}, {-12, "-12"}};
    for (const auto& c : db) EXPECT_STREQ(GridDbText(c.db).c_str(), c.text);
}

// The k form is chosen from the raw value, before rounding: 999.6 is still below 1000, so it
// prints as whole hertz, "1000", and not "1.0k". Above that, one decimal is kept only while it
// would not round up to 10.0: 9949.99 gives "9.9k", while 9950 already gives "10k".
TEST(ToneDisplayText, GripTexts) {
    const struct {
        double hz;
        const char* text;
    } cases[] = {
        {20, "20"},         {99.4, "99"},        {999.6, "1000"}, {1000, "1.0k"},  {1549, "1.5k"},
        {9949.99, "9.9k"},  {9950, "10k"},       {12499, "12k"},  {20000, "20k"},
    };
    for (const auto& c : cases) EXPECT_STREQ(GripText(c.hz).c_str(), c.text) << c.hz << " Hz";
}

TEST(ToneDisplayText, RowValuesByKind) {
    struct Case {
        int kind;
        double value;
        // The text drawn on the row, with its unit and, for dB kinds, a sign.
        const char* shown;
        // The text put up for editing: no unit and no plus, and frequencies stay in whole hertz
        // even where the row shows kHz, so 12345.6 is drawn as "12.35 kHz" but edited as "12346".
        const char* entry;
    };
    const Case cases[] = {
        {kRowHz, 999, "999 Hz", "999"},
        {kRowHz, 1000, "1.00 kHz", "1000"},
        {kRowHz, 12345.6, "12.35 kHz", "12346"},
        {kRowHz, 60, "60 Hz", "60"},
        {kRowGainDb, 2.3, "+2.3 dB", "2.3"},
        {kRowGainDb, -12, "-12.0 dB", "-12.0"},
        {kRowGainDb, 0, "+0.0 dB", "0.0"},
        {kRowGainDb, -0.04, "+0.0 dB", "0.0"}, // a value that rounds to zero shows no minus
        {kRowTargetDb, 2.5, "+2.5 dB", "2.5"},
        {kRowTargetDb, -18, "-18.0 dB", "-18.0"},
        {kRowQ, 0.707, "0.71", "0.71"},
        {kRowQ, 10, "10.00", "10.00"},
        {kRowPercent, 75, "75%", "75"},
        {kRowPercent, 100, "100%", "100"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(RowValueText(c.kind, c.value).c_str(), c.shown) << "kind " << c.kind << " value " << c.value;
        EXPECT_STREQ(RowEntryText(c.kind, c.value).c_str(), c.entry) << "kind " << c.kind << " value " << c.value;
    }
}

TEST(ToneDisplayText, NumbersIgnoreTheHostLocale) {
    alvemorne::test::ScopedCommaLocale comma;
    // Skipping leaves the test here, because without a decimal-comma locale the checks below would
    // pass whether or not the formatting depends on the locale.
    if (!comma.Active()) GTEST_SKIP() << "no decimal-comma locale installed";
    EXPECT_STREQ(RowValueText(kRowGainDb, 2.5).c_str(), "+2.5 dB");
    EXPECT_STREQ(RowValueText(kRowHz, 1500).c_str(), "1.50 kHz");
    EXPECT_STREQ(GripText(1500).c_str(), "1.5k");
}

// Targets snap to 0.5 dB, gains to 0.1 dB and percentages to whole numbers, with ties going away
// from zero: -0.25 is half a target step and becomes -0.5. Frequency and Q pass through unchanged.
TEST(ToneDisplayRows, SnapByKind) {
    struct Case {
        int kind;
        double in, out;
    };
    const Case cases[] = {
        {kRowTargetDb, 2.26, 2.5}, {kRowTargetDb, 2.24, 2.0}, {kRowTargetDb, 0.25, 0.5},  {kRowTargetDb, -0.25, -0.5},
        {kRowGainDb, 2.26, 2.3},   {kRowGainDb, -2.25, -2.3}, {kRowPercent, 74.5, 75},    {kRowPercent, 74.4, 74},
        {kRowHz, 1234.56, 1234.56}, {kRowQ, 0.7071, 0.7071},
    };
    // A multiple of 0.1 has no exact binary form, so the comparison allows for a difference in the
    // last bits.
    for (const Case& c : cases) EXPECT_NEAR(SnapRowValue(c.kind, c.in), c.out, 1e-12) << "kind " << c.kind << " " << c.in;
}

// Frequency and Q move by a factor, so a notch or pixel feels the same anywhere in the range,
// while dB and percent move by a fixed amount. Dragging 60 px up from 500 Hz gives 500 * 2^(60/60)
// = 1000, and dragging a target 25 px down from 1 dB gives 1 - 25 * 0.1 = -1.5. Negative arguments
// step or drag downwards.
TEST(ToneDisplayRows, WheelAndDragSteps) {
    struct Case {
        const char* name;
        double got, want;
    };
    const Case cases[] = {
        {"Q up one notch", SteppedRowValue(kRowQ, 10, 1), 11},
        {"Q down one notch", SteppedRowValue(kRowQ, 10, -1), 10 / 1.1},
        {"frequency up a twelfth of an octave", SteppedRowValue(kRowHz, 1000, 1), 1000 * std::exp2(1.0 / 12)},
        {"frequency down two notches", SteppedRowValue(kRowHz, 1000, -2), 1000 * std::exp2(-2.0 / 12)},
        {"gain by half a dB", SteppedRowValue(kRowGainDb, 1, 1), 1.5},
        {"target by half a dB", SteppedRowValue(kRowTargetDb, 1, -1), 0.5},
        {"percent by five", SteppedRowValue(kRowPercent, 50, -1), 45},
        {"drag: an octave per 60 px", RowDragValue(kRowHz, 500, 60), 1000},
        {"drag: Q doubles per 50 px", RowDragValue(kRowQ, 0.7, 50), 1.4},
        {"drag: Q halves per 50 px down", RowDragValue(kRowQ, 2, -50), 1},
        {"drag: 1 % per px", RowDragValue(kRowPercent, 50, 12), 62},
        {"drag: 0.1 dB per px", RowDragValue(kRowTargetDb, 1, -25), -1.5},
        {"drag: gain too", RowDragValue(kRowGainDb, 0, 7), 0.7},
    };
    for (const Case& c : cases) EXPECT_NEAR(c.got, c.want, 1e-9) << c.name;
}

TEST(ToneDisplayStatus, LeftTextAndAdapting) {
    struct Case {
        const char* name;
        bool bypassed, idle, adapting;
        const char* text;
        // The expected flag output: true only when adapting is also the state the text reports, so
        // bypass and idle suppress it.
        bool narrowAdapting;
    };
    const Case cases[] = {
        {"bypass first", true, true, true, "BYPASSED", false},
        {"then idle", false, true, true, "IDLE", false},
        {"then adapting", false, false, true, "ADAPTING", true},
        {"else holding", false, false, false, "HOLDING \xC2\xB7 BELOW THRESHOLD", false},
    };
    for (const Case& c : cases) {
        DisplayReading r;
        r.bypassed = c.bypassed;
        r.idle = c.idle;
        r.adapting = c.adapting;
        // Starts as true so that the three cases expecting false pass only if the function writes
        // the flag itself.
        bool adapting = true;
        EXPECT_STREQ(StatusLeftText(r, adapting), c.text) << c.name;
        EXPECT_EQ(adapting, c.narrowAdapting) << c.name;
    }
}

// Several sources are set at once in the upper cases, so each shows which one wins. An empty error
// string counts as no error. The target name matters only with a learned target: "Warm" without
// one still reads BALANCED, and a learned target with an empty name reads LEARNED FROM INPUT.
// Progress is a fraction shown as a rounded percentage, so 0.425 becomes 43%.
TEST(ToneDisplayStatus, RightTextPrefersLearningThenAnalysisThenErrorThenTarget) {
    struct Case {
        const char* name;
        bool learning, analysing;
        const char* error;
        bool has;
        const char* target;
        float progress;
        const char* text;
        StatusTone tone;
    };
    const Case cases[] = {
        {"learning over everything", true, true, "COULD NOT LEARN: x", true, "A", 0.42f, "LEARNING 42%", StatusTone::Dim},
        {"progress rounds half up", true, false, "", false, "", 0.425f, "LEARNING 43%", StatusTone::Dim},
        {"complete", true, false, "", false, "", 1.f, "LEARNING 100%", StatusTone::Dim},
        {"analysing over an error", false, true, "COULD NOT LEARN: x", true, "A", 0, "ANALYSING REFERENCE FILE\xE2\x80\xA6",
         StatusTone::Dim},
        {"an error over a learned target", false, false, "COULD NOT LEARN: too short", true, "A", 0,
         "COULD NOT LEARN: too short", StatusTone::Error},
        {"the learned target's name", false, false, "", true, "mix.wav", 0, "TARGET \xC2\xB7 mix.wav", StatusTone::Accent},
        {"no name: learned from input", false, false, "", true, "", 0, "TARGET \xC2\xB7 LEARNED FROM INPUT",
         StatusTone::Accent},
        {"no target: balanced", false, false, "", false, "Warm", 0, "TARGET \xC2\xB7 BALANCED", StatusTone::Dim},
    };
    for (const Case& c : cases) {
        DisplayReading r;
        r.learning = c.learning;
        r.analysingFile = c.analysing;
        r.errorText = c.error;
        r.hasLearnedTarget = c.has;
        r.targetName = c.target;
        r.progress = c.progress;
        char buf[128];
        // Preset to Accent, so the cases expecting Dim or Error need the function to set the tone.
        StatusTone tone = StatusTone::Accent;
        StatusRightText(r, buf, sizeof buf, tone);
        EXPECT_STREQ(buf, c.text) << c.name;
        EXPECT_EQ(tone, c.tone) << c.name;
    }
}

TEST(ToneDisplayStatus, LongTextsEndOnACharacterBoundary) {
    DisplayReading r;
    r.hasLearnedTarget = true;
    // The prefix before the name takes 10 bytes, since its middle dot is two bytes in UTF-8. With
    // 20 letters and 6 bytes of accented characters the whole text needs 36, but a 30-byte buffer
    // holds only 29 beside the terminator, so it has to be shortened.
    r.targetName = std::string(20, 'a') + "\xC3\xA9\xC3\xA9\xC3\xA9"; // three two-byte characters at the end
    char buf[30];
    StatusTone tone;
    StatusRightText(r, buf, sizeof buf, tone);
    const std::string got = buf;
    EXPECT_LT(got.size(), sizeof buf);
    // The ellipsis is one character but three bytes in UTF-8, hence the comparison of the last
    // three bytes.
    EXPECT_EQ(got.substr(got.size() - 3), "\xE2\x80\xA6") << got;
    EXPECT_NE(static_cast<unsigned char>(got[got.size() - 4]), 0xC3u) << "no half character before the ellipsis: " << got;
}

// The limit counts bytes of the original text and leaves out the ellipsis, which is added only if
// something was cut. In "a\xC3\xA9z" a limit of 2 falls inside the two-byte character, so the cut
// moves back to 1 and only "a" remains before the ellipsis. With "ab  cd" and a limit of 4, the
// two spaces left at the end are dropped as well.
TEST(ToneDisplayStatus, CutWithEllipsis) {
    struct Case {
        const char* name;
        const char* in;
        std::size_t keep;
        const char* out;
    };
    const Case cases[] = {
        {"short enough", "abc", 3, "abc"},
        {"cut after two", "abcdef", 2, "ab\xE2\x80\xA6"},
        {"never inside a character", "a\xC3\xA9z", 2, "a\xE2\x80\xA6"},
        {"trailing spaces go", "ab  cd", 4, "ab\xE2\x80\xA6"},
        {"down to nothing", "abc", 0, "\xE2\x80\xA6"},
    };
    for (const Case& c : cases) {
        char buf[32];
        // The cut is made in place, so the literal is first copied into a writable buffer, which
        // also has room for the three bytes of the ellipsis.
        std::strcpy(buf, c.in);
        CutWithEllipsis(buf, sizeof buf, c.keep);
        EXPECT_STREQ(buf, c.out) << c.name;
    }
}

} // namespace
