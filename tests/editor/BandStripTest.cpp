// The band strip on the scripted event source: handle positions, drags, the nearest handle,
// labels and their linger, the slope menu from the strip, and the passband.
#include "ControlsTestKit.h"

#include "BandTables.h"
#include "Parameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace alvemorne::testing;
using namespace iplug::igraphics;
namespace ap = alvemorne::plugin;
using ostravelle::controls::BandStripControl;
using EKind = RecordingDelegate::EKind;

// The layout's strip: track 118 .. 602 (484 wide), centre gap 357 .. 363, track centre y 481.
constexpr float kXL = 118, kXR = 602, kW = 484, kCy = 481;
// Converts a track position, 0 at the left end and 1 at the right, to an x coordinate: 0.25 gives
// 239, 0.5 gives 360, the middle of the gap. Values outside 0 .. 1 are allowed, and the drag tests
// use them to go past the ends.
float TrackX(float t) { return kXL + t * kW; }

// The members depend on each other in declaration order: the board is built on the harness and s
// refers to a control of that board, so they must not be reordered.
class Strip : public ::testing::Test {
protected:
    void SetUp() override {
        h.LoadFonts();
        h.AdvanceMs(0); // the platform's clock starts where the event clock stands
    }
    double Value(int param) { return h.Delegate().GetParam(param)->Value(); }
    // Filters the recorded events but keeps their order, so a test can compare one parameter's
    // whole gesture, for example Begin, Perform, End, whatever happened to other parameters in
    // between.
    std::vector<EKind> KindsFor(int param) {
        std::vector<EKind> k;
        for (const auto& e : h.Delegate().Events())
            if (e.param == param) k.push_back(e.kind);
        return k;
    }

    EditorHarness h{1.f};
    ControlBoard b{h};
    BandStripControl& s = *b.strip;
};

// The numbers hang together: the strip runs from 112 to 608, and the track is inset by the handle
// radius of 6 on both sides, which gives 118 and 602.
TEST_F(Strip, GeometryOfTheLayoutsStrip) {
    EXPECT_EQ(s.TrackLeft(), kXL);
    EXPECT_EQ(s.TrackRight(), kXR);
    EXPECT_EQ(s.TrackCentreY(), kCy);
    EXPECT_EQ(s.LabelRowBottom(), 471);
    EXPECT_EQ(s.GetLabelRect(0).T, 453);
    EXPECT_EQ(s.GetLabelRect(0).B, 471);
    EXPECT_EQ(s.GetLabelRect(0).W(), 66);
    EXPECT_EQ(s.HandleRadius(), 6);
    // A point on the track belongs to value index 2, one past the bands 0 (HP) and 1 (LP), and
    // that index has no parameter.
    EXPECT_EQ(s.GetValIdxForPos(300, 480), 2);
    EXPECT_EQ(s.GetParamIdx(2), -1);
}

// HP owns the left half of the track and LP the right half, each on a logarithmic scale, so both
// handles can meet at the middle but never pass each other.
TEST_F(Strip, HandlesMapEachFrequencyOverItsHalfOfTheTrack) {
    struct Case {
        int param;
        double hz;
        int band;
        float position;
    };
    // The square roots are geometric means, the midpoints of a logarithmic scale. For HP, sqrt(20
    // * 1000) is about 141 Hz, halfway through its half, so 0.25; for LP, sqrt(1000 * 20000) is
    // about 4472 Hz, so 0.75.
    const Case cases[] = {
        {ap::kParamHPFreq, 20, 0, 0.f},      {ap::kParamHPFreq, 1000, 0, 0.5f},
        {ap::kParamHPFreq, std::sqrt(20.0 * 1000), 0, 0.25f},
        {ap::kParamLPFreq, 1000, 1, 0.5f},   {ap::kParamLPFreq, 20000, 1, 1.f},
        {ap::kParamLPFreq, std::sqrt(1000.0 * 20000), 1, 0.75f},
    };
    for (const Case& c : cases) {
        h.SetParamFromHost(c.param, c.hz);
        EXPECT_NEAR(s.FreqToX(c.band), c.position, 1e-5) << c.hz;
        EXPECT_NEAR(s.HandleX(c.band), TrackX(c.position), 1e-3) << c.hz;
    }
}

