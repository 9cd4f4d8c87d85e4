// The tone display's pointer, wheel and typed editing on the scripted event source: what each
// gesture sends to the host (values and exactly one begin/end per edit), at scales 1 and 2.
#include "ToneDisplayTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using namespace alvemorne::testing;
using Mod = iplug::igraphics::IMouseMod;
using iplug::igraphics::IKeyPress;

// The arguments run left, right, shift, control, so both constants stand for a left press with a
// modifier held, not for the key alone.
const Mod kCtrl(true, false, false, true);
const Mod kShift(true, false, true);

// The default user bands (120, 300, 3000, 10000 Hz) and pre-EQ nodes (100, 400, 2500, 8000 Hz).
const double kBandHz[4] = {120, 300, 3000, 10000};
// Index n here pairs with the parameter offset 4 * n in the tests, as index b of the array above
// pairs with 3 * b. Reordering either array would aim a gesture at one node and check the
// parameter of another.
const double kPreEqHz[4] = {100, 400, 2500, 8000};

// Runs each test once per scale on a kit of its own, so gesture counts start afresh. Positions
// come from the kit's mapping or are plain layout pixels; none is multiplied by the scale, so the
// same numbers must hold at 1 and at 2. TearDown looks only at k: a test that builds further kits
// in a loop has to check their balance itself.
class ToneDisplayEditing : public ::testing::TestWithParam<float> {
protected:
    ToneDisplayKit k{GetParam()};
    void TearDown() override { EXPECT_TRUE(k.Host().GesturesBalanced()) << "every begin has its end"; }
};

INSTANTIATE_TEST_SUITE_P(Scales, ToneDisplayEditing, ::testing::Values(1.f, 2.f),
                         [](const auto& info) { return info.param == 1.f ? "Scale1" : "Scale2"; });

// The checks between Press and Release tell what the press does from what the release does. Bands
// and nodes start switched on, so a value of 0 means the switch flipped an odd number of times,
// and the count of begins narrows that to one.
TEST_P(ToneDisplayEditing, ShiftClickSwitchesTheNodeUnderThePointer) {
    // Every band node and every pre-EQ node, by where the mapping puts it. The press itself
    // selects nothing (the release's hover may).
    for (int b = 0; b < 4; ++b) {
        const int on = kParamLowOn + 3 * b;
        // Read anew for each band, because the release of the previous round may have changed the
        // selection. Comparing with a fixed -1 would then fail for the wrong reason.
        const int selected = k.display->GetSelectedNode();
        k.h.UI().EnableMouseOver(false);
        k.h.Press(k.X(kBandHz[b]), k.Y(0), kShift);
        EXPECT_EQ(k.display->GetSelectedNode(), selected) << "band " << b;
        EXPECT_FALSE(k.display->IsDragging()) << "band " << b;
        k.h.Release(k.X(kBandHz[b]), k.Y(0), kShift);
        EXPECT_EQ(k.Value(on), 0.0) << "band " << b;
        EXPECT_EQ(k.Begins(on), 1) << "band " << b;
        EXPECT_EQ(k.Begins(kParamLowTarget + 3 * b), 0) << "no drag starts, band " << b;
    }
    k.SwitchView();
    for (int n = 0; n < 4; ++n) {
        const int on = kParamPreEQ1On + 4 * n;
        const int selected = k.display->GetSelectedNode();
        k.h.Press(k.X(kPreEqHz[n]), k.PreEqY(0), kShift);
        EXPECT_EQ(k.display->GetSelectedNode(), selected) << "pre-EQ node " << n;
        k.h.Release(k.X(kPreEqHz[n]), k.PreEqY(0), kShift);
        EXPECT_EQ(k.Value(on), 0.0) << "pre-EQ node " << n;
        // An ordinary press on a pre-EQ node opens the gain gesture even if the pointer hardly
        // moves (see the 2.5 px case of the drag test). No begin here therefore shows that Shift
        // kept the press from becoming a drag at all.
        EXPECT_EQ(k.Begins(kParamPreEQ1Gain + 4 * n), 0) << "no drag starts, node " << n;
    }
}

