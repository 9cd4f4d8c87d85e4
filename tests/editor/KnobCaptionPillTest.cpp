// Knobs, value captions, pill toggles and the right-click wrapper on the scripted event source:
// what each edit sends to the host, and what each control shows.
#include "ControlsTestKit.h"

#include "Parameters.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using namespace alvemorne::testing;
using namespace iplug::igraphics;
namespace ap = alvemorne::plugin;
using EKind = RecordingDelegate::EKind;
using Mod = IMouseMod;

// Puts the whole board of controls on a recording host, so a test can drive the mouse and keyboard
// and then read both the parameter values and the begin, perform and end events they caused.
// GoogleTest builds a new fixture for each test, so each starts from the parameter defaults.
class Board : public ::testing::Test {
protected:
    void SetUp() override { h.LoadFonts(); }
    double Value(int param) { return h.Delegate().GetParam(param)->Value(); }
    const RecordingDelegate::Counts& Counts(int param) { return h.Delegate().CountsFor(param); }
    // The kinds of the recorded events for one parameter, in order.
    std::vector<EKind> KindsFor(int param) {
        std::vector<EKind> k;
        for (const auto& e : h.Delegate().Events())
            if (e.param == param) k.push_back(e.kind);
        return k;
    }

    // Must be declared before the board, which is constructed from it.
    EditorHarness h{1.f};
    ControlBoard b{h};
};

// The rows are built once and kept in a static, so the returned reference stays valid for the
// whole run. A parameter without a knob yields the first row and not an error, so pass only
// parameters that have one.
const KnobRow& Row(int param) {
    static const std::vector<KnobRow> rows = KnobRows();
    for (const KnobRow& r : rows)
        if (r.param == param) return r;
    return rows.front();
}

// --- Ring knob ---

TEST_F(Board, KnobDragsFineDragsAndDoubleClicksInOneGestureEach) {
    struct Case {
        const char* name;
        Mod mod;
        float up;          // drag distance upwards, base units
        double expected;   // Amount afterwards (default 50)
    };
    const KnobRow& k = Row(ap::kParamAmount);
    // 76 units of knob height times gearing 4 turn the whole range.
    const Case cases[] = {
        {"drag up", Mod(true), 30.4f, 60},
        {"drag down", Mod(true), -60.8f, 30},
        {"fine drag with Ctrl", Mod(true, false, false, true), 30.4f, 51},
        {"fine drag with Shift", Mod(true, false, true), 30.4f, 51},
        {"past the top", Mod(true), 400.f, 100},
    };
    for (const Case& c : cases) {
        h.SetParamFromHost(ap::kParamAmount, 50);
        // Clears the record after the host's own change, so the counts below cover the drag alone.
        h.Delegate().ClearRecord();
        // Screen y grows downwards, so an upward distance is subtracted. The drag comes in 8
        // steps, which is why performs is only given a lower bound while begins and ends must be
        // exactly one.
        h.Drag(k.x, k.y, k.x, k.y - c.up, 8, c.mod);
        EXPECT_NEAR(Value(ap::kParamAmount), c.expected, 0.01) << c.name;
        EXPECT_EQ(Counts(ap::kParamAmount).begins, 1) << c.name;
        EXPECT_EQ(Counts(ap::kParamAmount).ends, 1) << c.name;
        EXPECT_GE(Counts(ap::kParamAmount).performs, 1) << c.name;
        EXPECT_TRUE(h.Delegate().GesturesBalanced()) << c.name;
    }
    // Starts away from the default of 50, so that the double click has something to undo.
    h.SetParamFromHost(ap::kParamAmount, 80);
    h.Delegate().ClearRecord();
    h.DoubleClick(k.x, k.y);
    EXPECT_DOUBLE_EQ(Value(ap::kParamAmount), 50);
    EXPECT_TRUE(h.Delegate().GesturesBalanced());
}

