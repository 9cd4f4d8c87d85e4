// The Alvemorne module as a host meets it: factory, buses, parameters, processing, host bypass,
// the denormal and non-finite guards, learning through the audio thread, and no allocation.
#include "AllocationCounter.h"
#include "MatchEngine.h"
#include "ModuleTestKit.h"
#include "TestFiles.h"

#include "base/source/fstring.h"
#include "pluginterfaces/base/funknown.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <optional>
#include <xmmintrin.h>

namespace {

using namespace alvemorne;
using namespace alvemorne::test;
using namespace alvemorne::plugin;
using alvemorne::vst3host::ParameterInfo;

// Packs four characters into one 32-bit word, the first one highest: "Ovle" gives 0x4F766C65. The
// array size counts the terminating zero, so a literal of any other length does not compile.
constexpr int FourCC(const char (&c)[5]) { return (c[0] << 24) | (c[1] << 16) | (c[2] << 8) | c[3]; }

TEST(Module, FactoryOffersOneAudioEffectClass) {
    auto m = AlvemorneModule();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->GetFactoryInfo().vendor, "Ostravelle");
    const auto classes = m->Classes();
    ASSERT_EQ(classes.size(), 1u);
    const auto& c = classes[0];
    EXPECT_EQ(c.category, "Audio Module Class");
    EXPECT_EQ(c.name, "Alvemorne");
    EXPECT_EQ(c.subCategories, "Fx|EQ");
    EXPECT_EQ(c.vendor, "Ostravelle");
    EXPECT_EQ(c.version, "0.9.22");
    Steinberg::TUID expected;
    // The expected bytes are made by the SDK from four 32-bit words, so their order follows the
    // platform's own rule for class IDs. Hosts find the plug-in of a saved project by this ID, so
    // a change here would orphan existing projects.
    Steinberg::FUID(0xF2AEE70D, 0x00DE4F4E, FourCC("Ovle"), FourCC("OvMw")).toTUID(expected);
    EXPECT_EQ(std::memcmp(c.cid.data(), expected, 16), 0) << "class ID from the maker and plug-in codes";
}

TEST(Module, BusesAreExactlyMonoAndStereo) {
    using namespace Steinberg::Vst::SpeakerArr;
    struct Case {
        const char* name;
        Steinberg::Vst::SpeakerArrangement in, out;
        bool accepted;
    } const cases[] = {
        {"mono", kMono, kMono, true},          {"stereo", kStereo, kStereo, true},
        {"mono to stereo", kMono, kStereo, false}, {"stereo to mono", kStereo, kMono, false},
        {"5.1", k51, k51, false},                 {"empty", kEmpty, kEmpty, false},
    };
    // Each arrangement is offered to a new instance, so the answer cannot depend on a layout taken
    // earlier in the loop.
    for (const Case& c : cases) {
        auto p = MakeAlvemorne();
        ASSERT_TRUE(p);
        EXPECT_EQ(p->SetBusArrangements({c.in}, {c.out}), c.accepted) << c.name;
    }
}

// The 56 parameters as the product defines them, written out here on their own, apart from the
// product's table: what a host must see.
enum class Kind { Number, Frequency, Switch, List };
// The shape tells where the middle of the normalised range lies: at the arithmetic mean of the
// limits for Linear, at their geometric mean for Exp.
enum class Shape { Linear, Exp };
// One expected parameter. The last two members have defaults, so a helper that leaves them out
// describes a linear parameter that the host may automate.
struct ParamRow {
    const char* name;
    Kind kind;
    double defaultValue, minValue, maxValue;
    const char* units;
    const char* defaultText; // shows the step: no decimals for 1, one for 0.5 and 0.1, two for 0.01
    Shape shape = Shape::Linear;
    bool canAutomate = true;
};

constexpr ParamRow Num(const char* n, double d, double lo, double hi, const char* u, const char* t) {
    return {n, Kind::Number, d, lo, hi, u, t};
}
// Frequencies run exponentially, so equal steps of the control are equal musical intervals. A
// range of 20 to 20000 Hz has its middle near 632 Hz, not near 10010 Hz.
constexpr ParamRow Freq(const char* n, double d, double lo, double hi, const char* t) {
    return {n, Kind::Frequency, d, lo, hi, "Hz", t, Shape::Exp};
}
// The range is the same for each band, 0.3 to 10, and its exponential middle is the square root of
// 3, about 1.73. The text has two decimals, so a default of 0.707 reads 0.71.
constexpr ParamRow Q(const char* n, double d, const char* t) {
    return {n, Kind::Number, d, 0.3, 10, "", t, Shape::Exp};
}
constexpr ParamRow Sw(const char* n, bool on) { return {n, Kind::Switch, on ? 1.0 : 0.0, 0, 1, "", on ? "on" : "off"}; }
// The plain value is an index into six slopes, 0 to 5, and not a number of decibels. The default
// index 1 therefore reads "12 dB/oct".
constexpr ParamRow Slope(const char* n) { return {n, Kind::List, 1, 0, 5, "", "12 dB/oct"}; }
// Works on its own copy of the row, so it can wrap any of the other helpers and change nothing but
// the automation flag.
constexpr ParamRow Fixed(ParamRow r) {
    r.canAutomate = false;
    return r;
}

