// IParam: shapes, constrain, normalisation round trips and display texts.
#include "CommaLocale.h"
#include "IParam.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

using iplug::IParam;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr const char* kSlopes[] = {"6 dB/oct", "12 dB/oct", "18 dB/oct", "24 dB/oct", "36 dB/oct", "48 dB/oct"};

// One parameter of each kind the plug-in uses.
struct Params {
    IParam amount, output, freq, q, sw, list, locked;
    // The numbers after a name run default, minimum, maximum, step: amount starts at 50 in 0..100
    // with step 1.
    Params() {
        amount.InitDouble("Amount", 50, 0, 100, 1, "%");
        output.InitDouble("Output", 0, -24, 24, 0.1, "dB");
        freq.InitFrequency("HP Freq", 20, 20, 20000, 0.1);
        q.InitDouble("Pre-EQ 1 Q", 0.707, 0.3, 10, 0.01, "", 0, "", IParam::ShapeExp());
        sw.InitBool("HP On", true);
        // The count comes from the array itself: six texts give the indices 0 to 5, and the
        // default 1 is "12 dB/oct".
        list.InitEnum("HP Slope", 1, kSlopes);
        locked.InitDouble("Pre-EQ Respect", 50, 0, 100, 1, "%", IParam::kFlagCannotAutomate);
    }
};

TEST(IParamInit, KindsCarryTheirLabelsShapesAndFlags) {
    Params p;
    EXPECT_EQ(p.freq.GetLabel(), "Hz");
    EXPECT_EQ(p.freq.Unit(), IParam::kUnitFrequency);
    EXPECT_EQ(p.freq.GetShape(), IParam::EShape::Exp);
    EXPECT_EQ(p.amount.GetShape(), IParam::EShape::Linear);
    EXPECT_EQ(p.amount.Unit(), IParam::kUnitCustom);
    EXPECT_EQ(p.q.GetShape(), IParam::EShape::Exp);
    EXPECT_EQ(p.sw.Type(), IParam::kTypeBool);
    EXPECT_TRUE(p.sw.GetStepped());
    EXPECT_EQ(p.sw.GetLabel(), "");
    EXPECT_EQ(p.list.Type(), IParam::kTypeEnum);
    EXPECT_EQ(p.list.GetMax(), 5);
    EXPECT_EQ(p.list.Value(), 1);
    EXPECT_FALSE(p.amount.GetStepped());
    EXPECT_TRUE(p.amount.GetCanAutomate());
    EXPECT_FALSE(p.locked.GetCanAutomate());
    EXPECT_EQ(p.sw.Value(), 1);
    EXPECT_EQ(p.output.Value(), 0);
}

// An exponential shape rests on the ratio of maximum to minimum, and -1..1 has no usable one.
// Falling back to linear puts 0 at 0.5 instead of producing NaN.
TEST(IParamInit, ExpShapeOnARangeThroughZeroFallsBackToLinear) {
    IParam p;
    p.InitDouble("Odd", 0, -1, 1, 0.1, "", 0, "", IParam::ShapeExp());
    EXPECT_EQ(p.GetShape(), IParam::EShape::Linear);
    EXPECT_DOUBLE_EQ(p.ToNormalized(0), 0.5);
}

// The pointer to member lets a row name its parameter without an instance; the loop binds it to a
// local Params with p.*c.param.
struct ConstrainCase {
    const char* name;
    IParam Params::*param;
    double in, expected;
};

TEST(IParamConstrain, TableOfKinds) {
    const ConstrainCase cases[] = {
        {"NaN number gives the default", &Params::amount, kNaN, 50},
        {"NaN switch gives the default", &Params::sw, kNaN, 1},
        {"NaN list gives the default", &Params::list, kNaN, 1},
        {"number keeps an unrounded value", &Params::amount, 33.3333, 33.3333},
        {"number keeps a value off its step", &Params::output, 0.123456, 0.123456},
        {"number clamps above", &Params::amount, 150, 100},
        {"number clamps below", &Params::output, -30, -24},
        {"number clamps +inf", &Params::freq, kInf, 20000},
        {"number clamps -inf", &Params::freq, -kInf, 20},
        {"switch rounds 0.4 down", &Params::sw, 0.4, 0},
        {"switch rounds 0.6 up", &Params::sw, 0.6, 1},
        {"switch clamps 7", &Params::sw, 7, 1},
        {"list rounds 2.4", &Params::list, 2.4, 2},
        {"list rounds 2.6", &Params::list, 2.6, 3},
        {"list clamps -3", &Params::list, -3, 0},
        {"list clamps 9", &Params::list, 9, 5},
    };
    Params p;
    for (const ConstrainCase& c : cases) {
        EXPECT_DOUBLE_EQ((p.*c.param).Constrain(c.in), c.expected) << c.name;
        (p.*c.param).Set(c.in);
        EXPECT_DOUBLE_EQ((p.*c.param).Value(), c.expected) << c.name << " (stored)";
    }
}