TEST_P(ToneDisplayEditing, NodesAreHitWithinTheirRadiiNearestFirst) {
    struct Case {
        const char* name;
        float dx, dy;
        int band; // expected band switched, -1 none
    };
    // The radius is a straight distance with the limit itself outside: 12 px both ways is
    // sqrt(288) = 16.97 px and hits, while exactly 18 px misses.
    const Case cases[] = {
        {"on the Low node", 0, 0, 0},
        {"17 px below it", 0, 17, 0},
        {"18 px away misses", 18, 0, -1},
        {"12 px diagonally", 12, 12, 0},
    };
    for (const Case& c : cases) {
        // A new kit per case, since a hit leaves its band switched off and the next case expects
        // to start with all four on.
        ToneDisplayKit fresh(GetParam());
        fresh.h.Click(fresh.X(120) + c.dx, fresh.Y(0) + c.dy, kShift);
        for (int b = 0; b < 4; ++b)
            EXPECT_EQ(fresh.Value(kParamLowOn + 3 * b), b == c.band ? 0.0 : 1.0) << c.name << ", band " << b;
    }
    // Two nodes close together: the nearer one.
    k.Set(kParamBodyFreq, 150);
    // At 220 px per decade, 140 and 150 Hz lie 220 * log10(150 / 140) = 6.6 px apart, so both
    // nodes are within reach of the click. One pixel right of the middle is 2.3 px from Body and
    // 4.3 px from Low, which leaves distance alone to decide.
    k.Set(kParamLowFreq, 140);
    const float between = (k.X(140) + k.X(150)) / 2;
    k.h.Click(between + 1, k.Y(0), kShift);
    EXPECT_EQ(k.Value(kParamBodyOn), 0.0);
    EXPECT_EQ(k.Value(kParamLowOn), 1.0);
}

// A band's node sits at its Target plus the tilt line's level at its frequency, tilt * log2(f /
// 1000). A drag has to take that line off again at the new frequency to get the Target, which the
// last case proves.
TEST_P(ToneDisplayEditing, BandDragMovesFrequencyAndTargetFromTheTiltLine) {
    struct Case {
        const char* name;
        double tilt;
        float dx, dy;
        Mod mod;
        double freq, target;
    };
    // Worked through: 55 px right is a quarter decade, 120 to 213.4 Hz, and 23 px up is 23 * 20 /
    // 92 = 5 dB. With Ctrl, 30 px count as 7.5, or 1.63 dB, which snaps to 1.5. In the tilted case
    // the line rises 3 * 0.83 = 2.49 dB on the way, so the pointer climbs 11.5 px and Target stays
    // 0.
    const Case cases[] = {
        // 220 px per decade; 92 px per 20 dB.
        {"right and up", 0, 55, -23, Mod(true), 120 * std::pow(10, 55 / 220.0), 5},
        {"Ctrl: a quarter of the way", 0, 55, -30, kCtrl, 120 * std::pow(10, 13.75 / 220.0), 1.5},
        {"target in 0.5 dB steps", 0, 0, -10, Mod(true), 120, 2},
        {"down past the range clamps", 0, 0, 200, Mod(true), 120, -18},
        {"left past the band's range clamps", 0, -300, 0, Mod(true), 60, 0},
        {"along a tilted target keeps its Target",
         3, 55, float(-3 * std::log2(120 * std::pow(10, 55 / 220.0) / 120) * 92 / 20), Mod(true),
         120 * std::pow(10, 55 / 220.0), 0},
    };
    for (const Case& c : cases) {
        ToneDisplayKit t(GetParam());
        t.Set(kParamTilt, c.tilt);
        // The press must land on the node as drawn: with a tilt of 3 dB/oct, 120 Hz is 3.06
        // octaves below 1 kHz, so the node sits at -9.2 dB although its Target is 0.
        const double nodeDb = c.tilt * std::log2(120.0 / 1000);
        const float x = t.X(120), y = t.Y(nodeDb);
        t.h.Drag(x, y, x + c.dx, y + c.dy, 8, c.mod);
        EXPECT_NEAR(t.Value(kParamLowFreq), c.freq, c.freq * 1e-6) << c.name;
        EXPECT_NEAR(t.Value(kParamLowTarget), c.target, 1e-9) << c.name;
        // Both parameters open a gesture once in each case, even when the drag is purely vertical
        // or horizontal and only one of them changes.
        EXPECT_EQ(t.Begins(kParamLowFreq), 1) << c.name;
        EXPECT_EQ(t.Begins(kParamLowTarget), 1) << c.name;
        EXPECT_TRUE(t.Host().GesturesBalanced()) << c.name;
        EXPECT_EQ(t.display->GetSelectedNode(), 0) << c.name << ": the dragged band is selected";
    }
}