// The position of a row is the parameter's ID, as the test below checks. Inserting or moving a row
// would therefore state that IDs have changed, which breaks automation and projects that refer to
// them; a new parameter belongs at the end.
constexpr ParamRow kParamRows[] = {
    Num("Amount", 50, 0, 100, "%", "50"),
    Num("Speed", 50, 0, 100, "%", "50"),
    Num("Analysis Threshold", -40, -70, -10, "dB", "-40.0"),
    Num("Max Boost", 6, 0, 12, "dB", "6.0"),
    Num("Max Cut", 9, 0, 18, "dB", "9.0"),
    Num("Low Target", 0, -18, 18, "dB", "0.0"),
    Freq("Low Freq", 120, 60, 300, "120.0"),
    Sw("Low On", true),
    Num("Body Target", 0, -18, 18, "dB", "0.0"),
    Freq("Body Freq", 300, 150, 800, "300.0"),
    Sw("Body On", true),
    Num("Presence Target", 0, -18, 18, "dB", "0.0"),
    Freq("Presence Freq", 3000, 1000, 6000, "3000.0"),
    Sw("Presence On", true),
    Num("Air Target", 0, -18, 18, "dB", "0.0"),
    Freq("Air Freq", 10000, 6000, 16000, "10000.0"),
    Sw("Air On", true),
    Freq("HP Freq", 20, 20, 1000, "20.0"),
    Sw("HP On", true),
    Freq("LP Freq", 20000, 1000, 20000, "20000.0"),
    Sw("LP On", true),
    Num("Output", 0, -24, 24, "dB", "0.0"),
    Sw("Bypass", false),
    Num("Tilt", 0, -6, 6, "dB/oct", "0.0"),
    Fixed(Sw("Unused (was Auto Gain)", false)),
    Freq("Range Low", 20, 20, 20000, "20.0"),
    Freq("Range High", 20000, 20, 20000, "20000.0"),
    Num("Pre-EQ 1 Gain", 0, -12, 12, "dB", "0.0"),
    Freq("Pre-EQ 1 Freq", 100, 20, 20000, "100.0"),
    Q("Pre-EQ 1 Q", 0.707, "0.71"),
    Sw("Pre-EQ 1 On", true),
    Num("Pre-EQ 2 Gain", 0, -12, 12, "dB", "0.0"),
    Freq("Pre-EQ 2 Freq", 400, 20, 20000, "400.0"),
    Q("Pre-EQ 2 Q", 1, "1.00"),
    Sw("Pre-EQ 2 On", true),
    Num("Pre-EQ 3 Gain", 0, -12, 12, "dB", "0.0"),
    Freq("Pre-EQ 3 Freq", 2500, 20, 20000, "2500.0"),
    Q("Pre-EQ 3 Q", 1, "1.00"),
    Sw("Pre-EQ 3 On", true),
    Num("Pre-EQ 4 Gain", 0, -12, 12, "dB", "0.0"),
    Freq("Pre-EQ 4 Freq", 8000, 20, 20000, "8000.0"),
    Q("Pre-EQ 4 Q", 0.707, "0.71"),
    Sw("Pre-EQ 4 On", true),
    Sw("Pre-EQ 1 Shelf", true),
    Sw("Pre-EQ 4 Shelf", true),
    Fixed(Num("Pre-EQ Respect", 50, 0, 100, "%", "50")),
    Num("Low Max Boost", 100, 0, 100, "%", "100"),
    Num("Low Max Cut", 100, 0, 100, "%", "100"),
    Num("Body Max Boost", 100, 0, 100, "%", "100"),
    Num("Body Max Cut", 100, 0, 100, "%", "100"),
    Num("Presence Max Boost", 100, 0, 100, "%", "100"),
    Num("Presence Max Cut", 100, 0, 100, "%", "100"),
    Num("Air Max Boost", 100, 0, 100, "%", "100"),
    Num("Air Max Cut", 100, 0, 100, "%", "100"),
    Slope("HP Slope"),
    Slope("LP Slope"),
};
// The loop below runs to 56 by number, so a lost or doubled row is caught here at compile time.
static_assert(std::size(kParamRows) == 56);

TEST(Module, ParameterInfoIsTheProductsParameterTable) {
    auto p = MakeAlvemorne();
    ASSERT_TRUE(p);
    ASSERT_EQ(p->ParameterCount(), 56 + 1) << "the 56 parameters and the host bypass";
    const char* const slopes[] = {"6 dB/oct", "12 dB/oct", "18 dB/oct", "24 dB/oct", "36 dB/oct", "48 dB/oct"};
    for (int i = 0; i < 56; ++i) {
        const ParamRow& r = kParamRows[i];
        const ParameterInfo info = p->GetParameterInfo(i);
        SCOPED_TRACE(r.name);
        EXPECT_EQ(info.id, uint32_t(i)) << "IDs are the indices";
        EXPECT_EQ(info.title, r.name);
        EXPECT_EQ(info.units, r.units);
        // Both ends must be hit exactly, also for the exponential parameters, where a plain power
        // formula could miss the limit by a rounding error.
        EXPECT_EQ(p->ToPlain(info.id, 0), r.minValue);
        EXPECT_EQ(p->ToPlain(info.id, 1), r.maxValue);
        // The tolerance grows with the upper limit: 2e-5 for a parameter that reaches 20000 Hz,
        // and never less than 1e-9, which also covers an upper limit that is zero or negative.
        EXPECT_NEAR(p->ToPlain(info.id, info.defaultNormalized), r.defaultValue, 1e-9 * std::max(1.0, r.maxValue));
        EXPECT_EQ(p->ValueText(info.id, info.defaultNormalized), r.defaultText);
        if (r.kind == Kind::Number || r.kind == Kind::Frequency) {
            // For "LP Freq" the exponential middle is the root of 1000 times 20000, about 4472 Hz,
            // where a linear one would be 10500 Hz. This one point is enough to tell the two
            // shapes apart.
            const double middle = r.shape == Shape::Exp ? std::sqrt(r.minValue * r.maxValue) : (r.minValue + r.maxValue) / 2;
            EXPECT_NEAR(p->ToPlain(info.id, 0.5), middle, 1e-9 * std::fabs(r.maxValue - r.minValue)) << "the shape";
        }
        // VST 3 counts steps, not values: a switch with two values has one step, a list of six
        // entries has five, and zero means continuous.
        EXPECT_EQ(info.stepCount, r.kind == Kind::Switch ? 1 : r.kind == Kind::List ? 5 : 0);
        EXPECT_EQ(info.CanAutomate(), r.canAutomate);
        EXPECT_EQ(info.IsList(), r.kind == Kind::List);
        EXPECT_FALSE(info.IsBypass());
        if (r.kind == Kind::Switch) {
            EXPECT_EQ(p->ValueText(info.id, 0), "off");
            EXPECT_EQ(p->ValueText(info.id, 1), "on");
        }
        if (r.kind == Kind::List) {
            // Entry k lies at k / 5 of the normalised range, so the last entry is at exactly 1 and
            // "24 dB/oct", entry 3, is at 0.6.
            for (int k = 0; k < 6; ++k) EXPECT_EQ(p->ValueText(info.id, k / 5.0), slopes[k]) << "entry " << k;
        }
    }
    // The host bypass comes last, at index 56. Its ID is only known to lie beyond the plug-in's
    // own, which is why the other tests ask for it by index and do not assume a number.
    const ParameterInfo bypass = p->GetParameterInfo(56);
    EXPECT_TRUE(bypass.IsBypass());
    EXPECT_GE(bypass.id, 56u) << "outside the plug-in's own IDs";
}

TEST(ModuleParameterValues, ATypedTextMeansWhatItSays) {
    auto p = MakeAlvemorne();
    ASSERT_TRUE(p);
    // For a slope, a number that names one of the slopes wins over an index: "12" gives index 1,
    // while "3" names no slope and is read as index 3. A unit must be complete, so "12 dB" is
    // refused for a slope although "-3.5 dB" is right for a level.
    const struct {
        int param;
        const char* text;
        double plain; // NaN: refused
    } cases[] = {
        {kParamHPSlope, "12", 1},  {kParamHPSlope, "24", 3},         {kParamHPSlope, "6", 0},
        {kParamHPSlope, "18", 2},  {kParamHPSlope, "36", 4},         {kParamLPSlope, "48", 5},
        {kParamLPSlope, " 12 ", 1}, {kParamLPSlope, "12 dB/oct", 1}, {kParamLPSlope, "3", 3}, // not a slope: an index
        {kParamHPOn, "on", 1},     {kParamHPOn, "off", 0},           {kParamAmount, "73", 73},
        {kParamOutput, "-3.5 dB", -3.5}, {kParamLPFreq, "20000", 20000}, {kParamHPSlope, "12 dB", std::nan("")},
    };
    for (const auto& c : cases) {
        const std::optional<double> n = p->NormalizedFromText(uint32_t(c.param), c.text);
        const std::string what = ParamTable()[c.param].name + " \"" + c.text + "\"";
        // A refusal is an empty optional. It has to differ from a value of 0, which is a proper
        // answer, as "off" and "6" show.
        if (std::isnan(c.plain)) {
            EXPECT_FALSE(n) << what;
            continue;
        }
        ASSERT_TRUE(n) << what;
        // The text goes to a normalised value and back to a plain one, and must still be exact: 73
        // typed may not return as 72.999.
        EXPECT_EQ(p->ToPlain(uint32_t(c.param), *n), c.plain) << what;
    }
}