struct NormCase {
    const char* name;
    IParam Params::*param;
    double plain, normalized;
};

// The exponential rows follow plain = min * (max / min)^n. For 200 Hz in 20..20000 that is log(10)
// / log(1000) = 1/3, and n = 0.5 lands on the geometric mean. The list divides by its top index,
// so 1 of 5 is 0.2.
TEST(IParamNormalise, ShapesMapKnownPoints) {
    const NormCase cases[] = {
        {"linear bottom", &Params::output, -24, 0},
        {"linear middle", &Params::output, 0, 0.5},
        {"linear top", &Params::output, 24, 1},
        {"exp bottom", &Params::freq, 20, 0},
        {"exp geometric middle", &Params::freq, std::sqrt(20.0 * 20000.0), 0.5},
        {"exp one third (200 Hz of 20..20000)", &Params::freq, 200, 1.0 / 3.0},
        {"exp top", &Params::freq, 20000, 1},
        {"exp Q geometric middle", &Params::q, std::sqrt(0.3 * 10.0), 0.5},
        {"switch on", &Params::sw, 1, 1},
        {"list index 1 of 0..5", &Params::list, 1, 0.2},
    };
    Params p;
    for (const NormCase& c : cases) {
        EXPECT_NEAR((p.*c.param).ToNormalized(c.plain), c.normalized, 1e-12) << c.name;
        // The tolerance grows with the value, 2e-5 at 20000, and the max with 1.0 keeps it from
        // shrinking to zero for a plain value of 0.
        EXPECT_NEAR((p.*c.param).FromNormalized(c.normalized), c.plain, 1e-9 * std::max(1.0, std::fabs(c.plain)))
            << c.name;
    }
}

// Only unstepped parameters are walked, since a stepped one would come back as its nearest step
// and not as n. The range checks have no tolerance: a result even one rounding error outside the
// range fails.
TEST(IParamNormalise, RoundTripsAcrossTheRange) {
    Params p;
    for (IParam Params::*param : {&Params::amount, &Params::output, &Params::freq, &Params::q}) {
        const IParam& q = p.*param;
        for (int i = 0; i <= 100; ++i) {
            const double n = i / 100.0;
            const double plain = q.FromNormalized(n);
            EXPECT_GE(plain, q.GetMin()) << q.GetName() << " at " << n;
            EXPECT_LE(plain, q.GetMax()) << q.GetName() << " at " << n;
            EXPECT_NEAR(q.ToNormalized(plain), n, 1e-12) << q.GetName() << " at " << n;
        }
    }
}

// Compared with EXPECT_EQ on purpose of exactness: computing the ends through exp and log can miss
// by a rounding error, so 0, 1, minimum and maximum must map onto each other without any.
TEST(IParamNormalise, TheEndsOfTheRangeAreExact) {
    IParam lp;
    lp.InitFrequency("LP Freq", 20000, 1000, 20000, 0.1); // exp and log miss 20000 by an ulp
    Params p;
    for (const IParam* q : {&lp, &p.freq, &p.q, &p.amount, &p.output, &p.list}) {
        EXPECT_EQ(q->FromNormalized(1), q->GetMax()) << q->GetName();
        EXPECT_EQ(q->FromNormalized(0), q->GetMin()) << q->GetName();
        EXPECT_EQ(q->ToNormalized(q->GetMax()), 1) << q->GetName();
        EXPECT_EQ(q->ToNormalized(q->GetMin()), 0) << q->GetName();
    }
}

TEST(IParamNormalise, OutOfRangeAndNaNInputs) {
    Params p;
    EXPECT_EQ(p.freq.ToNormalized(5), 0) << "below the range";
    EXPECT_EQ(p.freq.ToNormalized(1e9), 1) << "above the range";
    // The default of freq is 20, which is also its minimum, hence 0 here; amount below shows the
    // same rule with a default of 50.
    EXPECT_DOUBLE_EQ(p.freq.ToNormalized(kNaN), 0) << "NaN counts as the default (the bottom)";
    EXPECT_DOUBLE_EQ(p.amount.FromNormalized(kNaN), 50) << "NaN normalised gives the default";
    EXPECT_EQ(p.amount.FromNormalized(-1), 0);
    EXPECT_EQ(p.amount.FromNormalized(2), 100);
    // 0.5 * 5 = 2.5 lies exactly between two steps, and the half goes up to 3.
    p.list.SetNormalized(0.5); // 2.5 on the list snaps to the nearer step
    EXPECT_EQ(p.list.Value(), 3);
    // Through the shape, 0.707 in 0.3..10 sits near 0.244; a linear reading would put it near
    // 0.042.
    EXPECT_DOUBLE_EQ(p.q.GetDefault(true), p.q.ToNormalized(0.707)) << "default normalised through the shape";
}