TEST_P(ToneDisplayEditing, ANodeOutsideThePlotIsDrawnAtTheEdgeAndDragsWithoutAJump) {
    // Air at 10 kHz with +18 dB and a tilt of +6 dB/oct sits 37.9 dB up: far above the plot.
    k.Set(kParamAirTarget, 18);
    // The node lands at x 624, well right of the tab strip, so only the top edge decides where it
    // is drawn.
    k.Set(kParamTilt, 6);
    const auto shown = k.display->BandNodePos(3);
    EXPECT_NEAR(shown.y, 112 + 8, 1e-4) << "kept just inside the top edge";
    // The drag starts at the drawn spot but must count from the true level. Counted from the drawn
    // one, y 120 or 19.6 dB, the same 2 dB down less the 19.9 dB of tilt would throw Target to
    // about -2.5.
    k.h.Drag(shown.x, shown.y, shown.x, shown.y + 9.2f);
    EXPECT_NEAR(k.Value(kParamAirTarget), 16, 1e-9) << "9.2 px down is 2 dB down from the true level";
}

TEST_P(ToneDisplayEditing, ANodeUnderTheTabsIsReachableBelowThem) {
    // Body at 700 Hz and +18 dB would sit under the tab strip.
    k.Set(kParamBodyFreq, 700);
    // 700 Hz is x 369.7 and +18 dB is y 127.2, inside the strip that spans 298 to 422 and 117 to
    // 133. Unmoved, the node would share its pixels with a tab.
    k.Set(kParamBodyTarget, 18);
    const auto shown = k.display->BandNodePos(1);
    EXPECT_GE(shown.y, 133 + 8) << "drawn below the tabs";
    k.h.Click(shown.x, shown.y, kShift);
    EXPECT_EQ(k.Value(kParamBodyOn), 0.0) << "and switched there";
    EXPECT_FALSE(k.display->IsPreEqView()) << "not taken for a tab click";
}

TEST_P(ToneDisplayEditing, RightClickSelectsShiftClickSwitchesNeitherDrags) {
    const float x = k.X(300), y = k.Y(0);
    k.h.Click(x, y, Mod(false, true));
    EXPECT_EQ(k.display->GetSelectedNode(), 1);
    EXPECT_EQ(k.Begins(kParamBodyTarget) + k.Begins(kParamBodyFreq), 0);
    // A right click on the card does nothing.
    const auto card = k.display->LayoutCard();
    // The toggle is chosen because a left click there would flip Body's On, so an unchanged 1.0
    // shows that the right button was ignored and not that the click hit an empty spot.
    k.h.Click(card.toggleRect.MW(), card.toggleRect.MH(), Mod(false, true));
    EXPECT_EQ(k.Value(kParamBodyOn), 1.0);
    EXPECT_EQ(k.display->GetSelectedNode(), 1);
}

TEST_P(ToneDisplayEditing, TabsSwitchTheViewAndHideTheCard) {
    // Selects a node first, so that the -1 after the tab click means the card was hidden and not
    // that there was none.
    k.h.MoveTo(k.X(120), k.Y(0));
    ASSERT_EQ(k.display->GetSelectedNode(), 0);
    k.h.Click(330, 125); // the MATCH half, already active: switches all the same
    EXPECT_TRUE(k.display->IsPreEqView());
    EXPECT_EQ(k.display->GetSelectedNode(), -1);
    k.h.Click(330, 125);
    EXPECT_FALSE(k.display->IsPreEqView());
}

