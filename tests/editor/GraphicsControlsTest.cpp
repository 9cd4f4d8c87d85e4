// The stock controls as the controls built on them rely on: the knob's drag, wheel and double
// click, the caption's text entry and list menu, the meter's messages, texts and panels.
#include "EditorHarness.h"
#include "IControls.h"
#include "IPeakAvgSender.h"
#include "Parameters.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace iplug::igraphics;
using alvemorne::testing::EditorHarness;
namespace ap = alvemorne::plugin;

namespace {

// Reads the parameter's value in its own units (per cent, dB, list index) from the harness's
// delegate. The tests compare what the host would hold, not the control's normalised 0..1 value.
double Plain(EditorHarness& h, int p) { return h.Delegate().GetParam(p)->Value(); }

} // namespace

// The turn is the drag divided by gearing times height. For this 56-unit knob at gearing 4 the
// whole range takes 224 units, so 56 units move Amount by 25, from 50 to 75. With Shift, 112 units
// would be half the range and a tenth of that is 5, giving 55.
TEST(GraphicsControls, AKnobTurnsByItsRangeOverGearingTimesItsHeight) {
    struct Case {
        const char* name;
        float dragUp;
        EditorHarness::Mod mod;
        double expected; // Amount, 0..100 %, starting at 50
    };
    const Case cases[] = {
        {"a quarter of the range: one height at gearing 4", 56, EditorHarness::Left(), 75},
        {"down", -56, EditorHarness::Left(), 25},
        {"Shift is ten times finer", 112, EditorHarness::Mod(true, false, true), 55},
        {"the range ends the turn", 1000, EditorHarness::Left(), 100},
    };
    for (const Case& c : cases) {
        // A new harness for each case puts Amount back at 50 and the gesture counts at zero, so no
        // case depends on the one before it.
        EditorHarness h;
        h.UI().AttachControl(new IVKnobControl(IRECT(100, 100, 156, 156), ap::kParamAmount));
        // Screen y grows downwards, hence the minus for an upward drag. The ten moves must add up
        // to the same turn as one long move, and they count as one gesture. In the last case the
        // pointer ends far above the knob, which still has to follow it.
        h.Drag(128, 128, 128, 128 - c.dragUp, 10, c.mod);
        EXPECT_NEAR(Plain(h, ap::kParamAmount), c.expected, 1e-6) << c.name;
        EXPECT_EQ(h.Delegate().CountsFor(ap::kParamAmount).begins, 1) << c.name;
        EXPECT_TRUE(h.Delegate().GesturesBalanced()) << c.name;
    }
}

TEST(GraphicsControls, AKnobOnAListMovesInWholeStepsAndADoubleClickRestoresTheDefault) {
    EditorHarness h;
    h.UI().AttachControl(new IVKnobControl(IRECT(100, 100, 156, 156), ap::kParamHPSlope));
    const double start = Plain(h, ap::kParamHPSlope);
    // A quarter of the range from index 0 to 5 is 1.25 entries, split into 20 moves of about 0.06
    // entries each. The small moves have to add up: if each were rounded to a whole entry by
    // itself, the knob would never leave its start.
    h.Drag(128, 128, 128, 128 - 56, 20); // a quarter of the six-entry list
    EXPECT_EQ(Plain(h, ap::kParamHPSlope), std::round(Plain(h, ap::kParamHPSlope)));
    EXPECT_GT(Plain(h, ap::kParamHPSlope), start);
    h.Wheel(128, 128, 1);
    h.Wheel(128, 128, -3);
    EXPECT_EQ(Plain(h, ap::kParamHPSlope), std::round(Plain(h, ap::kParamHPSlope)));
    h.DoubleClick(128, 128);
    EXPECT_EQ(Plain(h, ap::kParamHPSlope), h.Delegate().GetParam(ap::kParamHPSlope)->GetDefault());
    EXPECT_TRUE(h.Delegate().GesturesBalanced());
}