TEST(ModuleParameterValues, PlainValuesAreWhatTheParameterHolds) {
    auto p = MakeAlvemorne();
    ASSERT_TRUE(p);
    // List values round to the nearest entry: 0.29 times 5 is 1.45 and gives 1, 0.3 times 5 is 1.5
    // and gives 2. Cutting the range into six equal parts would give 1 for both, so this pair pins
    // the rule down.
    const struct {
        int param;
        double normalized, plain;
    } cases[] = {
        {kParamHPOn, 0.3, 0},          {kParamHPOn, 0.6, 1},          {kParamBypass, 0.49, 0},
        {kParamHPSlope, 0.29, 1},      {kParamHPSlope, 0.3, 2},       {kParamLPSlope, 0.95, 5},
        {kParamLPFreq, 1, 20000},      {kParamLPFreq, 0, 1000},       {kParamHPFreq, 1, 1000},
        {kParamRangeHigh, 1, 20000},   {kParamRangeLow, 0, 20},       {kParamPreEQ1Q, 1, 10},
        {kParamPreEQ4Q, 0, 0.3},       {kParamAirFreq, 1, 16000},     {kParamOutput, 1, 24},
        {kParamAnalysisThreshold, 1, -10},
    };
    for (const auto& c : cases) {
        const std::string what = ParamTable()[c.param].name + " at " + std::to_string(c.normalized);
        EXPECT_EQ(p->ToPlain(uint32_t(c.param), c.normalized), c.plain) << what;
        // The same value is then really set and read back, so the conversion on its own and the
        // value the parameter keeps cannot drift apart.
        ASSERT_TRUE(p->SetNormalized(uint32_t(c.param), c.normalized));
        EXPECT_EQ(p->ToPlain(uint32_t(c.param), p->GetNormalized(uint32_t(c.param))), c.plain)
            << what << ": the value the parameter took";
    }
}

template <typename T>
class ModuleProcessing : public ::testing::Test {};
using SampleTypes = ::testing::Types<float, double>;
// Each typed test runs twice, once with float and once with double samples, and passes the
// matching precision to Prepare. The block type and that argument must agree.
TYPED_TEST_SUITE(ModuleProcessing, SampleTypes);

TYPED_TEST(ModuleProcessing, AParameterChangeThroughTheQueueReachesTheEngine) {
    using T = TypeParam;
    auto p = MakeAlvemorne();
    ASSERT_TRUE(p);
    MakeTransparent(*p);
    ASSERT_TRUE(p->Prepare(48000, 480, std::is_same_v<T, double>));
    std::mt19937 rng(3);
    Blocks<T> b(2, 480);
    // The block is filled once and then run again and again, so the output can be compared with
    // the same input before and after the change.
    b.Noise(rng, 0.1);
    ASSERT_TRUE(b.Run(*p));
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < 480; ++n) ASSERT_EQ(b.out[c][n], b.in[c][n]) << "transparent before the change";
    p->QueueParameterChange(kParamOutput, p->ToNormalized(kParamOutput, 6.0));
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(b.Run(*p)); // 200 ms: the 10 ms glide has landed
    // 6 dB is a factor of about 1.995. The float run gets the wider tolerance because its samples
    // are rounded to single precision on the way out.
    const double gain = std::pow(10.0, 6.0 / 20.0);
    const double tolerance = std::is_same_v<T, float> ? 1e-6 : 1e-12;
    for (int n = 0; n < 480; ++n) ASSERT_NEAR(b.out[0][n], b.in[0][n] * gain, tolerance);
}

TYPED_TEST(ModuleProcessing, HostBypassPassesTheInputUnchanged) {
    using T = TypeParam;
    auto p = MakeAlvemorne();
    ASSERT_TRUE(p);
    SetPlain(*p, kParamOutput, 12); // would change every sample if the engine ran
    ASSERT_TRUE(p->Prepare(44100, 256, std::is_same_v<T, double>));
    const uint32_t bypassId = p->GetParameterInfo(kNumParams).id;
    // The change is queued before the first block, so that block must already pass unchanged,
    // without a fade from the processed signal.
    p->QueueParameterChange(bypassId, 1.0);
    std::mt19937 rng(5);
    Blocks<T> b(2, 256);
    for (int i = 0; i < 4; ++i) {
        b.Noise(rng, 0.3);
        ASSERT_TRUE(b.Run(*p));
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < 256; ++n) ASSERT_EQ(b.out[c][n], b.in[c][n]);
    }
}

TYPED_TEST(ModuleProcessing, OutputSilenceFlagsFollowTheOutput) {
    using T = TypeParam;
    auto p = MakeAlvemorne();
    ASSERT_TRUE(p);
    SetPlain(*p, kParamAmount, 100);
    ASSERT_TRUE(p->Prepare(48000, 480, std::is_same_v<T, double>));
    Blocks<T> b(2, 480);
    // Bit c of the flags stands for channel c. The flag must be set exactly when each sample of
    // the channel is zero: a flag set too early lets the host cut off a tail, and a missing one
    // fails here as well.
    const auto check = [&](const char* what) {
        for (int c = 0; c < 2; ++c) {
            const bool zero = std::all_of(b.out[c].begin(), b.out[c].end(), [](T x) { return x == T(0); });
            ASSERT_EQ(bool(p->OutputSilenceFlags() & (uint64_t(1) << c)), zero) << what << ", channel " << c;
        }
    };
    // The new buffers have not been filled with noise yet, and both flags tell the host's side of
    // the same story.
    p->SetInputSilenceFlags(0b11);
    ASSERT_TRUE(b.Run(*p));
    check("silent input");
    EXPECT_EQ(p->OutputSilenceFlags(), 0b11u) << "a silent input gives a silent output";
    std::mt19937 rng(8);
    p->SetInputSilenceFlags(0);
    for (int i = 0; i < 50; ++i) {
        b.Noise(rng, 0.1);
        ASSERT_TRUE(b.Run(*p));
        check("noise");
    }
    // Silence again: the flags follow the filters' tails. In single precision the tails end in
    // exact zeros; in double precision they settle a little above the smallest normal number.
    for (auto& ch : b.in) std::fill(ch.begin(), ch.end(), T(0));
    p->SetInputSilenceFlags(0b11);
    // A thousand blocks of 10 ms give the filters ten seconds to ring out, and the flags are
    // compared with the samples in each block on the way down.
    for (int i = 0; i < 1000; ++i) {
        ASSERT_TRUE(b.Run(*p));
        check("the tail");
    }
    if constexpr (std::is_same_v<T, float>) {
        EXPECT_EQ(p->OutputSilenceFlags(), 0b11u) << "silent after ten seconds";
    }
}