TEST_F(Strip, DragsFollowThePointerAndPinAtTheMiddle) {
    struct Case {
        const char* name;
        float fromT, toT;
        int param;
        double hz;
    };
    // A target outside the handle's own half is clamped to the parameter's limit. HP dragged to
    // 0.8 stops at 1000 Hz, the value at 0.5, and does not continue into LP's half.
    const Case cases[] = {
        {"HP to a quarter", 0.f, 0.25f, ap::kParamHPFreq, std::sqrt(20.0 * 1000)},
        {"HP past the middle: its maximum", 0.f, 0.8f, ap::kParamHPFreq, 1000},
        {"HP past the left end", 0.1f, -0.3f, ap::kParamHPFreq, 20},
        {"LP to three quarters", 1.f, 0.75f, ap::kParamLPFreq, std::sqrt(1000.0 * 20000)},
        {"LP left of the middle: its minimum", 1.f, 0.2f, ap::kParamLPFreq, 1000},
        {"LP past the right end", 0.9f, 1.5f, ap::kParamLPFreq, 20000},
    };
    for (const Case& c : cases) {
        // Both handles go back to their outer ends before each case, so the press at fromT picks
        // the intended one: 0.1 is nearest HP at 0, and 0.9 is nearest LP at 1.
        h.SetParamFromHost(ap::kParamHPFreq, 20);
        h.SetParamFromHost(ap::kParamLPFreq, 20000);
        h.Delegate().ClearRecord();
        // The pointer ends 20 units lower, at y 501 and below the strip, which shows that a drag
        // follows x alone and goes on outside the bounds.
        h.Drag(TrackX(c.fromT), kCy, TrackX(c.toT), kCy + 20, 10);
        // The tolerance is relative, one millionth of the value: 0.00002 Hz at 20 Hz and 0.02 Hz
        // at 20000 Hz.
        EXPECT_NEAR(Value(c.param), c.hz, 1e-6 * c.hz) << c.name;
        EXPECT_EQ(s.DraggedHandle(), -1) << c.name;
        const int other = c.param == ap::kParamHPFreq ? ap::kParamLPFreq : ap::kParamHPFreq;
        // The other frequency may take part in the gesture, but it must not receive a value.
        EXPECT_EQ(h.Delegate().CountsFor(other).performs, 0) << c.name;
        // The framework's gesture on both values, one each.
        EXPECT_EQ(h.Delegate().CountsFor(c.param).begins, 1) << c.name;
        EXPECT_EQ(h.Delegate().CountsFor(c.param).ends, 1) << c.name;
        EXPECT_TRUE(h.Delegate().GesturesBalanced()) << c.name;
    }
}

TEST_F(Strip, AClickMovesTheNearerHandleAlongTheWholeTrack) {
    // HP at its maximum (the middle), LP at its maximum (the right end): 70 % is nearer HP,
    // which stays pinned at its maximum.
    h.SetParamFromHost(ap::kParamHPFreq, 1000);
    h.Delegate().ClearRecord();
    // With HP at 0.5 and LP at 1, the point 0.7 is 0.2 away from HP and 0.3 away from LP.
    EXPECT_EQ(s.NearestHandle(TrackX(0.7f)), 0);
    h.Click(TrackX(0.7f), kCy);
    EXPECT_NEAR(Value(ap::kParamHPFreq), 1000, 1e-9);
    EXPECT_EQ(Value(ap::kParamLPFreq), 20000);
    // One value is sent although it is still 1000, so a recorded perform does not prove that the
    // parameter changed.
    EXPECT_EQ(h.Delegate().CountsFor(ap::kParamHPFreq).performs, 1);
    EXPECT_EQ(h.Delegate().CountsFor(ap::kParamLPFreq).performs, 0);
    // Equal distances go to HP.
    h.SetParamFromHost(ap::kParamHPFreq, 20);
    EXPECT_EQ(s.NearestHandle(TrackX(0.5f)), 0);
    // HP is at 0 and LP at 1 here, so 0.5 is a tie, while 0.5001 is 0.4999 from LP and 0.5001 from
    // HP.
    EXPECT_EQ(s.NearestHandle(TrackX(0.5001f)), 1);
    h.SetParamFromHost(ap::kParamLPFreq, 1000);
    h.SetParamFromHost(ap::kParamHPFreq, 1000);
    // With both handles at 0.5 the distance is equal everywhere, so even a point to their right
    // picks HP.
    EXPECT_EQ(s.NearestHandle(TrackX(0.6f)), 0);
}