TEST_F(Board, KnobArcGrowsFromItsAnchor) {
    struct Case {
        int param;
        double value;
        bool arc; // accent pixels on the knob
    };
    const Case cases[] = {
        {ap::kParamAmount, 0, false}, // one-sided at its minimum
        {ap::kParamAmount, 100, true},
        {ap::kParamTilt, 0, false},   // two-sided at its centre
        {ap::kParamTilt, -6, true},
        {ap::kParamTilt, 6, true},
        {ap::kParamOutput, 0, false},
        {ap::kParamOutput, 6, true},
    };
    for (const Case& c : cases) {
        h.SetParamFromHost(c.param, c.value);
        h.Draw();
        const int accent = CountPixels(h, Row(c.param).Square(), IsAccentish);
        const std::string what = Row(c.param).label + std::string(" at ") + std::to_string(c.value);
        // An arc that should be there needs more than 20 accent pixels, but an absent one must
        // leave none at all: a stray dot at the anchor fails the test.
        if (c.arc) {
            EXPECT_GT(accent, 20) << what;
        } else {
            EXPECT_EQ(accent, 0) << what;
        }
        // The dim ring is always there: light grey pixels at the left end of the sweep.
        EXPECT_GT(CountPixels(h, Row(c.param).Square(), [](const Rgba& p) {
                      return p.r > 40 && std::abs(p.r - p.g) < 8 && std::abs(p.g - p.b) < 8 && p.r < 90;
                  }),
                  20)
            << what;
    }
}

// --- Value caption ---

TEST_F(Board, CaptionOpensAnEntryPrefilledWithTheDisplayTextAndTakesSixteenCharacters) {
    const KnobRow& out = Row(ap::kParamOutput);
    h.SetParamFromHost(ap::kParamOutput, -3.5);
    h.Click(out.Caption().MW(), out.Caption().MH());
    // The board's last caption is the one for Output.
    ASSERT_EQ(h.UI().GetControlInTextEntry(), b.captions.back());
    EXPECT_EQ(h.UI().GetTextEntryString(), "-3.5"); // no unit
    // Typing replaces the prefilled text, so all 16 places are free: of the 20 characters typed,
    // the last four are dropped.
    h.Type("12345678901234567890");
    EXPECT_EQ(h.UI().GetTextEntryString(), "1234567890123456");
    h.Key(IKeyPress::kEscape);
    EXPECT_EQ(h.UI().GetControlInTextEntry(), nullptr);
    EXPECT_DOUBLE_EQ(Value(ap::kParamOutput), -3.5);
    // Escape discards the typed text, and the value set from the host is not recorded as an edit
    // either.
    EXPECT_EQ(Counts(ap::kParamOutput).performs, 0);

    h.Click(kHPCaptionRect.MW(), kHPCaptionRect.MH());
    EXPECT_EQ(h.UI().GetTextEntryString(), "20.0");
    // A right-only click is not the caption's: no entry opens.
    h.Key(IKeyPress::kEscape);
    h.Click(out.Caption().MW(), out.Caption().MH(), Mod(false, true));
    EXPECT_EQ(h.UI().GetControlInTextEntry(), nullptr);
}

TEST(ValueCaption, TypedValuesCommitInOneGesture) {
    struct Case {
        int param;
        const char* typed;
        std::optional<double> committed;
    };
    // A "k" in either case, with or without a space, multiplies by 1000; a comma works as a
    // decimal point; a trailing unit is ignored. Values out of range go to the nearest end, so "99
    // dB" and "inf" both give 24. Text that yields no number, including "nan" and a bare "k", has
    // no expected value and must change nothing.
    const Case cases[] = {
        {ap::kParamLPFreq, "1.5k", 1500},
        {ap::kParamLPFreq, "2 K", 2000},
        {ap::kParamLPFreq, "1e3", 1000},
        {ap::kParamHPFreq, "150", 150},
        {ap::kParamOutput, "-3,5", -3.5},
        {ap::kParamOutput, "inf", 24},
        {ap::kParamOutput, "-inf", -24},
        {ap::kParamOutput, "99 dB", 24},
        {ap::kParamMaxCut, "  12.5 dB", 12.5},
        {ap::kParamAmount, "0,75", 0.75},
        {ap::kParamOutput, "k", std::nullopt},
        {ap::kParamOutput, "nan", std::nullopt},
        {ap::kParamOutput, "", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.param) + " '" + c.typed + "'";
        // A new harness and board for each case, so that a committed value or an entry left open
        // cannot affect the next one.
        EditorHarness h(1.f);
        h.LoadFonts();
        ControlBoard b(h);
        // Moves Output off zero, so that rejected text wrongly read as 0 would show up as a
        // change.
        h.SetParamFromHost(ap::kParamOutput, 1);
        // The two frequency captions have fixed rectangles and the others come from the knob rows.
        // If neither matches, the rectangle stays empty and the assertion after the click is there
        // to catch it.
        IRECT r = c.param == ap::kParamLPFreq ? kLPCaptionRect : c.param == ap::kParamHPFreq ? kHPCaptionRect : IRECT();
        for (const KnobRow& k : KnobRows())
            if (k.param == c.param) r = k.Caption();
        const double before = h.Delegate().GetParam(c.param)->Value();
        h.Click(r.MW(), r.MH());
        ASSERT_NE(h.UI().GetControlInTextEntry(), nullptr) << what;
        h.Delegate().ClearRecord();
        // Typing an empty string would leave the prefilled text in place and Return would commit
        // that. Backspace deletes the selected text, so the entry really is empty.
        if (*c.typed)
            h.Type(c.typed); // replaces the selected prefilled text
        else
            h.Key(IKeyPress::kBackspace);
        h.Key(IKeyPress::kReturn);
        EXPECT_EQ(h.UI().GetControlInTextEntry(), nullptr) << what;
        std::vector<EKind> kinds;
        for (const auto& e : h.Delegate().Events()) {
            // Checked for each event, so an edit that leaks to another parameter fails too.
            EXPECT_EQ(e.param, c.param) << what;
            kinds.push_back(e.kind);
        }
        if (c.committed) {
            EXPECT_EQ(kinds, (std::vector<EKind>{EKind::Begin, EKind::Perform, EKind::End})) << what;
            // The tolerance grows with the value: about 1.5e-6 for 1500 and 4.5e-9 for -3.5.
            EXPECT_NEAR(h.Delegate().GetParam(c.param)->Value(), *c.committed, 1e-9 * (1 + std::fabs(*c.committed)))
                << what;
        } else {
            EXPECT_TRUE(kinds.empty()) << what;
            EXPECT_EQ(h.Delegate().GetParam(c.param)->Value(), before) << what;
        }
        EXPECT_TRUE(h.Delegate().GesturesBalanced()) << what;
    }
}