TEST(ModuleProcessing, SingleAndDoublePrecisionAgree) {
    auto p32 = MakeAlvemorne(), p64 = MakeAlvemorne();
    ASSERT_TRUE(p32 && p64);
    // The settings keep matching, a high-pass filter and a pre-EQ band at work, so the two paths
    // are compared on real arithmetic and not on a plain copy.
    for (auto* p : {p32.get(), p64.get()}) {
        SetPlain(*p, kParamAmount, 100);
        SetPlain(*p, kParamHPFreq, 80);
        SetPlain(*p, kParamPreEQ2Gain, 4);
    }
    ASSERT_TRUE(p32->Prepare(48000, 512, false));
    ASSERT_TRUE(p64->Prepare(48000, 512, true));
    std::mt19937 rng(9);
    Blocks<float> f(2, 512);
    Blocks<double> d(2, 512);
    double worst = 0;
    for (int i = 0; i < 200; ++i) {
        f.Noise(rng, 0.1);
        // A float converts to double without loss, so both instances hear the same signal and any
        // difference arises inside the processing paths.
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < 512; ++n) d.in[c][n] = f.in[c][n];
        ASSERT_TRUE(f.Run(*p32));
        ASSERT_TRUE(d.Run(*p64));
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < 512; ++n) worst = std::max(worst, std::abs(double(f.out[c][n]) - d.out[c][n]));
    }
    EXPECT_LT(worst, 1e-6) << "the 32-bit path only rounds the output";
}

// The plug-in writes every connected output in full on each of its paths, so the framework's
// 32-bit path need not clear its scratch outputs: a channel left unwritten would carry the
// previous block there, and the host's own untouched marker in the 64-bit twin.
TEST(ModuleProcessing, EveryPathWritesTheWholeOutput) {
    const struct {
        const char* name;
        int channels;
        bool bypass;
    } cases[] = {{"stereo", 2, false}, {"mono", 1, false}, {"Bypass parameter", 2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto p32 = MakeAlvemorne(c.channels), p64 = MakeAlvemorne(c.channels);
        ASSERT_TRUE(p32 && p64);
        for (auto* p : {p32.get(), p64.get()}) {
            SetPlain(*p, kParamAmount, 100);
            if (c.bypass) SetPlain(*p, kParamBypass, 1);
        }
        ASSERT_TRUE(p32->Prepare(48000, 256, false));
        ASSERT_TRUE(p64->Prepare(48000, 256, true));
        std::mt19937 rng(12);
        Blocks<float> f(c.channels, 256);
        Blocks<double> d(c.channels, 256);
        for (int i = 0; i < 8; ++i) {
            // The level changes by a factor of 50 from one block to the next, so samples left over
            // from the previous block cannot pass for the current ones within the tolerance.
            f.Noise(rng, i % 2 ? 0.5 : 0.01); // loud and soft blocks in turn
            for (int ch = 0; ch < c.channels; ++ch) {
                std::copy(f.in[ch].begin(), f.in[ch].end(), d.in[ch].begin());
                // The marker of 1000 lies far above anything these input levels lead to, so
                // finding it after the run means that the frame was not written.
                std::fill(d.out[ch].begin(), d.out[ch].end(), 1000.0);
            }
            ASSERT_TRUE(f.Run(*p32));
            ASSERT_TRUE(d.Run(*p64));
            for (int ch = 0; ch < c.channels; ++ch)
                for (int n = 0; n < 256; ++n) {
                    ASSERT_NE(d.out[ch][n], 1000.0) << "block " << i << ", channel " << ch << " frame " << n;
                    // The 64-bit output has just been shown to be written, so it can serve as the
                    // reference for the 32-bit one, where stale samples carry no marker.
                    ASSERT_NEAR(f.out[ch][n], d.out[ch][n], 1e-6) << "block " << i << ", channel " << ch << " frame " << n;
                }
        }
    }
}

TEST(ModuleGuards, DenormalsAreFlushedInsideTheBlockAndTheControlWordIsRestored) {
    auto p = MakeAlvemorne(1);
    ASSERT_TRUE(p);
    SetPlain(*p, kParamLPOn, 0); // HP on: the input goes through arithmetic
    ASSERT_TRUE(p->Prepare(48000, 64, true));
    Blocks<double> b(1, 64);
    // The smallest normal double is about 2.2e-308, so 1e-310 is a denormal that the processor
    // treats as zero once denormals-are-zero is set.
    for (double& x : b.in[0]) x = 1e-310; // a denormal
    // The whole register is compared, so the sticky exception flags have to come back along with
    // the rounding and denormal modes.
    const unsigned before = _mm_getcsr();
    ASSERT_TRUE(b.Run(*p));
    EXPECT_EQ(_mm_getcsr(), before) << "the host's control word is back after the block";
    for (double y : b.out[0]) ASSERT_EQ(y, 0.0) << "denormals-are-zero was in force";
}

// One bad sample and the place where it is put; it goes into the second channel, so the first one
// shows that clean samples come through as they were.
struct GuardCase {
    const char* name;
    double bad;
    int frames, at; // the block's length and the bad sample's frame
};

// The host's buffers: 64-bit apart, 64-bit with each output on its input (the dry signal must
// then be copied before the block overwrites it), or 32-bit (converted in the framework).
enum class GuardLayout { kSeparate, kInPlace, kFloat };

// Runs an engine until it has a history, feeds it one bad sample, and checks three results in
// turn: the dry output, the end of learning, and a restart from clean state. The fresh instance
// has the same settings but processes nothing until the last step.
template <typename T>
void ExpectDryOnNonFiniteOutput(const GuardCase& gc, bool inPlace) {
    auto p = MakeAlvemorne(), fresh = MakeAlvemorne();
    ASSERT_TRUE(p && fresh);
    for (auto* q : {p.get(), fresh.get()}) SetPlain(*q, kParamAmount, 100);
    const int frames = gc.frames;
    ASSERT_TRUE(p->Prepare(48000, frames, true));
    ASSERT_TRUE(fresh->Prepare(48000, frames, true));
    std::mt19937 rng(1);
    Blocks<T> b(2, frames);
    // With shared buffers the results land in the input arrays, so the checks below read through
    // outPtr and not from out.
    if (inPlace) b.outPtr = b.inPtr;
    // Fifty blocks load the filters and the analysis. Without that history, an engine that was not
    // reset could still match the fresh one.
    for (int i = 0; i < 50; ++i) {
        b.Noise(rng, 0.1);
        ASSERT_TRUE(b.Run(*p));
    }
    // Learning is started so that its end can be seen; the assertion after the next block makes
    // sure that it was running before the bad sample arrives.
    ASSERT_TRUE(p->SendToolMessage(kToolLearnFromInput));
    b.Noise(rng, 0.1);
    ASSERT_TRUE(b.Run(*p));
    ASSERT_TRUE(ReadAnalysis(*p).learning);

    b.Noise(rng, 0.1);
    b.in[1][gc.at] = static_cast<T>(gc.bad);
    // The copy must be taken before the run, because an in-place block overwrites its own input.
    const std::vector<std::vector<T>> input = b.in;
    ASSERT_TRUE(b.Run(*p));
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < frames; ++n) {
            const double x = input[c][n];
            // The bad sample itself becomes zero and the others stay dry. The negated comparison
            // also catches NaN, for which any ordering test is false; infinity and 1e300 fail it
            // because they exceed the largest float.
            const double dry = (c == 1 && n == gc.at && !(std::abs(x) <= 3.4028234663852886e38)) ? 0.0 : x;
            ASSERT_EQ(b.outPtr[c][n], static_cast<T>(dry)) << "channel " << c << " frame " << n;
        }
    EXPECT_FALSE(ReadAnalysis(*p).learning) << "learning ends";

    // The next finite block runs from clean state: exactly what a fresh instance gives.
    Blocks<T> f(2, frames);
    b.Noise(rng, 0.1);
    // Copied before either run, again because an in-place run would leave the output in b.in and
    // feed the fresh instance something else.
    f.in = b.in;
    ASSERT_TRUE(b.Run(*p));
    ASSERT_TRUE(f.Run(*fresh));
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < frames; ++n) ASSERT_EQ(b.outPtr[c][n], f.out[c][n]) << "frame " << n;
}