TEST_P(ToneDisplayEditing, PreEqDragStartsAfterThreePixelsAndSnapsGain) {
    struct Case {
        const char* name;
        float dx, dy;
        Mod mod;
        bool moves;
        double freq, gain;
    };
    // The first case moves 2.5 px on both axes, 3.54 px in a straight line, and still sends
    // nothing: the threshold applies to each axis. Ctrl quarters the travel before the test, so 11
    // px count as 2.75 and 13 px as 3.25. Once started, the whole travel counts, including the
    // first 3 px: 3.5 px is 3.5 * 13 / 92 = 0.49 dB and snaps to 0.5.
    const Case cases[] = {
        {"2.5 px: nothing sent", 2.5f, -2.5f, Mod(true), false, 400, 0},
        {"3.5 px starts", 0, -3.5f, Mod(true), true, 400, 0.5},
        {"Ctrl: 11 px is not yet 3", 11, 0, kCtrl, false, 400, 0},
        {"Ctrl: 13 px is", 0, -13, kCtrl, true, 400, 0.5},
        {"right and up", 22, -46, Mod(true), true, 400 * std::pow(10, 0.1), 6.5},
        {"gain clamps", 0, -150, Mod(true), true, 400, 12},
    };
    for (const Case& c : cases) {
        ToneDisplayKit t(GetParam());
        t.SwitchView();
        const float x = t.X(400), y = t.PreEqY(0);
        t.h.Drag(x, y, x + c.dx, y + c.dy, 8, c.mod);
        // Movement is judged by the values sent, not by the gestures: the press opens its
        // begin/end pair even when the threshold is not reached, so the begin and end counts below
        // are 1 in each case.
        EXPECT_EQ(t.Performs(kParamPreEQ2Gain) > 0, c.moves) << c.name;
        EXPECT_NEAR(t.Value(kParamPreEQ2Freq), c.freq, c.freq * 1e-6) << c.name;
        EXPECT_NEAR(t.Value(kParamPreEQ2Gain), c.gain, 1e-9) << c.name;
        EXPECT_EQ(t.Begins(kParamPreEQ2Gain), 1) << c.name;
        EXPECT_EQ(t.Ends(kParamPreEQ2Freq), 1) << c.name;
        EXPECT_EQ(t.display->GetSelectedNode(), 1) << c.name;
    }
}

TEST_P(ToneDisplayEditing, RangeHandlesKeepAThirdOfAnOctave) {
    const double third = std::exp2(1.0 / 3);
    struct Case {
        const char* name;
        double low, high;
        int handle;
        float fromX, toX;
        double wantLow, wantHigh;
    };
    // A grip is kept 21 px inside the plot's edge, so handles at 20 Hz and 20 kHz are taken at x
    // 51 and 669. The handle moves by the pointer's travel, not to its position: 220 px is one
    // decade, 20 to 200 Hz. The minimum gap is a factor of 1.26, so Low stops at 794 Hz below a
    // High of 1000. A window that is already reversed isn't pulled back to that gap: 22 px take
    // Low from 5000 to 6295 Hz.
    const Case cases[] = {
        {"Range Low by its grip", 20, 20000, 0, 51, 51 + 220, 200, 20000},
        {"Range High by its grip", 20, 20000, 1, 669, 669 - 220, 20, 2000},
        {"Range Low stops below Range High", 20, 1000, 0, 51, 600, 1000 / third, 1000},
        {"Range High stops above Range Low", 1000, 20000, 1, 669, 100, 1000, 1000 * third},
        {"a reversed window moves on from where it is", 5000, 1000, 0, k.X(5000), k.X(5000) + 22,
         5000 * std::pow(10, 0.1), 1000},
    };
    for (const Case& c : cases) {
        ToneDisplayKit t(GetParam());
        t.Set(kParamRangeLow, c.low);
        t.Set(kParamRangeHigh, c.high);
        const bool byGrip = c.fromX == 51 || c.fromX == 669;
        // 281 is the middle of the grips' row. 200 is clear of the grips, so there the handle can
        // be taken only by its line.
        const float y = byGrip ? 281 : 200;
        t.h.Drag(c.fromX, y, c.toX, y);
        EXPECT_NEAR(t.Value(kParamRangeLow), c.wantLow, c.wantLow * 1e-5) << c.name;
        EXPECT_NEAR(t.Value(kParamRangeHigh), c.wantHigh, c.wantHigh * 1e-5) << c.name;
        const int p = c.handle == 0 ? kParamRangeLow : kParamRangeHigh;
        EXPECT_EQ(t.Begins(p), 1) << c.name;
        EXPECT_EQ(t.Ends(p), 1) << c.name;
    }
}