TEST_F(Board, KnobCaptionRightClickIsTheHostsParameterMenu) {
    const KnobRow& amount = Row(ap::kParamAmount);
    h.Click(amount.Caption().MW(), amount.Caption().MH(), Mod(false, true));
    // Knob captions leave the right click to the host, unlike the frequency captions further down,
    // which open the editor's own slope menu.
    EXPECT_EQ(Counts(ap::kParamAmount).contextMenus, 1);
    EXPECT_EQ(h.UI().GetControlInTextEntry(), nullptr);
    EXPECT_FALSE(h.UI().IsPopupMenuOpen());
}

// --- Pill toggle ---

TEST_F(Board, BypassPillShowsActiveLitWhileProcessingAndBypassedDimWhileBypassed) {
    struct Case {
        double bypass;
        bool lit;
        const char* text;
    };
    // The lamp is the inverse of the parameter: bypass 0 means processing, and so lit.
    const Case cases[] = {{0, true, "ACTIVE"}, {1, false, "BYPASSED"}};
    for (const Case& c : cases) {
        h.SetParamFromHost(ap::kParamBypass, c.bypass);
        ASSERT_TRUE(h.Tick());
        EXPECT_EQ(b.bypass->IsLit(), c.lit) << c.text;
        EXPECT_EQ(b.bypass->ShownText(), c.text);
        // Reads the drawn pixel at the dot's centre, so the picture is tested as well as the state
        // the control reports.
        const Rgba dot = h.Probe(b.bypass->DotRect().MW(), b.bypass->DotRect().MH());
        EXPECT_EQ(IsAccentish(dot), c.lit) << c.text;
    }
}

TEST_F(Board, PillClickTogglesInOneGesture) {
    h.Click(kBypassRect.MW(), kBypassRect.MH());
    EXPECT_EQ(Value(ap::kParamBypass), 1);
    // Compared after the first click only, because the record is not cleared and the second click
    // adds its own three events.
    EXPECT_EQ(KindsFor(ap::kParamBypass), (std::vector<EKind>{EKind::Begin, EKind::Perform, EKind::End}));
    h.Click(kBypassRect.MW(), kBypassRect.MH());
    EXPECT_EQ(Value(ap::kParamBypass), 0);
    EXPECT_TRUE(h.Delegate().GesturesBalanced());
}

// --- Right-clickable pills and captions ---