TEST(ModuleGuards, ANonFiniteOutputGivesTheDryInputAndResetsTheEngine) {
    // The last frame of a block whose length is no multiple of four is checked on its own.
    const GuardCase cases[] = {{"NaN", std::numeric_limits<double>::quiet_NaN(), 256, 100},
                               {"infinity", std::numeric_limits<double>::infinity(), 255, 254},
                               {"beyond float range", 1e300, 256, 3}};
    const struct {
        const char* name;
        GuardLayout layout;
    } layouts[] = {{"64-bit", GuardLayout::kSeparate}, {"64-bit in place", GuardLayout::kInPlace}, {"32-bit", GuardLayout::kFloat}};
    for (const auto& l : layouts)
        for (const GuardCase& gc : cases) {
            SCOPED_TRACE(std::string(l.name) + ", " + gc.name);
            if (l.layout == GuardLayout::kFloat)
                ExpectDryOnNonFiniteOutput<float>(gc, false);
            else
                ExpectDryOnNonFiniteOutput<double>(gc, l.layout == GuardLayout::kInPlace);
        }
}

TEST(ModuleGuards, TheGuardIsOffOnlyForTheExactValueOff) {
    const struct {
        const char* value; // null: unset
        bool guarded;
    } cases[] = {{nullptr, true}, {"off", false}, {"OFF", true}, {"0", true}, {"", true}};
    // The variable is set just before the instance is made and removed right after it, before any
    // block runs. The setting must therefore be taken while the instance is created, and it cannot
    // leak into the tests that follow.
    for (const auto& c : cases) {
        if (c.value)
            setenv("OSTRAVELLE_OUTPUT_GUARD", c.value, 1);
        else
            unsetenv("OSTRAVELLE_OUTPUT_GUARD");
        auto p = MakeAlvemorne(1);
        unsetenv("OSTRAVELLE_OUTPUT_GUARD");
        ASSERT_TRUE(p);
        ASSERT_TRUE(p->Prepare(48000, 32, true));
        Blocks<double> b(1, 32);
        b.in[0][5] = std::numeric_limits<double>::quiet_NaN();
        ASSERT_TRUE(b.Run(*p));
        // With the guard, the bad frame is replaced and the output is a number; without it, the
        // NaN travels through the engine to the output, which proves that the guard was really
        // off.
        EXPECT_EQ(std::isnan(b.out[0][5]), !c.guarded) << (c.value ? c.value : "(unset)");
    }
}

TEST(ModuleLearning, LearningFromTheInputCompletesAfterThreeSecondsAboveTheThreshold) {
    auto p = MakeAlvemorne();
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->Prepare(48000, 480, true));
    ASSERT_TRUE(p->SendToolMessage(kToolLearnFromInput));
    std::mt19937 rng(2);
    Blocks<double> b(2, 480);
    double lastProgress = 0;
    int blocks = 0;
    // Runs block by block until learning is reported as ended; the first block is never taken for
    // the end. If learning does not finish, the loop stops at 500 blocks and the upper limit below
    // fails.
    for (; blocks < 500; ++blocks) {
        b.Noise(rng, 0.1);
        ASSERT_TRUE(b.Run(*p));
        const ToolAnalysis a = ReadAnalysis(*p);
        // Progress may stand still but not fall, and this is also checked on the block in which
        // learning ends.
        ASSERT_GE(a.learnProgress, lastProgress);
        lastProgress = a.learnProgress;
        if (blocks > 0 && !a.learning) break;
    }
    const ToolAnalysis a = ReadAnalysis(*p);
    EXPECT_TRUE(a.targetPresent);
    // Three seconds of gated signal plus the gate's settling: a little over 300 blocks of 10 ms.
    EXPECT_GT(blocks, 300);
    EXPECT_LT(blocks, 320);
    // White noise rises 2 dB per band (equal power per hertz); the learned balance says so.
    for (int i = 1; i < 10; ++i)
        EXPECT_NEAR(a.targetBalanceDb[i] - a.targetBalanceDb[i - 1], 2.0, 0.6) << "band " << i;
}