TEST_P(ToneDisplayEditing, DoubleClicksReset) {
    k.Set(kParamLowTarget, 6);
    k.Set(kParamLowFreq, 200);
    // The double click goes to where the two Set calls moved the node, not to its default place.
    // Both values return to their defaults from one gesture of the mouse.
    k.h.DoubleClick(k.X(200), k.Y(6));
    EXPECT_EQ(k.Value(kParamLowTarget), 0);
    EXPECT_NEAR(k.Value(kParamLowFreq), 120, 1e-6);

    // Range Low has to leave 20 Hz before its line can be hit, as a line at its end stop takes no
    // hits. y 250 is above the grips, which start at 273, so the line itself is what is tested.
    k.Set(kParamRangeLow, 200);
    k.h.DoubleClick(k.X(200), 250); // Range Low's line
    EXPECT_NEAR(k.Value(kParamRangeLow), 20, 1e-9) << "to its end stop";
    k.Set(kParamRangeHigh, 5000);
    k.h.DoubleClick(k.X(5000), 250);
    EXPECT_NEAR(k.Value(kParamRangeHigh), 20000, 1e-6);

    k.SwitchView();
    k.Set(kParamPreEQ3Gain, -4);
    k.Set(kParamPreEQ3Freq, 3000);
    k.h.DoubleClick(k.X(3000), k.PreEqY(-4));
    EXPECT_EQ(k.Value(kParamPreEQ3Gain), 0);
    EXPECT_NEAR(k.Value(kParamPreEQ3Freq), 2500, 1e-6);
}

TEST_P(ToneDisplayEditing, WheelStepsQOnlyInThePreEqView) {
    k.h.Wheel(k.X(300), k.Y(0), 1);
    EXPECT_EQ(k.Performs(kParamBodyTarget) + k.Performs(kParamBodyFreq), 0) << "MATCH: the wheel does nothing";
    k.SwitchView();
    struct Case {
        const char* name;
        int node;
        double q;
        float notches;
        double want;
    };
    // A notch multiplies or divides Q by 1.1 instead of adding a step: 2 goes down to 1.818. The
    // last two cases begin on a limit and must stay there.
    const Case cases[] = {
        {"up a notch", 1, 1, 1, 1.1},
        {"down a notch", 2, 2, -1, 2 / 1.1},
        {"10 is the parameter's maximum", 0, 10, 1, 10},
        {"0.3 its minimum", 3, 0.3, -1, 0.3},
    };
    for (const Case& c : cases) {
        const int q = kParamPreEQ1Q + 4 * c.node;
        k.Set(q, c.q);
        // Taken just before the wheel, so the comparison below measures this notch alone. The
        // count rises even when Q is already at its limit and the value can't change.
        const int begins = k.Begins(q);
        k.h.Wheel(k.X(kPreEqHz[c.node]), k.PreEqY(0), c.notches);
        EXPECT_NEAR(k.Value(q), c.want, 1e-9) << c.name;
        EXPECT_EQ(k.Begins(q), begins + 1) << c.name << ": its own edit";
    }
}

TEST_P(ToneDisplayEditing, CardRowsDragWheelAndType) {
    // Hovering the Low node shows its card above it (its level is 0 dB).
    k.h.MoveTo(k.X(120), k.Y(0));
    ASSERT_EQ(k.display->GetSelectedNode(), 0);
    const auto card = k.display->LayoutCard();
    ASSERT_FALSE(card.cardRect.Empty());
    // Rows are 0 frequency, 1 target, 2 boost limit, 3 cut limit. The rectangles are read once and
    // used to the end, so the card has to stay where it is even after the drag below lifts Low to
    // +2 dB.
    const auto target = card.rows[1].valueRect, boost = card.rows[2].valueRect, freq = card.rows[0].valueRect;

    // A press on a row that never moves 2 px sends nothing.
    k.h.MoveTo(target.MW(), target.MH());
    k.h.Press(target.MW(), target.MH());
    k.h.Release(target.MW(), target.MH() - 1);
    // Unlike a press on a pre-EQ node, a press on a row opens no gesture until it turns into a
    // drag. The later count of exactly one begin depends on this.
    EXPECT_EQ(k.Begins(kParamLowTarget), 0);
    EXPECT_TRUE(k.display->IsCardPinned()) << "a press on a row pins the card";

    // Dragged 20 px up: +2 dB; the row drag is one edit.
    k.h.Drag(target.MW(), target.MH(), target.MW(), target.MH() - 20);
    EXPECT_NEAR(k.Value(kParamLowTarget), 2, 1e-9);
    EXPECT_EQ(k.Begins(kParamLowTarget), 1);
    EXPECT_EQ(k.Ends(kParamLowTarget), 1);

    // The wheel on the Boost row: 5 % per notch, clamped at 100 %.
    k.h.Wheel(boost.MW(), boost.MH(), -1);
    EXPECT_NEAR(k.Value(kParamLowMaxBoost), 95, 1e-9);
    k.h.Wheel(boost.MW(), boost.MH(), 1);
    k.h.Wheel(boost.MW(), boost.MH(), 1);
    EXPECT_NEAR(k.Value(kParamLowMaxBoost), 100, 1e-9) << "stepped past the range: clamped";
    // Three notches, three edits: the last one is clamped at 100 % and sends nothing new in value,
    // yet still has its begin and end.
    EXPECT_EQ(k.Begins(kParamLowMaxBoost), 3);

    // A twelfth of an octave per notch on the frequency row.
    k.h.Wheel(freq.MW(), freq.MH(), 1);
    EXPECT_NEAR(k.Value(kParamLowFreq), 120 * std::exp2(1.0 / 12), 1e-6);
}