// The label's tie rule is the opposite of the click's: when both handles are within reach LP's
// label is shown, while NearestHandle gives HP.
TEST_F(Strip, BothHandlesCloseShowTheLPLabel) {
    h.SetParamFromHost(ap::kParamHPFreq, 1000);
    h.SetParamFromHost(ap::kParamLPFreq, 1000);
    // x is 365, five units from both handles at 360.
    h.MoveTo(TrackX(0.5f) + 5, kCy);
    EXPECT_EQ(s.LabelBand(), 1);
    // x is about 166, far from both handles at 360. The label is not dropped at once; it starts to
    // linger.
    h.MoveTo(TrackX(0.1f), kCy);
    EXPECT_TRUE(s.LabelLingering());
    // Within 14 units of HP only.
    h.SetParamFromHost(ap::kParamLPFreq, 20000);
    // x is 347, 13 units from HP at 360 and so just within reach, while LP has moved away to 602.
    // HP's label takes over and the linger ends.
    h.MoveTo(TrackX(0.5f) - 13, kCy);
    EXPECT_EQ(s.LabelBand(), 0);
    EXPECT_FALSE(s.LabelLingering());
    // Above the track (the label row) no handle is a candidate, but the shown box keeps its label.
    h.MoveTo(TrackX(0.5f), 460);
    EXPECT_EQ(s.LabelBand(), 0);
    EXPECT_FALSE(s.LabelLingering());
}

TEST_F(Strip, LabelLingersThreeHundredMillisecondsOnTheSteadyClock) {
    h.MoveTo(kXL + 3, kCy); // HP at the left end
    ASSERT_EQ(s.LabelBand(), 0);
    h.Draw();
    // The box is judged by its pixels: bright ones can only be counted where the label text is
    // drawn, and the same count must fall to 0 once the label is gone.
    EXPECT_GT(CountPixels(h, s.GetLabelRect(0), IsBright), 10);
    h.MoveTo(TrackX(0.3f), kCy);
    EXPECT_TRUE(s.LabelLingering());
    // One millisecond short of the limit, so the tick must leave the label in place.
    h.AdvanceMs(299);
    h.Tick();
    EXPECT_EQ(s.LabelBand(), 0);
    // Coming back before the time cancels the linger.
    h.MoveTo(kXL + 3, kCy);
    EXPECT_FALSE(s.LabelLingering());
    // 400 ms is longer than the linger, so the label would be gone after this tick if the return
    // to the handle had only paused the countdown.
    h.AdvanceMs(400);
    h.Tick();
    EXPECT_EQ(s.LabelBand(), 0);
    // Leaving the strip starts it too; once the time has passed the label goes.
    h.MoveTo(300, 200);
    EXPECT_TRUE(s.LabelLingering());
    h.AdvanceMs(300);
    // Exactly 300 ms already counts as passed. The tick has to report that something needs
    // drawing, or the expired label would stay on the screen.
    EXPECT_TRUE(h.Tick());
    EXPECT_EQ(s.LabelBand(), -1);
    h.Draw();
    EXPECT_EQ(CountPixels(h, s.GetLabelRect(0), IsBright), 0);
}

TEST_F(Strip, LabelBoxStaysInsideTheStrip) {
    struct Case {
        int param;
        double hz;
        int band;
        float left;
    };
    // HP at 20 Hz sits at x 118, so a centred box would start at 85; it is pushed right to 112. LP
    // at 602 would end at 635 and is pushed left to end at 608. At 360 there is room, and the box
    // starts at 327.
    const Case cases[] = {
        {ap::kParamHPFreq, 20, 0, 112},                      // centre held 33 from the left edge
        {ap::kParamLPFreq, 20000, 1, 608 - 66},              // and from the right edge
        {ap::kParamHPFreq, 1000, 0, TrackX(0.5f) - 33},
    };
    for (const Case& c : cases) {
        h.SetParamFromHost(c.param, c.hz);
        // The rectangle is computed from the handle's position even while no label is shown, so no
        // pointer move is needed first.
        EXPECT_NEAR(s.GetLabelRect(c.band).L, c.left, 1e-3) << c.hz;
    }
}