TEST_F(Board, RightClickOnAFilterPillOpensItsSlopeMenuAtThePillWithoutToggling) {
    struct Case {
        const char* name;
        IRECT rect;
        int onParam;
        int band;
    };
    const Case cases[] = {{"HP", kHPPillRect, ap::kParamHPOn, 0}, {"LP", kLPPillRect, ap::kParamLPOn, 1}};
    for (const Case& c : cases) {
        h.Delegate().ClearRecord();
        h.Click(c.rect.MW(), c.rect.MH(), Mod(false, true));
        // Both filters are on by default, so a right click that also toggled would read 0 here.
        EXPECT_EQ(Value(c.onParam), 1) << c.name;
        ASSERT_TRUE(h.UI().IsPopupMenuOpen()) << c.name;
        EXPECT_EQ(b.strip->MenuBand(), c.band) << c.name;
        // The framework's gesture for the pill's value ends once, and no host menu opens.
        EXPECT_EQ(KindsFor(c.onParam), (std::vector<EKind>{EKind::Begin, EKind::End})) << c.name;
        EXPECT_EQ(Counts(c.onParam).contextMenus, 0) << c.name;
        // The menu stands at the pill: its panel lies over the pill's columns (from its left edge
        // unless the window ends first) and, with no room below, ends at its top.
        const IRECT first = h.UI().GetPopupMenuItemRect(0, 0), last = h.UI().GetPopupMenuItemRect(0, 5);
        if (c.band == 0) {
            EXPECT_NEAR(first.L, c.rect.L, 8) << c.name;
        }
        EXPECT_LT(first.L, c.rect.R) << c.name;
        EXPECT_GT(first.R, c.rect.L) << c.name;
        // Together with the next line this puts the menu's last item, index 5, wholly above the
        // pill and no more than 10 units from its top.
        EXPECT_LE(last.B, c.rect.T) << c.name;
        EXPECT_GE(last.B, c.rect.T - 10) << c.name;
        // The menu has to be closed before the next case, whose right click is meant for the other
        // pill.
        h.Key(IKeyPress::kEscape);
        EXPECT_FALSE(h.UI().IsPopupMenuOpen()) << c.name;
    }
    EXPECT_TRUE(h.Delegate().GesturesBalanced());
}

TEST_F(Board, FilterPillLeftClickTogglesAndDoubleClickReturnsToTheDefault) {
    h.Click(kHPPillRect.MW(), kHPPillRect.MH());
    EXPECT_EQ(Value(ap::kParamHPOn), 0);
    EXPECT_FALSE(h.UI().IsPopupMenuOpen());
    h.Click(kHPPillRect.MW(), kHPPillRect.MH());
    EXPECT_EQ(Value(ap::kParamHPOn), 1);
    // The first click of a double click toggles, the second returns to the default (on).
    h.DoubleClick(kLPPillRect.MW(), kLPPillRect.MH());
    EXPECT_EQ(Value(ap::kParamLPOn), 1);
    // Starting from off is the telling case: the first click turns the filter on and the second
    // sets the default, on. Two plain toggles would end at off, whereas from on, as with the LP
    // pill above, they would give the same result as the reset.
    h.SetParamFromHost(ap::kParamHPOn, 0);
    h.DoubleClick(kHPPillRect.MW(), kHPPillRect.MH());
    EXPECT_EQ(Value(ap::kParamHPOn), 1);
    EXPECT_TRUE(h.Delegate().GesturesBalanced());
}

TEST_F(Board, FrequencyCaptionsOpenTheirSlopeMenuOnARightClickAndTheEntryOnALeftClick) {
    h.Click(kLPCaptionRect.MW(), kLPCaptionRect.MH(), Mod(false, true));
    ASSERT_TRUE(h.UI().IsPopupMenuOpen());
    EXPECT_EQ(b.strip->MenuBand(), 1);
    EXPECT_EQ(h.UI().GetControlInTextEntry(), nullptr);
    // The slope menu takes the place of the host's parameter menu, so no request for that may
    // reach the host.
    EXPECT_EQ(Counts(ap::kParamLPFreq).contextMenus, 0);
    h.Key(IKeyPress::kEscape);
    h.Click(kHPCaptionRect.MW(), kHPCaptionRect.MH(), Mod(false, true));
    EXPECT_EQ(b.strip->MenuBand(), 0);
    h.Key(IKeyPress::kEscape);
    h.Click(kHPCaptionRect.MW(), kHPCaptionRect.MH());
    EXPECT_EQ(h.UI().GetControlInTextEntry(), b.hpCaption);
    h.Type("35");
    h.Key(IKeyPress::kReturn);
    EXPECT_NEAR(Value(ap::kParamHPFreq), 35, 1e-9);
    EXPECT_TRUE(h.Delegate().GesturesBalanced());
}

} // namespace