TEST_P(ToneDisplayEditing, TypedValuesCommitThroughTheCard) {
    struct Case {
        const char* name;
        int row;
        const char* typed;
        int param;
        double want;
        bool commits;
    };
    // A comma is read as the decimal point, and a trailing k multiplies by 1000, so "0.2k" is 200
    // Hz. A number out of range is clamped and committed, while text without a number leaves the
    // parameter alone.
    const Case cases[] = {
        {"a target", 1, "2,5", kParamLowTarget, 2.5, true},
        {"beyond the range: clamped", 1, "40", kParamLowTarget, 18, true},
        {"a frequency in kHz", 0, "0.2k", kParamLowFreq, 200, true},
        {"a limit", 3, "75", kParamLowMaxCut, 75, true},
        {"no number: nothing", 1, "abc", kParamLowTarget, 0, false},
    };
    for (const Case& c : cases) {
        ToneDisplayKit t(GetParam());
        t.h.MoveTo(t.X(120), t.Y(0));
        // The card is laid out for the selected node, so the hover on Low has to come first; the
        // row's rectangle then serves for the double click that opens the entry.
        const auto row = t.display->LayoutCard().rows[c.row].valueRect;
        t.h.MoveTo(row.MW(), row.MH());
        t.h.DoubleClick(row.MW(), row.MH());
        ASSERT_EQ(t.h.UI().GetControlInTextEntry(), t.display) << c.name;
        // Clears the opening text wherever the cursor stands, up to 16 characters on either side
        // of it. Without this the typed text could be joined to the old value.
        for (int i = 0; i < 16; ++i) t.h.Key(IKeyPress::kBackspace);
        for (int i = 0; i < 16; ++i) t.h.Key(IKeyPress::kDelete);
        t.h.Type(c.typed);
        t.h.Key(IKeyPress::kReturn);
        EXPECT_EQ(t.h.UI().GetControlInTextEntry(), nullptr) << c.name;
        // An entry that isn't committed must leave the default, read from the parameter itself.
        // The entry closes on Return in both cases, and the double click that opened it must not
        // add a begin of its own.
        EXPECT_NEAR(t.Value(c.param), c.commits ? c.want : t.h.Delegate().GetParam(c.param)->GetDefault(), 1e-6) << c.name;
        EXPECT_EQ(t.Begins(c.param), c.commits ? 1 : 0) << c.name << ": one begin/end pair";
        EXPECT_EQ(t.Ends(c.param), c.commits ? 1 : 0) << c.name;
        EXPECT_TRUE(t.Host().GesturesBalanced()) << c.name;
    }
}

TEST_P(ToneDisplayEditing, TheEntryOpensWithTheRowsValueWithoutUnit) {
    k.Set(kParamLowTarget, -3.5);
    // The node has moved to -3.5 dB, so the hover has to follow it there to bring up Low's card.
    k.h.MoveTo(k.X(120), k.Y(-3.5));
    const auto row = k.display->LayoutCard().rows[1].valueRect;
    k.h.MoveTo(row.MW(), row.MH());
    k.h.DoubleClick(row.MW(), row.MH());
    EXPECT_EQ(k.h.UI().GetTextEntryString(), "-3.5");
    k.h.Key(IKeyPress::kEscape);
    EXPECT_EQ(k.Begins(kParamLowTarget), 0) << "Escape commits nothing";
}