TEST_F(Strip, ClicksInTheLabelRowOpenTheSlopeMenuOnlyOnTheShownBox) {
    h.MoveTo(kXL + 3, kCy);
    ASSERT_EQ(s.LabelBand(), 0);
    const IRECT box = s.GetLabelRect(0);
    h.Delegate().ClearRecord();
    // The box ends at 178, so this is x 198. Taken as a press on the track it would pull HP to
    // about 73 Hz, which is why the unchanged 20 Hz is checked below.
    h.Click(box.R + 20, 460); // the label row, outside the box
    EXPECT_FALSE(h.UI().IsPopupMenuOpen());
    EXPECT_EQ(h.Delegate().CountsFor(ap::kParamHPFreq).performs, 0);
    EXPECT_EQ(Value(ap::kParamHPFreq), 20);
    // The previous click took the pointer away from the handle, so the label is brought back
    // before its box is clicked.
    h.MoveTo(kXL + 3, kCy);
    h.Click(box.MW(), box.MH());
    ASSERT_TRUE(h.UI().IsPopupMenuOpen());
    EXPECT_EQ(s.MenuBand(), 0);
    EXPECT_EQ(h.Delegate().CountsFor(ap::kParamHPFreq).performs, 0);
    EXPECT_TRUE(h.Delegate().GesturesBalanced());
}

// The menu goes through the same nearest-handle choice as a click, but only the slope may change;
// the frequencies see an empty gesture.
TEST_F(Strip, RightClickOpensTheNearestBandsSlopeMenuAndAChoiceSetsItsSlope) {
    struct Case {
        float t;
        int band;
        int slopeParam;
        int choice;
    };
    // HP stays at 0 and LP at 1, so 0.6 belongs to LP, 0.4 away against 0.6. The cases build on
    // each other: the second leaves LP's slope at 0, and the third expects that item to be ticked.
    const Case cases[] = {{0.2f, 0, ap::kParamHPSlope, 4}, {0.9f, 1, ap::kParamLPSlope, 0},
                          {0.6f, 1, ap::kParamLPSlope, 5}};
    for (const Case& c : cases) {
        h.Delegate().ClearRecord();
        // The flags are left false and right true, so this is a right click.
        h.Click(TrackX(c.t), kCy, IMouseMod(false, true));
        ASSERT_TRUE(h.UI().IsPopupMenuOpen()) << c.t;
        EXPECT_EQ(s.MenuBand(), c.band);
        // The frequencies' gestures end once each; the host's menu never opens.
        for (int p : {ap::kParamHPFreq, ap::kParamLPFreq}) {
            // Begin directly followed by End means that the press opened the menu without sending
            // a frequency.
            EXPECT_EQ(KindsFor(p), (std::vector<EKind>{EKind::Begin, EKind::End})) << c.t;
            EXPECT_EQ(h.Delegate().CountsFor(p).contextMenus, 0);
        }
        // The items, the current slope ticked, anchored at the band's label box.
        const IPopupMenu& m = s.GetSlopeMenu();
        ASSERT_EQ(m.NItems(), 6);
        // Read before a choice is made, because the tick marks the slope in force when the menu
        // opened.
        const int current = int(Value(c.slopeParam));
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(m.GetItem(i)->GetText(), std::to_string(alvemorne::kFilterSlopesDbPerOct[i]) + " dB/oct");
            EXPECT_EQ(m.GetItem(i)->GetChecked(), i == current) << i;
            EXPECT_EQ(m.GetItem(i)->GetTag(), -1);
        }
        EXPECT_NEAR(h.UI().GetPopupMenuItemRect(0, 0).L, s.GetLabelRect(c.band).L, 8);
        // Drops the events of opening the menu, so the checks below see the choice alone.
        h.Delegate().ClearRecord();
        const IRECT item = h.UI().GetPopupMenuItemRect(0, c.choice);
        h.Click(item.MW(), item.MH());
        EXPECT_FALSE(h.UI().IsPopupMenuOpen());
        EXPECT_EQ(Value(c.slopeParam), c.choice);
        EXPECT_EQ(KindsFor(c.slopeParam), (std::vector<EKind>{EKind::Begin, EKind::Perform, EKind::End}));
        // The band is forgotten once the menu closes, so a later menu cannot act on an old one.
        EXPECT_EQ(s.MenuBand(), -1);
        EXPECT_TRUE(h.Delegate().GesturesBalanced());
    }
    // Dismissed: nothing is sent.
    h.Click(TrackX(0.2f), kCy, IMouseMod(false, true));
    // Cleared after the menu opened, so the record stays empty only if dismissing it sends nothing
    // at all.
    h.Delegate().ClearRecord();
    h.Key(IKeyPress::kEscape);
    EXPECT_TRUE(h.Delegate().Events().empty());
    // Still 4 from the first case, not the value of some item taken on closing.
    EXPECT_EQ(Value(ap::kParamHPSlope), 4);
}