TEST(GraphicsControls, ControlsOnOneParameterFollowEachOtherAndTheHost) {
    EditorHarness h;
    auto* knob = h.UI().AttachControl(new IVKnobControl(IRECT(100, 100, 156, 156), ap::kParamOutput));
    auto* caption = h.UI().AttachControl(new ICaptionControl(IRECT(100, 160, 200, 175), ap::kParamOutput));
    // The drag touches the knob alone. The caption below it gets the new value through the shared
    // parameter, which is why the two can be compared exactly.
    h.Drag(128, 128, 128, 100);
    EXPECT_DOUBLE_EQ(caption->GetValue(), knob->GetValue());
    h.SetParamFromHost(ap::kParamOutput, -12);
    EXPECT_DOUBLE_EQ(knob->GetValue(), h.Delegate().GetParam(ap::kParamOutput)->GetNormalized());
    EXPECT_DOUBLE_EQ(caption->GetValue(), knob->GetValue());
}

TEST(GraphicsControls, ACaptionTypesNumbersAndPicksListEntries) {
    EditorHarness h;
    h.LoadFonts();
    h.UI().AttachControl(new ICaptionControl(IRECT(100, 100, 200, 115), ap::kParamOutput));
    h.UI().AttachControl(new ICaptionControl(IRECT(100, 200, 200, 215), ap::kParamLPSlope));
    h.Click(150, 107);
    // The entry opens on the current value without its unit. The typed text replaces this content
    // instead of being appended to it, otherwise the result below could not be -3.5.
    EXPECT_EQ(h.UI().GetTextEntryString(), "0.0");
    h.Type("-3.5");
    // Return commits the entry, and the host sees one value for the whole text, not one for each
    // character typed.
    h.Key(IKeyPress::kReturn);
    EXPECT_DOUBLE_EQ(Plain(h, ap::kParamOutput), -3.5);
    EXPECT_EQ(h.Delegate().CountsFor(ap::kParamOutput).performs, 1);

    h.Click(150, 207);
    ASSERT_TRUE(h.UI().IsPopupMenuOpen());
    // Entries count from zero and their position is the parameter's plain value, so picking entry
    // 4 must leave the slope at 4.
    const IRECT item = h.UI().GetPopupMenuItemRect(0, 4); // "36 dB/oct"
    h.Click(item.MW(), item.MH());
    EXPECT_DOUBLE_EQ(Plain(h, ap::kParamLPSlope), 4);
    EXPECT_TRUE(h.Delegate().GesturesBalanced());
}

TEST(GraphicsControls, APeakAverageMeterTakesSenderMessagesOnItsDbRange) {
    struct Case {
        const char* name;
        float peak, average;
        double value; // normalised average
        bool peakFinite;
    };
    // Amplitudes become dB and are then placed on -54..6, a span of 60. An average of 0.1 is -20
    // dB, which gives (-20 + 54) / 60 = 34/60. Zero has no finite logarithm: the average is held
    // at the bottom, while the peak stays non-finite. An average of 2 is just over +6 dB and is
    // held at 1.
    const Case cases[] = {
        {"-20 dB average", 0.5f, 0.1f, 34.0 / 60.0, true},
        {"silence", 0.f, 0.f, 0.0, false},
        {"above the top", 4.f, 2.f, 1.0, true},
    };
    for (const Case& c : cases) {
        EditorHarness h;
        // The derived type exists to reach the stored peak, which GetValue does not return because
        // it carries the average.
        struct Meter : IVPeakAvgMeterControl<1> {
            using IVPeakAvgMeterControl<1>::IVPeakAvgMeterControl;
            float Peak() const { return mPeakValues[0]; }
        };
        auto* m = new Meter(IRECT(10, 10, 30, 110), "", DEFAULT_STYLE, EDirection::Vertical, {""}, 0, EResponse::Log, -54.f, 6.f);
        h.UI().AttachControl(m, 2);
        iplug::PeakAvgData<1> d;
        d.ctrlTag = 2;
        d.vals[0] = {c.peak, c.average};
        h.UI().SendControlMsgFromDelegate(2, iplug::kUpdateMessage, int(sizeof(d)), &d);
        EXPECT_NEAR(m->GetValue(), c.value, 1e-4) << c.name;
        EXPECT_EQ(std::isfinite(m->Peak()), c.peakFinite) << c.name;
        if (c.peak > 1.f) {
            EXPECT_GT(m->Peak(), 1.f) << c.name; // kept unclamped
        }
        // Messages for other tags or of the wrong size are not this meter's.
        h.UI().SendControlMsgFromDelegate(3, iplug::kUpdateMessage, int(sizeof(d)), &d);
        h.UI().SendControlMsgFromDelegate(2, iplug::kUpdateMessage, 3, &d);
        EXPECT_NEAR(m->GetValue(), c.value, 1e-4) << c.name;
    }
}