struct DisplayCase {
    const char* name;
    IParam Params::*param;
    double value;
    const char* text;
};

// The step sets the number of decimals, and rounding happens in the text only. At one decimal
// -0.04 would print as "-0.0", so the sign has to be judged after rounding, not from the value.
TEST(IParamDisplay, PrecisionFollowsTheStep) {
    const DisplayCase cases[] = {
        {"step 1 shows no decimals", &Params::amount, 50, "50"},
        {"step 1 rounds the shown value", &Params::amount, 33.6, "34"},
        {"step 0.1 shows one decimal", &Params::output, -6, "-6.0"},
        {"step 0.1 rounds", &Params::output, 3.14159, "3.1"},
        {"step 0.01 shows two decimals", &Params::q, 0.707, "0.71"},
        {"frequency step 0.1", &Params::freq, 1000, "1000.0"},
        {"exact zero has no minus", &Params::output, -0.0, "0.0"},
        {"a value shown as zero has no minus", &Params::output, -0.04, "0.0"},
        {"switch text", &Params::sw, 1, "on"},
        {"switch text off", &Params::sw, 0, "off"},
        {"list text", &Params::list, 3, "24 dB/oct"},
        {"out of range shows the clamped value", &Params::amount, 250, "100"},
    };
    Params p;
    for (const DisplayCase& c : cases) {
        std::string text;
        (p.*c.param).GetDisplay(c.value, false, text);
        EXPECT_EQ(text, c.text) << c.name;
    }
    std::string text;
    // 12 dB in -24..24 is 36/48 = 0.75; the flag true tells GetDisplay that its input is
    // normalised.
    p.output.GetDisplay(p.output.ToNormalized(12), true, text);
    EXPECT_EQ(text, "12.0") << "normalised input";
    p.sw.GetDisplay(1, false, text, false);
    EXPECT_EQ(text, "1") << "a switch without its texts";
}

// Texts are compared, not values, because a display loses digits: freq at 0.05 is about 28.25 Hz
// and shows "28.3", which parses to 28.3 and must show "28.3" again.
TEST(IParamDisplay, TextRoundTripsThroughStringToValue) {
    Params p;
    for (IParam Params::*param : {&Params::amount, &Params::output, &Params::freq, &Params::q, &Params::sw, &Params::list}) {
        const IParam& q = p.*param;
        for (int i = 0; i <= 20; ++i) {
            std::string text, again;
            q.GetDisplay(i / 20.0, true, text);
            double v = 0;
            ASSERT_TRUE(q.StringToValue(text, v)) << q.GetName() << " text " << text;
            q.GetDisplay(v, false, again);
            EXPECT_EQ(again, text) << q.GetName();
        }
    }
}

TEST(IParamDisplay, StringToValueAcceptsLabelsAndRefusesJunk) {
    Params p;
    double v = 0;
    EXPECT_TRUE(p.output.StringToValue(" -3.5 dB ", v));
    EXPECT_DOUBLE_EQ(v, -3.5);
    EXPECT_TRUE(p.output.StringToValue("+2", v));
    EXPECT_DOUBLE_EQ(v, 2);
    EXPECT_TRUE(p.list.StringToValue("48 dB/oct", v));
    EXPECT_EQ(v, 5);
    // Matching a text's leading number comes before reading an index: "12" finds "12 dB/oct" at
    // index 1 and is not an index clamped to 5. "3" is not the leading number of "36 dB/oct", so
    // it stays index 3.
    EXPECT_TRUE(p.list.StringToValue("12", v)) << "the number that leads a text means that text";
    EXPECT_EQ(v, 1);
    EXPECT_TRUE(p.list.StringToValue("3", v)) << "a number that leads no text is an index";
    EXPECT_EQ(v, 3);
    EXPECT_FALSE(p.output.StringToValue("loud", v));
    EXPECT_FALSE(p.output.StringToValue("3 Hz", v)) << "another unit";
    // Standard number parsing accepts "nan", so it has to be refused separately.
    EXPECT_FALSE(p.output.StringToValue("nan", v));
    EXPECT_FALSE(p.output.StringToValue("", v));
}

// With a decimal comma in force, printf would write "-6,5" and strtod would stop at the point and
// read "1.5" as 1. Results are taken inside the scope and checked after it ends.
TEST(IParamDisplay, NumbersIgnoreTheProcessLocale) {
    Params p;
    std::string text;
    double v = 0;
    bool parsed = false;
    {
        const alvemorne::test::ScopedCommaLocale comma;
        ASSERT_TRUE(comma.Active()) << "a decimal-comma locale could be made";
        p.output.GetDisplay(-6.5, false, text);
        parsed = p.output.StringToValue("1.5", v);
    }
    EXPECT_EQ(text, "-6.5");
    EXPECT_TRUE(parsed);
    EXPECT_DOUBLE_EQ(v, 1.5);
}

} // namespace