TEST_F(Strip, SlopeLabelReadsTheSlopeTable) {
    struct Case {
        double slope;
        const char* text;
    };
    // The parameter holds an index into the slope table, not decibels: 0 reads 6, 3 reads 24 and
    // 5, the last of the six, reads 48.
    const Case cases[] = {{0, "6 dB/oct"}, {3, "24 dB/oct"}, {5, "48 dB/oct"}};
    for (const Case& c : cases) {
        h.SetParamFromHost(ap::kParamLPSlope, c.slope);
        EXPECT_EQ(s.SlopeText(1), c.text);
    }
}

// A filter that is off does not limit the passband, wherever its handle stands: with HP off the
// span starts at 0 although the handle is at 0.25.
TEST_F(Strip, PassbandRunsBetweenTheActiveHandles) {
    struct Case {
        const char* name;
        bool hpOn, lpOn;
        float from, to; // track positions; from >= to: none
    };
    const Case cases[] = {
        {"both on", true, true, 0.25f, 0.75f},
        {"HP off", false, true, 0.f, 0.75f},
        {"LP off", true, false, 0.25f, 1.f},
        {"both off: the whole track", false, false, 0.f, 1.f},
    };
    h.SetParamFromHost(ap::kParamHPFreq, std::sqrt(20.0 * 1000));
    h.SetParamFromHost(ap::kParamLPFreq, std::sqrt(1000.0 * 20000));
    for (const Case& c : cases) {
        h.SetParamFromHost(ap::kParamHPOn, c.hpOn);
        h.SetParamFromHost(ap::kParamLPOn, c.lpOn);
        // Starting values outside the track, so a span that was reported but not written would
        // fail the comparisons.
        float p = -1, q = -1;
        ASSERT_TRUE(s.PassbandSpan(p, q)) << c.name;
        EXPECT_NEAR(p, c.from, 1e-5) << c.name;
        EXPECT_NEAR(q, c.to, 1e-5) << c.name;
        IRECT rects[2];
        // The centre gap cuts the span in two. For 0.25 .. 0.75 the pieces are 239 .. 357 and 363
        // .. 481, each three units high around y 481.
        ASSERT_EQ(s.TrackSpanRects(TrackX(p), TrackX(q), rects), 2) << c.name;
        EXPECT_EQ(rects[0], IRECT(TrackX(p), 479.5f, 357, 482.5f)) << c.name;
        EXPECT_EQ(rects[1], IRECT(363, 479.5f, TrackX(q), 482.5f)) << c.name;
        h.Draw();
        // The probes sit 8 units inside the span, clear of the handles, whose radius of 6 would
        // otherwise cover the accent colour.
        EXPECT_TRUE(IsAccentish(h.Probe(TrackX(p) + 8, kCy))) << c.name;
        EXPECT_TRUE(IsAccentish(h.Probe(TrackX(q) - 8, kCy))) << c.name;
        EXPECT_FALSE(IsAccentish(h.Probe(360, kCy))) << c.name; // the centre gap stays empty
        // At position 0 the probe would fall on x 106, left of the strip itself, so it is made
        // only when the span starts further in. The check at the right end is limited for the same
        // reason.
        if (p > 0.01f) {
            EXPECT_FALSE(IsAccentish(h.Probe(TrackX(p) - 12, kCy))) << c.name;
        }
        if (q < 0.99f) {
            EXPECT_FALSE(IsAccentish(h.Probe(TrackX(q) + 12, kCy))) << c.name;
        }
        // Handles: bright when their filter is on, dim when off.
        EXPECT_EQ(IsBright(h.Probe(s.HandleX(0), kCy)), c.hpOn) << c.name;
        EXPECT_EQ(IsBright(h.Probe(s.HandleX(1), kCy)), c.lpOn) << c.name;
    }
    // Spans on one side of the gap are one rectangle; crossed handles leave no passband.
    IRECT rects[2];
    // The span runs from about 166 to 263, wholly left of the gap at 357. The next line's span has
    // no width and yields no rectangle.
    EXPECT_EQ(s.TrackSpanRects(TrackX(0.1f), TrackX(0.3f), rects), 1);
    EXPECT_EQ(s.TrackSpanRects(TrackX(0.5f), TrackX(0.5f), rects), 0);
    // Both filters must be on again, because one that is off would open its side to the end of the
    // track and give a span.
    h.SetParamFromHost(ap::kParamHPOn, 1);
    h.SetParamFromHost(ap::kParamLPOn, 1);
    h.SetParamFromHost(ap::kParamHPFreq, 1000);
    h.SetParamFromHost(ap::kParamLPFreq, 1000);
    float p = 0, q = 0;
    // Both handles are at 0.5, so start and end are equal, which already counts as no passband.
    EXPECT_FALSE(s.PassbandSpan(p, q));
}