TEST(GraphicsControls, TagsFindTheirControlsAndTextsRedrawOnlyWhenTheyChange) {
    EditorHarness h;
    auto* title = new ITextControl(IRECT(28, 48, 428, 82), "ALVEMORNE");
    h.UI().AttachControl(title, 0);
    EXPECT_EQ(h.UI().GetControlWithTag(0), title);
    EXPECT_EQ(h.UI().GetControlWithTag(1), nullptr);
    EXPECT_EQ(h.UI().GetControlWithTag(kNoTag), nullptr);
    // Attaching leaves the control dirty. This tick draws it once, so that the next two ticks
    // answer for SetStr alone.
    h.Tick();
    title->SetStr("ALVEMORNE");
    EXPECT_FALSE(h.Tick());
    title->SetStr("Vocals");
    EXPECT_TRUE(h.Tick());
    EXPECT_STREQ(title->GetStr(), "Vocals");
}

TEST(GraphicsControls, TheCursorCallReturnsTheCursorShownBefore) {
    EditorHarness h;
    // Each call hands back the cursor that the previous call set, starting from the arrow, so a
    // caller can keep the answer and restore it later.
    EXPECT_EQ(h.UI().SetMouseCursor(ECursor::HAND), ECursor::ARROW);
    EXPECT_EQ(h.UI().SetMouseCursor(ECursor::SIZENWSE), ECursor::HAND);
    EXPECT_EQ(h.Platform().GetCursor(), ECursor::SIZENWSE);
    EXPECT_EQ(h.UI().SetMouseCursor(), ECursor::SIZENWSE);
}

TEST(GraphicsControls, OnlyWebAddressesReachTheBrowser) {
    // Only http and https pass, and a space or a line break anywhere in the address refuses it, as
    // does an empty string. A refusal shows twice: in the returned false and in the platform's
    // empty list.
    const struct {
        const char* url;
        bool opened;
    } cases[] = {
        {"https://www.ostravelle.example/alvemorne", true},
        {"http://example.org/x?y=1", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://exa mple.org", false},
        {"https://example.org/\n--flag", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EditorHarness h;
        EXPECT_EQ(h.UI().OpenURL(c.url), c.opened) << c.url;
        EXPECT_EQ(h.Platform().OpenedURLs().size(), c.opened ? 1u : 0u) << c.url;
    }
}

TEST(GraphicsControls, TheFileDialogAnswersLater) {
    EditorHarness h;
    std::string chosen = "none";
    // The call returns before a file is chosen. The callback holds a reference to the local
    // string, which must therefore live until the dialog is completed below.
    h.UI().PromptForFile(EFileAction::Open, "wav wave aif aiff aifc mp3 flac", [&](const std::string& p) { chosen = p; });
    EXPECT_EQ(chosen, "none");
    EXPECT_EQ(h.Platform().FileDialogExtensions(), "wav wave aif aiff aifc mp3 flac");
    h.Platform().CompleteFileDialog("/tmp/ref.wav");
    EXPECT_EQ(chosen, "/tmp/ref.wav");
}

TEST(GraphicsControls, FontsAndTheLogoComeFromTheModule) {
    EditorHarness h;
    EXPECT_TRUE(h.UI().LoadFont("Roboto-Regular", "Roboto-Regular.ttf"));
    EXPECT_TRUE(h.UI().LoadFont("RobotoCondensed-Bold", "RobotoCondensed-Bold.ttf"));
    EXPECT_FALSE(h.UI().LoadFont("Missing", "Missing.ttf"));
    const ISVG logo = h.UI().LoadSVG("alvemorne-lockup.svg", "px", 72.f);
    ASSERT_TRUE(logo.IsValid());
    EXPECT_GT(logo.W(), 3 * logo.H()); // a lockup: wide and low
    EXPECT_FALSE(h.UI().LoadSVG("missing.svg").IsValid());
    IRECT box(0, 0, 200, 20);
    const float w = h.UI().MeasureText(IText(12.f, COLOR_WHITE), "ALVEMORNE", box);
    EXPECT_GT(w, 40.f);
    EXPECT_LT(w, 90.f);
    EXPECT_NEAR(box.MW(), 100.f, 1.f); // centred where DrawText would put it
}