TEST_P(ToneDisplayEditing, CardSwitchesFlipOnAndShelf) {
    k.h.MoveTo(k.X(120), k.Y(0));
    auto card = k.display->LayoutCard();
    k.h.MoveTo(card.toggleRect.MW(), card.toggleRect.MH());
    k.h.Click(card.toggleRect.MW(), card.toggleRect.MH());
    EXPECT_EQ(k.Value(kParamLowOn), 0.0);

    k.SwitchView();
    // Switching the view hides the card, so the node must be hovered again and the card laid out
    // anew. The rectangles from the Low card no longer apply.
    k.h.MoveTo(k.X(100), k.PreEqY(0));
    ASSERT_EQ(k.display->GetSelectedNode(), 0);
    card = k.display->LayoutCard();
    k.h.MoveTo(card.shelfToggleRect.MW(), card.shelfToggleRect.MH());
    k.h.Click(card.shelfToggleRect.MW(), card.shelfToggleRect.MH());
    EXPECT_EQ(k.Value(kParamPreEQ1Shelf), 0.0);
    EXPECT_EQ(k.Begins(kParamPreEQ1Shelf), 1);
}

TEST_P(ToneDisplayEditing, TheCardLingersThreeHundredMilliseconds) {
    k.h.MoveTo(k.X(3000), k.Y(0));
    ASSERT_EQ(k.display->GetSelectedNode(), 2);
    k.h.MoveTo(400, 280); // away from every node and the card
    EXPECT_TRUE(k.display->IsCardLingering());
    // The two steps meet at 299 + 1 = 300 ms exactly, which fixes the limit as inclusive: the card
    // is gone at 300, not after it. The clock is advanced by the test, so no real waiting is
    // involved.
    k.h.AdvanceMs(299);
    k.h.Draw();
    EXPECT_EQ(k.display->GetSelectedNode(), 2) << "still shown at 299 ms";
    k.h.AdvanceMs(1);
    k.h.Draw();
    EXPECT_EQ(k.display->GetSelectedNode(), -1) << "hidden at 300 ms";
}

TEST_P(ToneDisplayEditing, AnOpenEntryKeepsTheCard) {
    k.h.MoveTo(k.X(3000), k.Y(0));
    const auto row = k.display->LayoutCard().rows[1].valueRect;
    k.h.MoveTo(row.MW(), row.MH());
    k.h.DoubleClick(row.MW(), row.MH());
    k.h.Leave();
    EXPECT_TRUE(k.display->IsCardLingering());
    // More than three times the linger time, so only the open entry can explain why the card is
    // still there. After Return the same wait has to hide it.
    k.h.AdvanceMs(1000);
    k.h.Draw();
    EXPECT_EQ(k.display->GetSelectedNode(), 2) << "the entry holds the card";
    k.h.Key(IKeyPress::kReturn);
    k.h.AdvanceMs(1000);
    k.h.Draw();
    EXPECT_EQ(k.display->GetSelectedNode(), -1);
}

TEST_P(ToneDisplayEditing, ADoubleClickOnTheCardOutsideItsRowsDoesNothing) {
    // Body right under the Low card's empty lower part.
    k.Set(kParamBodyFreq, 150);
    k.Set(kParamBodyTarget, 4);
    k.h.MoveTo(k.X(120), k.Y(0));
    const auto card = k.display->LayoutCard();
    const float x = k.X(150) - 7.5f, y = card.cardRect.B - 3;
    // These two asserts set up the case: the point must be within Body's reach and on no row of
    // the card. If the card's layout shifts, they stop the test here instead of letting it pass on
    // a point that proves nothing.
    ASSERT_EQ(k.display->HitBandNode(x, y), 1);
    ASSERT_EQ(k.display->HitCardRow(card, x, y), -1);
    k.h.MoveTo(x, y);
    k.h.DoubleClick(x, y);
    EXPECT_EQ(k.h.UI().GetControlInTextEntry(), nullptr);
    // A double click that got through to Body would reset its Target from 4 to 0 and so open a
    // gesture. Zero begins on both bands shows that the card covers the node beneath it and
    // doesn't act on its own band either.
    EXPECT_EQ(k.Begins(kParamLowTarget) + k.Begins(kParamBodyTarget), 0);
}

} // namespace