TEST_F(Strip, AFilterSwitchedElsewhereRedrawsTheStrip) {
    // The first tick uses up what is still waiting from the construction; the second returning
    // false shows that nothing else asks for a redraw.
    h.Tick();
    EXPECT_FALSE(h.Tick());
    h.Delegate().GetParam(ap::kParamLPOn)->Set(0); // the pill or the host; the strip is not bound
    // The strip has to notice the change by itself when asked, since setting the parameter
    // directly notifies no control. Drawing then records the new state, or the strip would stay
    // dirty forever.
    EXPECT_TRUE(s.IsDirty());
    h.Draw();
    EXPECT_FALSE(s.IsDirty());
}

TEST_F(Strip, DoubleClickResetsOnlyTheTwoFrequencies) {
    h.SetParamFromHost(ap::kParamHPFreq, 200);
    h.SetParamFromHost(ap::kParamLPFreq, 5000);
    h.SetParamFromHost(ap::kParamHPSlope, 3);
    h.SetParamFromHost(ap::kParamHPOn, 0);
    // HP at 200 Hz stands at about 0.29, so the click lands beside HP's handle; LP must still be
    // reset with it.
    h.DoubleClick(TrackX(0.3f), kCy);
    EXPECT_DOUBLE_EQ(Value(ap::kParamHPFreq), 20);
    EXPECT_DOUBLE_EQ(Value(ap::kParamLPFreq), 20000);
    EXPECT_EQ(Value(ap::kParamHPSlope), 3);
    EXPECT_EQ(Value(ap::kParamHPOn), 0);
    EXPECT_TRUE(h.Delegate().GesturesBalanced());
}

// A logarithmic scale cannot start at zero and spreads out very low values, so 1 Hz is the lowest
// left end the strip uses.
TEST(BandStrip, AMinimumBelowOneHertzCountsAsOneHertz) {
    EditorHarness h(1.f);
    // The range is changed before the board is built. The arguments after the name are default,
    // minimum and maximum.
    h.Delegate().GetParam(ap::kParamHPFreq)->InitFrequency("HP Freq", 20, 0.25, 1000);
    ControlBoard b(h);
    BandStripControl& s = *b.strip;
    h.SetParamFromHost(ap::kParamHPFreq, 1);
    EXPECT_NEAR(s.FreqToX(0), 0, 1e-6);
    h.SetParamFromHost(ap::kParamHPFreq, 0.5);
    EXPECT_NEAR(s.FreqToX(0), 0, 1e-6);
    // sqrt(1000) is about 31.6 Hz, the midpoint between 1 and 1000 on a logarithmic scale, hence
    // 0.25. Counted from the real minimum of 0.25 Hz it would be about 0.29.
    h.SetParamFromHost(ap::kParamHPFreq, std::sqrt(1000.0));
    EXPECT_NEAR(s.FreqToX(0), 0.25, 1e-5);
    EXPECT_NEAR(s.FreqForTrackPos(0, 0.f), 1.0, 1e-9);
    // Even a drag far past the left end stops at 1 Hz, so the strip cannot reach the values
    // between 0.25 and 1 that the host can set.
    h.Drag(TrackX(0.2f), kCy, TrackX(-1.f), kCy);
    EXPECT_NEAR(h.Delegate().GetParam(ap::kParamHPFreq)->Value(), 1.0, 1e-9);
}

TEST(BandStrip, TallerBoundsScaleTheGeometry) {
    EditorHarness h(1.f);
    ControlBoard b(h);
    BandStripControl& s = *b.strip;
    // Only the height doubles, from 44 to 88, and the width stays 496, so the scale follows the
    // height. The track then starts at 112 + 12 = 124, and the label row ends at 447 + 48 = 495.
    s.SetTargetAndDrawRECTs(IRECT(112, 447, 608, 535)); // twice the height
    EXPECT_FLOAT_EQ(s.Scale(), 2.f);
    EXPECT_EQ(s.TrackLeft(), 124);
    EXPECT_EQ(s.LabelRowBottom(), 495);
    EXPECT_EQ(s.HandleRadius(), 12);
}

} // namespace
