// Typed numbers: what is read from a text, and what reaches the host when it is committed.
#include "TypedValue.h"

#include "CommaLocale.h"
#include "EditorHarness.h"
#include "IEditorDelegate.h"
#include "Parameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using alvemorne::plugin::CommitTypedValue;
using alvemorne::plugin::ParseTypedValue;
using alvemorne::testing::RecordingDelegate;
using EKind = RecordingDelegate::EKind;
namespace ap = alvemorne::plugin;

// Infinity is a valid parse result, not a failure; the commit test then expects it to land on the
// parameter's maximum or minimum.
constexpr double kInf = std::numeric_limits<double>::infinity();

struct ParseCase {
    const char* text;
    std::optional<double> expected;
};

// Reading stops where the number ends and ignores the rest, so "1,5,5" is 1.5 and "1e" is 1. A k
// multiplies by 1000 only if it follows the number directly or after blanks: "2 K" is 2000, but "3
// x k" stays 3. Overflow gives infinity, while NaN in any spelling counts as no number.
const std::vector<ParseCase> kParseCases = {
    {"12.5", 12.5},
    {"   12.5 dB", 12.5},
    {"\t\n\v\f\r 7", 7},
    {"2k", 2000},
    {"2 K", 2000},
    {"1.5k", 1500},
    {"1,5k", 1500},
    {"3kHz", 3000},
    {"-3,5", -3.5},
    {"0,75", 0.75},
    {"1,5,5", 1.5},
    {"+4", 4},
    {"1e3", 1000},
    {"1e", 1},
    {"0x10", 16},
    {"3 x k", 3},
    {"inf", kInf},
    {"Infinity", kInf},
    {"-inf", -kInf},
    {"infk", kInf},
    {"1e999", kInf},
    {"k", std::nullopt},
    {"K5", std::nullopt},
    {"nan", std::nullopt},
    {"-nan", std::nullopt},
    {"nan(0x1)", std::nullopt},
    {"", std::nullopt},
    {"   ", std::nullopt},
    {"-", std::nullopt},
    {"dB", std::nullopt},
    {"\xe2\x88\x92" "3", std::nullopt}, // U+2212 is not an ASCII minus
};

void CheckParseCases() {
    for (const ParseCase& c : kParseCases) {
        const std::optional<double> v = ParseTypedValue(c.text);
        // A failed ASSERT returns from this helper only, which is why it returns void; the calling
        // test carries on.
        ASSERT_EQ(v.has_value(), c.expected.has_value()) << "'" << c.text << "'";
        if (v) {
            // Exact equality also works for the infinite cases, where a tolerance would have to
            // subtract infinity from infinity and get NaN.
            EXPECT_EQ(*v, *c.expected) << "'" << c.text << "'";
        }
    }
}

TEST(ParseTypedValue, ReadsTheNumberAtTheStartOfTheText) {
    CheckParseCases();
    EXPECT_FALSE(ParseTypedValue(nullptr).has_value());
}

TEST(ParseTypedValue, IgnoresTheProcessLocale) {
    alvemorne::test::ScopedCommaLocale comma;
    // Fails rather than skips when no decimal-comma locale is installed. Both "12.5" and "1,5k"
    // must read the same under it.
    ASSERT_TRUE(comma.Active());
    CheckParseCases();
}

struct CommitCase {
    int param;
    const char* text;
    std::optional<double> committed; // plain value; nothing: no gesture at all
};

// Clamping follows the k multiplier: "2 K" for the maximum cut is 2000 and lands on 18. The last
// two cases use the indices just outside the valid range on either side.
TEST(CommitTypedValue, SendsTheClampedValueInOneGesture) {
    const std::vector<CommitCase> cases = {
        {ap::kParamLPFreq, "1.5k", 1500},
        {ap::kParamLPFreq, "25k", 20000},
        {ap::kParamHPFreq, "150", 150},
        {ap::kParamHPFreq, "5k", 1000},      // above the maximum: exactly the maximum
        {ap::kParamHPFreq, "0,5", 20},       // below the minimum
        {ap::kParamOutput, "-3,5", -3.5},
        {ap::kParamOutput, "inf", 24},
        {ap::kParamOutput, "-inf", -24},
        {ap::kParamMaxCut, "   12.5 dB", 12.5},
        {ap::kParamMaxCut, "2 K", 18},
        {ap::kParamAnalysisThreshold, "-40", -40},
        {ap::kParamAmount, "33.3", 33.3},    // a number keeps its unrounded value
        {ap::kParamOutput, "nan", std::nullopt},
        {ap::kParamOutput, "k", std::nullopt},
        {ap::kParamOutput, "", std::nullopt},
        {ap::kParamOutput, nullptr, std::nullopt},
        {-1, "3", std::nullopt},
        {ap::kNumParams, "3", std::nullopt},
    };
    for (const CommitCase& c : cases) {
        // A new delegate for each case keeps its event list and parameter values free of earlier
        // commits.
        RecordingDelegate dlg;
        const std::string what =
            std::string("param ") + std::to_string(c.param) + " '" + (c.text ? c.text : "null") + "'";
        // An index out of range has no parameter to read, so 0 is used and the same condition
        // below skips the comparison.
        const double before = c.param >= 0 && c.param < ap::kNumParams ? dlg.GetParam(c.param)->Value() : 0;
        CommitTypedValue(&dlg, c.param, c.text);
        if (!c.committed) {
            EXPECT_TRUE(dlg.Events().empty()) << what;
            if (c.param >= 0 && c.param < ap::kNumParams) {
                EXPECT_EQ(dlg.GetParam(c.param)->Value(), before) << what;
            }
            continue;
        }
        // Stops the test on a wrong count, since the loop below indexes three events.
        ASSERT_EQ(dlg.Events().size(), 3u) << what;
        const EKind kinds[3] = {EKind::Begin, EKind::Perform, EKind::End};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(dlg.Events()[size_t(i)].kind, kinds[i]) << what;
            EXPECT_EQ(dlg.Events()[size_t(i)].param, c.param) << what;
        }
        EXPECT_TRUE(dlg.GesturesBalanced()) << what;
        // The tolerance scales with the value, 2e-5 at 20000, and the small constant keeps it
        // above zero for a value of 0.
        EXPECT_NEAR(dlg.GetParam(c.param)->Value(), *c.committed, 1e-9 * std::fabs(*c.committed) + 1e-12) << what;
    }
}

TEST(CommitTypedValue, WithoutADelegateNothingHappens) {
    // The cast gives the null its delegate type; the test passes if the call simply returns.
    CommitTypedValue(static_cast<iplug::IEditorDelegate*>(nullptr), ap::kParamOutput, "3");
}

} // namespace