TEST(ModuleLifetime, RemovingAnInstanceDuringTheUpdateWorkersFirstWaitIsPrompt) {
    // The worker's first check comes 4 to 10 s after construction; removal must not wait for it.
    const auto start = std::chrono::steady_clock::now();
    // Each instance is destroyed at the end of its pass, so the time covers five removals. Waiting
    // for the first check would take at least 4 s each, or 20 s in all, far above the limit of 3
    // s.
    for (int i = 0; i < 5; ++i) {
        auto p = MakeAlvemorne();
        ASSERT_TRUE(p);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

TEST(ModuleState, ARefusedStateChangesNothingAndATakenOneSavesAStateThatRestores) {
    // Mutated states as a host or a damaged project hands them to IComponent::setState.
    auto p = MakeAlvemorne(), other = MakeAlvemorne();
    ASSERT_TRUE(p && other);
    // Four parameters sit at their minimum here, while the plain block holds the maximum of each
    // parameter, so a state that was applied in part would show when the saved bytes are compared.
    for (int i : {kParamAmount, kParamHPFreq, kParamLPSlope, kParamPreEQ3Q}) SetPlain(*p, i, ParamTable()[i].minValue);
    std::vector<uint8_t> tagged;
    ASSERT_TRUE(p->GetState(tagged));
    std::vector<uint8_t> plain; // the parameter block without the tag, then the host bypass
    for (int i = 0; i < kNumParams; ++i) {
        const double v = ParamTable()[i].maxValue;
        const auto* b = reinterpret_cast<const uint8_t*>(&v);
        // The block is 56 doubles, 448 bytes, and the four zero bytes for the host bypass bring it
        // to 452.
        plain.insert(plain.end(), b, b + sizeof v);
    }
    plain.insert(plain.end(), 4, 0);
    ASSERT_TRUE(other->SetState(plain)) << "the plain block itself is taken";

    std::mt19937 rng(2024);
    int refused = 0, taken = 0;
    for (int n = 0; n < 600; ++n) {
        std::vector<uint8_t> m = n % 2 ? plain : tagged;
        // The remainder of n by 6, halved, picks the kind of damage and the parity of n picks the
        // form of the state, so 600 rounds give each of the six pairs 100 times.
        switch (n % 6 / 2) {
        // Cuts the state to a random length that is at least one byte short, down to nothing at
        // all.
        case 0: m.resize(std::uniform_int_distribution<size_t>(0, m.size() - 1)(rng)); break;
        case 1:
            // Flips random bits in three random bytes. A flip by zero can leave a byte as it was,
            // so such a state may rightly be taken.
            for (int k = 0; k < 3; ++k) m[std::uniform_int_distribution<size_t>(0, m.size() - 1)(rng)] ^= uint8_t(rng());
            break;
        case 2: {
            const double nan = std::numeric_limits<double>::quiet_NaN();
            // The NaN may start at any byte, so it can fill one number or straddle two
            // neighbouring fields.
            const size_t at = std::uniform_int_distribution<size_t>(0, m.size() - 8)(rng);
            std::memcpy(m.data() + at, &nan, sizeof nan);
            break;
        }
        }
        std::vector<uint8_t> before, after;
        ASSERT_TRUE(p->GetState(before));
        // A refused state must leave the saved bytes exactly as they were. A host may go on and
        // save the project after a failed load, and must not save a mixture.
        if (!p->SetState(m)) {
            ++refused;
            ASSERT_TRUE(p->GetState(after));
            ASSERT_EQ(after, before) << "mutation " << n << " was refused but changed the state";
            continue;
        }
        ++taken;
        std::vector<uint8_t> saved, again;
        ASSERT_TRUE(p->GetState(saved));
        // Whatever was taken must save into a state that another instance takes and saves again
        // byte for byte, so damage cannot build up over several saves.
        ASSERT_TRUE(other->SetState(saved)) << "the save after mutation " << n << " does not restore";
        ASSERT_TRUE(other->GetState(again));
        ASSERT_EQ(again, saved) << "mutation " << n;
        // Goes back to the known state, so each round starts from the same point. Refused rounds
        // need no such step because they changed nothing.
        ASSERT_TRUE(p->SetState(tagged));
    }
    // Both paths have to be used often; otherwise the test would pass without checking anything if
    // every state were refused or every one taken.
    EXPECT_GT(refused, 100);
    EXPECT_GT(taken, 100);
}

// --- The plug-in's own Bypass (not the host's) ---

TEST(ModuleOwnBypass, OutputsEqualInputsSampleForSample) {
    auto p = MakeAlvemorne();
    ASSERT_TRUE(p);
    SetPlain(*p, kParamAmount, 100);
    SetPlain(*p, kParamOutput, 12); // would change every sample if the engine ran
    SetPlain(*p, kParamPreEQ2Gain, 6);
    ASSERT_TRUE(p->Prepare(48000, 480, true));
    std::mt19937 rng(21);
    Blocks<double> b(2, 480);
    // The engine runs first and builds up filter tails and gain, so the very first bypassed block
    // shows whether any of that leaks into the output.
    for (int i = 0; i < 20; ++i) {
        b.Noise(rng, 0.1);
        ASSERT_TRUE(b.Run(*p));
    }
    p->QueueParameterChange(kParamBypass, 1.0);
    for (int i = 0; i < 20; ++i) {
        b.Noise(rng, 0.3);
        ASSERT_TRUE(b.Run(*p));
        ASSERT_EQ(b.out, b.in) << "block " << i;
    }
}

TEST(ModuleOwnBypass, LearningRunningThenEndsWithoutAResult) {
    auto p = MakeAlvemorne();
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->Prepare(48000, 480, true));
    std::mt19937 rng(22);
    Blocks<double> b(2, 480);
    // Fresh noise well above the default threshold goes into each block, so nothing but the bypass
    // can hold learning up.
    const auto run = [&](int blocks) {
        for (int i = 0; i < blocks; ++i) {
            b.Noise(rng, 0.1);
            ASSERT_TRUE(b.Run(*p));
        }
    };
    ASSERT_TRUE(p->SendToolMessage(kToolLearnFromInput));
    run(100); // a second of the three learning needs
    ASSERT_TRUE(ReadAnalysis(*p).learning);
    p->QueueParameterChange(kParamBypass, 1.0);
    // One block is enough for the change to take effect, since the queue is delivered together
    // with the block.
    run(1);
    const ToolAnalysis a = ReadAnalysis(*p);
    EXPECT_FALSE(a.learning) << "bypass ends learning";
    EXPECT_FALSE(a.targetPresent) << "without a result: the target stays balanced";
    p->QueueParameterChange(kParamBypass, 0.0);
    run(400); // far beyond three seconds: nothing resumes
    EXPECT_FALSE(ReadAnalysis(*p).learning);
    EXPECT_FALSE(ReadAnalysis(*p).targetPresent);
}

TEST(ModuleOwnBypass, ALearningRequestMadeWhileBypassedIsDropped) {
    auto p = MakeAlvemorne();
    ASSERT_TRUE(p);
    // The bypass is set before processing starts, so no block runs with the engine active before
    // the request arrives.
    SetPlain(*p, kParamBypass, 1);
    ASSERT_TRUE(p->Prepare(48000, 480, true));
    std::mt19937 rng(23);
    Blocks<double> b(2, 480);
    ASSERT_TRUE(p->SendToolMessage(kToolLearnFromInput));
    for (int i = 0; i < 5; ++i) {
        b.Noise(rng, 0.1);
        ASSERT_TRUE(b.Run(*p));
        ASSERT_FALSE(ReadAnalysis(*p).learning);
    }
    p->QueueParameterChange(kParamBypass, 0.0);
    // Checked after each block, since a late start followed by an early end would be missed by a
    // single look at the end. The 400 blocks are four seconds, longer than a complete learning
    // run.
    for (int i = 0; i < 400; ++i) {
        b.Noise(rng, 0.1);
        ASSERT_TRUE(b.Run(*p));
        ASSERT_FALSE(ReadAnalysis(*p).learning) << "the request was not kept for later, block " << i;
    }
    EXPECT_FALSE(ReadAnalysis(*p).targetPresent);
}

// --- Odd channel counts and changes that cancel ---

TEST(ModuleChannels, FewerInputsThanOutputsRunTheEngineOnTheInputsAndCopyTheFirstOutput) {
    auto stereo = MakeAlvemorne(2), mono = MakeAlvemorne(1);
    ASSERT_TRUE(stereo && mono);
    for (auto* p : {stereo.get(), mono.get()}) {
        SetPlain(*p, kParamAmount, 100);
        SetPlain(*p, kParamPreEQ2Gain, 5);
        ASSERT_TRUE(p->Prepare(48000, 480, true));
    }
    stereo->SetProcessInputChannels(1); // a host that connects one channel of the stereo input
    std::mt19937 rng(24);
    Blocks<double> s(2, 480), m(1, 480);
    for (int i = 0; i < 100; ++i) {
        // The noise fills both channels, but only the first is connected and given to the mono
        // instance. If the engine read the second one too, the outputs would differ.
        s.Noise(rng, 0.1);
        m.in[0] = s.in[0];
        ASSERT_TRUE(s.Run(*stereo));
        ASSERT_TRUE(m.Run(*mono));
        ASSERT_EQ(s.out[0], m.out[0]) << "the engine ran on the one input, block " << i;
        ASSERT_EQ(s.out[1], s.out[0]) << "the second output copies the first, block " << i;
    }
}

TEST(ModuleChannels, NoInputGivesSilence) {
    auto p = MakeAlvemorne();
    ASSERT_TRUE(p);
    SetPlain(*p, kParamOutput, 12);
    ASSERT_TRUE(p->Prepare(48000, 480, true));
    p->SetProcessInputChannels(0);
    std::mt19937 rng(25);
    Blocks<double> b(2, 480);
    for (int i = 0; i < 10; ++i) {
        b.Noise(rng, 0.3); // not connected: never read
        // The outputs are filled with 0.5 before each run, so the zeros found afterwards must have
        // been written by the block itself.
        for (auto& ch : b.out) std::fill(ch.begin(), ch.end(), 0.5);
        ASSERT_TRUE(b.Run(*p));
        for (const auto& ch : b.out)
            ASSERT_TRUE(std::all_of(ch.begin(), ch.end(), [](double x) { return x == 0; })) << "block " << i;
        ASSERT_EQ(p->OutputSilenceFlags(), 0b11u);
    }
}

TEST(ModuleSnapshot, TwoChangesThatCancelWithinABlockChangeNothing) {
    // Both instances glide towards the same settings; one also receives, mid-glide, changes that
    // end where they started. Its output stays the other's, bit for bit.
    auto p = MakeAlvemorne(), twin = MakeAlvemorne();
    ASSERT_TRUE(p && twin);
    for (auto* q : {p.get(), twin.get()}) {
        SetPlain(*q, kParamAmount, 100);
        ASSERT_TRUE(q->Prepare(48000, 480, true));
    }
    std::mt19937 rng(26);
    Blocks<double> a(2, 480), b(2, 480);
    for (int i = 0; i < 60; ++i) {
        a.Noise(rng, 0.1);
        b.in = a.in;
        for (auto* q : {p.get(), twin.get()}) {
            // Two parameters start to move in both instances at block 10, so that the extra
            // changes two blocks later meet a glide and not a settled engine.
            if (i == 10) {
                q->QueueParameterChange(kParamHPFreq, q->ToNormalized(kParamHPFreq, 150));
                q->QueueParameterChange(kParamPreEQ1Shelf, 0.0);
            }
        }
        if (i == 12) {
            const double hp = p->ToNormalized(kParamHPFreq, 150);
            // The last argument is the frame within the block. The filter goes to 400 Hz at frame
            // 0 and back to 150 Hz at frame 300, inside a block of 480, so the values at the
            // block's end equal those at its start.
            p->QueueParameterChange(kParamHPFreq, p->ToNormalized(kParamHPFreq, 400), 0);
            p->QueueParameterChange(kParamHPFreq, hp, 300);
            p->QueueParameterChange(kParamPreEQ1Shelf, 1.0, 0);
            p->QueueParameterChange(kParamPreEQ1Shelf, 0.0, 200);
            p->QueueParameterChange(kParamAmount, p->ToNormalized(kParamAmount, 40), 10);
            p->QueueParameterChange(kParamAmount, p->ToNormalized(kParamAmount, 100), 400);
        }
        ASSERT_TRUE(a.Run(*p));
        ASSERT_TRUE(b.Run(*twin));
        // Exact equality is needed: restarting a glide or recomputing it from the same target
        // would move the output by small amounts that a tolerance could hide.
        ASSERT_EQ(a.out, b.out) << "block " << i;
    }
}

// --- The host's bypass in the state chunk ---

TEST(ModuleState, TheHostBypassIsWrittenInEachOfItsFieldsAndRestored) {
    auto p = MakeAlvemorne();
    ASSERT_TRUE(p);
    const uint32_t hostBypass = p->GetParameterInfo(kNumParams).id;
    ASSERT_TRUE(p->SetNormalized(hostBypass, 1));
    std::vector<uint8_t> state;
    ASSERT_TRUE(p->GetState(state));
    // Reads four bytes at a fixed offset. A chunk that is too short gives a test failure and 0,
    // not a read past the end.
    const auto int32At = [&](size_t at) {
        int32_t v = 0;
        EXPECT_LE(at + 4, state.size());
        if (at + 4 <= state.size()) std::memcpy(&v, state.data() + at, 4);
        return v;
    };
    // A fresh instance: no source text and no preset name (n = m = 0).
    ASSERT_EQ(state.size(), 696u + 4u) << "the version 7 chunk and the host's trailing flag";
    EXPECT_EQ(int32At(412), 1) << "after the second curve";
    EXPECT_EQ(int32At(676), 1) << "after parameters 24..55";
    EXPECT_EQ(int32At(688), 1) << "after the modified flag";
    EXPECT_EQ(int32At(696), 1) << "the host's own flag after the chunk";

    auto q = MakeAlvemorne();
    ASSERT_TRUE(q);
    ASSERT_TRUE(q->SetState(state));
    EXPECT_EQ(q->GetNormalized(hostBypass), 1) << "restored from the trailing flag";
    // The copy makes the two places disagree on purpose: 1 inside the chunk, 0 behind it. Only
    // then does the result tell which one is read.
    std::vector<uint8_t> off = state;
    std::memset(off.data() + 696, 0, 4); // the fields inside the chunk say 1, the host's flag 0
    ASSERT_TRUE(q->SetState(off));
    EXPECT_EQ(q->GetNormalized(hostBypass), 0) << "the fields inside the chunk are skipped";
}

TEST(ModuleRealTime, NothingAllocatesInsideProcess) {
    auto p = MakeAlvemorne();
    ASSERT_TRUE(p);
    SetPlain(*p, kParamAmount, 100);
    SetPlain(*p, kParamPreEQ1Gain, 3);
    ASSERT_TRUE(p->Prepare(48000, 512, false));
    std::mt19937 rng(4);
    Blocks<float> b(2, 512);
    b.Noise(rng, 0.1);
    int64_t allocations = 0;
    {
        // The counter lives just around the call to process. The noise is made and the message is
        // sent outside it, so allocations of the test itself do not count.
        AllocationCounter counter; // the first block after a reset
        ASSERT_TRUE(b.Run(*p));
        allocations += counter.Count();
    }
    ASSERT_TRUE(p->SendToolMessage(kToolLearnFromInput)); // a request for the audio thread
    // 400 blocks of 512 frames at 48 kHz are about 4.3 s, so the three seconds of learning are
    // completed inside the counted calls, and the handover of the result is covered too.
    for (int i = 0; i < 400; ++i) {
        if (i % 7 == 0) { // parameter changes through the host's queues
            p->QueueParameterChange(kParamHPFreq, p->ToNormalized(kParamHPFreq, 30.0 + i));
            // The slope steps through its six entries and the shelf switch flips each time, so the
            // filters are rebuilt in their different forms while the counter watches.
            p->QueueParameterChange(kParamHPSlope, p->ToNormalized(kParamHPSlope, (i / 7) % 6));
            p->QueueParameterChange(kParamPreEQ4Shelf, (i / 7) % 2);
        }
        b.Noise(rng, 0.1);
        AllocationCounter counter;
        ASSERT_TRUE(b.Run(*p));
        allocations += counter.Count();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_TRUE(ReadAnalysis(*p).targetPresent) << "the learned target was handed over during the run";
    // A counter that sees nothing would also report zero above, so saving a state, which has to
    // allocate, proves that it works.
    AllocationCounter control;
    std::vector<uint8_t> state;
    ASSERT_TRUE(p->GetState(state));
    EXPECT_GT(control.Count(), 0) << "the counter sees allocations made inside the module";
}

} // namespace

namespace {

// Learning from the input that ends without a result must never count as a finished input
// learning: that would erase the name of the file the current target came from.
class LearningEndsWithoutResult : public ::testing::Test {
protected:
    // Brings about the state the tests start from: a target that came from a file is in force, and
    // learning from the input has just begun, with 100 ms of the three seconds done.
    void SetUp() override {
        WriteNoiseWav(dir.File("Mix.wav"), 3, 6);
        p = MakeAlvemorne();
        ASSERT_TRUE(p);
        ASSERT_TRUE(p->Prepare(48000, 480, true));
        LearnReference();
        ASSERT_EQ(Source(), "Mix.wav");
        ASSERT_TRUE(p->SendToolMessage(kToolLearnFromInput));
        Run(10); // learning runs, far from complete
        ASSERT_TRUE(ReadAnalysis(*p).learning);
    }
    // The last block puts the learned curve in force. No block runs while the worker is busy, so
    // learning from the input stands still until then.
    void LearnReference() {
        const std::string path = dir.File("Mix.wav");
        ASSERT_TRUE(p->SendToolMessage(kToolLearnReference, {path.begin(), path.end()}));
        ASSERT_EQ(WaitForReferenceWorker(*p).status, kReferenceIdle);
        Run(1);
    }
    void Run(int blocks) {
        for (int i = 0; i < blocks; ++i) {
            b.Noise(rng, 0.1);
            ASSERT_TRUE(b.Run(*p));
        }
    }
    std::string Source() {
        p->Host().GetRunLoop()->FireTimers(); // the idle work that would clear it
        std::vector<uint8_t> reply;
        EXPECT_TRUE(p->SendToolMessage(kToolTargetSource, {}, &reply));
        return std::string(reply.begin(), reply.end());
    }
    // Members are destroyed in reverse order, so the instance and its worker are gone before the
    // folder with the audio file is removed.
    TempFolder dir;
    std::unique_ptr<vst3host::Plugin> p;
    std::mt19937 rng{12};
    // The 480 frames must match the block size passed to Prepare.
    Blocks<double> b{2, 480};
};

TEST_F(LearningEndsWithoutResult, WhenANewTargetArrives) {
    // The same file is learned again, so the name expected afterwards does not change; what could
    // erase it is learning being ended by the new curve.
    LearnReference(); // its curve is applied while learning runs
    EXPECT_FALSE(ReadAnalysis(*p).learning);
    EXPECT_EQ(Source(), "Mix.wav");
}

TEST_F(LearningEndsWithoutResult, WhenProcessingIsSwitchedOffAndOnAgain) {
    // Stopping and preparing again resets the engine in the middle of learning, and the two blocks
    // let the audio thread report what is left of it.
    p->Stop();
    ASSERT_TRUE(p->Prepare(48000, 480, true));
    Run(2);
    EXPECT_FALSE(ReadAnalysis(*p).learning);
    EXPECT_EQ(Source(), "Mix.wav");
}

TEST_F(LearningEndsWithoutResult, WhenTheOutputGuardTrips) {
    b.Noise(rng, 0.1);
    // The NaN makes the guard reset the engine, and the clean block after it gives a normal
    // analysis to read.
    b.in[0][7] = std::numeric_limits<double>::quiet_NaN();
    ASSERT_TRUE(b.Run(*p));
    Run(1);
    EXPECT_FALSE(ReadAnalysis(*p).learning);
    EXPECT_EQ(Source(), "Mix.wav");
}

TEST_F(LearningEndsWithoutResult, ButACompletedRunClearsTheSource) {
    // With the ten blocks from the set-up this makes 330, beyond the fewer than 320 that a
    // complete run takes. This is the counterpart of the tests above: here the name has to go.
    Run(320); // three seconds above the threshold
    ASSERT_FALSE(ReadAnalysis(*p).learning);
    EXPECT_EQ(Source(), "") << "a target learned from the input names no file";
}

} // namespace

namespace {

TEST(ModuleReset, TheFirstBlockAfterAResetRunsWithTheParametersInForce) {
    // A restored project: parameters set before processing starts. Nothing may glide from the
    // defaults, so the first block equals an engine prepared with these settings.
    auto p = MakeAlvemorne();
    ASSERT_TRUE(p);
    double values[kNumParams];
    // Starts from the defaults so that the settings not listed below are the same for the bare
    // engine as for the new instance.
    for (int i = 0; i < kNumParams; ++i) values[i] = ParamTable()[i].defaultValue;
    values[kParamHPFreq] = 240;
    values[kParamLPFreq] = 6000;
    values[kParamPreEQ2Gain] = 6;
    values[kParamOutput] = -6;
    for (int i : {kParamHPFreq, kParamLPFreq, kParamPreEQ2Gain, kParamOutput}) {
        SetPlain(*p, i, values[i]);
        // Going to a normalised value and back can change the last bits of a number such as 240.
        // The engine gets the value the plug-in really holds, or the exact comparison below would
        // fail for that reason alone.
        values[i] = p->ToPlain(i, p->GetNormalized(i)); // as the normalised round trip left it
    }
    ASSERT_TRUE(p->Prepare(48000, 256, true));

    auto engine = std::make_unique<MatchEngine>();
    // The settings are applied before Prepare, so the engine starts with them and has nothing to
    // glide from.
    engine->ApplySettings(MakeEngineSettings(values));
    engine->Prepare(48000);

    std::mt19937 rng(13);
    Blocks<double> b(2, 256), e(2, 256);
    b.Noise(rng, 0.1);
    e.in = b.in;
    ASSERT_TRUE(b.Run(*p));
    engine->Process(e.inPtr.data(), e.outPtr.data(), 2, 256);
    // Compared without tolerance, which the 64-bit path allows. A high-pass filter still moving
    // from 20 Hz to 240 Hz, or a level on its way from 0 to -6 dB, would show within the first
    // frames.
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < 256; ++n) ASSERT_EQ(b.out[c][n], e.out[c][n]) << "channel " << c << " frame " << n;
}

} // namespace
