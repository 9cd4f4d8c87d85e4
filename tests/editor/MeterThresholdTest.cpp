// The level meters fed as the meter senders feed them, and the threshold handle over the input
// meter, on the scripted event source.
#include "ControlsTestKit.h"

#include "Parameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using namespace alvemorne::testing;
using namespace iplug::igraphics;
namespace ap = alvemorne::plugin;

// Alpha comes first, then red, green and blue.
const IColor kClip{255, 235, 64, 52};
const IColor kPeak{209, 250, 250, 250};

// Meter levels go in through SendMeterLevels, and threshold changes are read back from the
// recording delegate, so the tests see what would reach the plug-in and not just what the control
// shows.
class Meters : public ::testing::Test {
protected:
    void SetUp() override { h.LoadFonts(); }
    double Threshold() { return h.Delegate().GetParam(ap::kParamAnalysisThreshold)->Value(); }
    // Counts the begin, perform and end calls for the threshold since the record was last cleared.
    const RecordingDelegate::Counts& Counts() { return h.Delegate().CountsFor(ap::kParamAnalysisThreshold); }

    // Must be declared before the board, which is built on it.
    EditorHarness h{1.f};
    ControlBoard b{h};
};

// The limits are loose enough for antialiased edges of the clip red, while the near-white of the
// normal readout fails on green and blue.
bool IsClipRed(const Rgba& p) { return p.r > 150 && p.g < 110 && p.b < 100; }

// The handle has the same track as the input meter, so a marker and a level at the same dB stand
// at the same height. The meter ignores the mouse, which leaves presses in that area to the
// handle.
TEST_F(Meters, TracksLieBesideTheirScaleColumns) {
    EXPECT_EQ(b.inputMeter->TrackRect(), IRECT(58, 344, 72, 436));
    EXPECT_EQ(b.outputMeter->TrackRect(), IRECT(655, 344, 669, 436));
    EXPECT_EQ(b.threshold->TrackRect(), IRECT(58, 344, 72, 436));
    EXPECT_TRUE(b.inputMeter->GetIgnoreMouse());
}

// The range runs from -54 to +6 dB. Text turns to "-inf" less than half a dB above the floor,
// not-a-number counts as silence, and clipping begins at exactly 0 dB.
TEST_F(Meters, ReadoutTextAndColourFollowThePeak) {
    struct Case {
        float peakAmplitude;
        const char* text;
        bool clip;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {0.f, "-inf", false},                  // silence
        {nan, "-inf", false},
        {DbToAmp(-53.6), "-inf", false},       // within half a dB of the floor
        {DbToAmp(-53.4), "-53.4 dB", false},
        {DbToAmp(-12), "-12.0 dB", false},
        {1.f, "0.0 dB", true},                 // exactly 0 dB clips
        {DbToAmp(10), "6.0 dB", true},         // above the range: its top, clipping
    };
    for (const Case& c : cases) {
        // The arguments after the meter's tag are the peak and then the average; tag 2 is the
        // input meter and 3 the output meter.
        SendMeterLevels(h.UI(), 2, c.peakAmplitude, DbToAmp(-30));
        EXPECT_EQ(b.inputMeter->ReadoutText(), c.text) << c.text;
        EXPECT_EQ(b.inputMeter->ReadoutColour() == kClip, c.clip) << c.text;
        h.Draw();
        EXPECT_EQ(CountPixels(h, b.inputMeter->ReadoutRect(), IsClipRed) > 5, c.clip) << c.text;
        EXPECT_EQ(CountPixels(h, b.inputMeter->ReadoutRect(), IsBright) > 5, !c.clip) << c.text;
        const IRECT line = b.inputMeter->PeakLineRect();
        // Silence has no peak line, so there is no colour to check. At -53.6 dB the line is there
        // although the text says "-inf", because the two have separate limits.
        if (!line.Empty()) {
            EXPECT_EQ(b.inputMeter->PeakLineColour() == kClip, c.clip) << c.text;
            EXPECT_EQ(b.inputMeter->PeakLineColour() == kPeak, !c.clip) << c.text;
        }
    }
}

// A normalised value n stands for -54 + 60n dB and lies at y = 436 - 92n, so 0.5 is -24 dB at y
// 390. Below a ten-thousandth the line is left out, which keeps it from lying on the floor of a
// silent meter.
TEST_F(Meters, PeakLineStartsAtANormalisedTenThousandth) {
    struct Case {
        double normalised;
        bool drawn;
    };
    const Case cases[] = {{0.00005, false}, {0.0002, true}, {0.5, true}, {1.0, true}};
    for (const Case& c : cases) {
        SendMeterLevels(h.UI(), 2, DbToAmp(-54 + 60 * c.normalised), 0.f);
        const IRECT line = b.inputMeter->PeakLineRect();
        EXPECT_EQ(!line.Empty(), c.drawn) << c.normalised;
        if (!c.drawn) continue;
        // The line is centred on its level, 1.68 high and as wide as the track.
        EXPECT_NEAR(line.MH(), 436 - 92 * c.normalised, 1e-3) << c.normalised;
        EXPECT_NEAR(line.H(), 1.68, 1e-5) << c.normalised;
        EXPECT_EQ(line.L, 58);
        EXPECT_EQ(line.R, 72);
    }
    SendMeterLevels(h.UI(), 2, DbToAmp(-24), 0.f); // 0.5 of the range
    h.Draw();
    // The line covers about 389.2 to 390.8, so 390 hits it and 395 lies below it. The average is
    // silent, which keeps the bar out of the second probe.
    EXPECT_TRUE(IsLight(h.Probe(65, 390)));
    EXPECT_FALSE(IsLight(h.Probe(65, 395)));
}

// An average of -24 dB puts the top of the bar at y 390, between the probes at 392 and 388. The
// peak of -20 dB lies near 384, clear of both.
TEST_F(Meters, AverageBarRisesToItsLevelInTheAccent) {
    SendMeterLevels(h.UI(), 3, DbToAmp(-20), DbToAmp(-24)); // average at half the track
    h.Draw();
    EXPECT_TRUE(IsAccentish(h.Probe(662, 430)));
    EXPECT_TRUE(IsAccentish(h.Probe(662, 392)));
    EXPECT_FALSE(IsAccentish(h.Probe(662, 388)));
    // Once the average falls to the floor the bar is gone.
    SendMeterLevels(h.UI(), 3, 0.f, 0.f);
    h.Draw();
    EXPECT_FALSE(IsAccentish(h.Probe(662, 430)));
}

// The two scales mirror each other: the input's labels end at 52 and its ticks start at 53, left
// of the track at 58, while the output's ticks start at 670 and its labels at 675, right of the
// track's end at 669.
TEST_F(Meters, ScaleStandsOnTheOuterSideOfEachBar) {
    struct Case {
        LevelMeterControl* meter;
        EAlign align;
        float labelL, labelR, tickX1;
    };
    const Case cases[] = {{b.inputMeter, EAlign::Far, 36, 52, 53}, {b.outputMeter, EAlign::Near, 675, 691, 670}};
    for (const Case& c : cases) {
        const auto marks = c.meter->ScaleMarks();
        for (size_t i = 0; i < marks.size(); ++i) {
            const auto& m = marks[i];
            EXPECT_EQ(m.db, LevelMeterControl::kScaleDb[i]);
            EXPECT_NEAR(m.y, 436 - (m.db + 54) / 60.f * 92, 1e-3) << m.db;
            EXPECT_EQ(m.align, c.align);
            // Each label box is 12 high and centred on its tick.
            EXPECT_EQ(m.labelRect, IRECT(c.labelL, m.y - 6, c.labelR, m.y + 6));
            EXPECT_EQ(m.tickX1, c.tickX1);
        }
    }
    EXPECT_NEAR(b.inputMeter->ScaleMarks()[0].y, 436 - 92 * 54 / 60.f, 1e-3); // 0 dB: 54/60 up
    // A meter without a scale side draws none.
    EditorHarness bare(1.f);
    // Without a scale no room is kept for labels, and the track starts at 48 instead of 58.
    auto* m = MakeMeter(kInputMeterRect, LevelMeterControl::kNoScale);
    bare.UI().AttachControl(m);
    EXPECT_FALSE(m->HasScale());
    EXPECT_EQ(m->TrackRect(), IRECT(48, 344, 62, 436));
}

// --- Threshold handle ---

TEST_F(Meters, ThresholdJumpsToTheClickAndClampsToTheParameter) {
    // A click sets the value under the pointer: 6 - (y - 344) * 60 / 92, then held to the
    // parameter's range. At y 390 that is 6 - 30 = -24; at 359.33 it is -4, which is held to -10.
    struct Case {
        float y;
        double expected;
    };
    // The track spans +6 dB at y 344 to -54 dB at y 436; the parameter -70 .. -10 dB.
    const Case cases[] = {
        {344, -10},                        // +6 on the scale, the parameter's maximum
        {359.3333f, -10},                  // -4 on the scale
        {390, -24},
        {414.5333f, -40},
        {435.9f, -53.935},                 // the track's bottom: -54, not the parameter's -70
        {329, -10},                        // above the track, inside the handle
    };
    for (const Case& c : cases) {
        h.Delegate().ClearRecord();
        h.Click(80, c.y);
        EXPECT_NEAR(Threshold(), c.expected, 2e-3) << c.y;
        // The host must see one complete gesture for each click, or it could not record the change
        // as a single edit.
        EXPECT_EQ(Counts().begins, 1) << c.y;
        EXPECT_EQ(Counts().ends, 1) << c.y;
        EXPECT_TRUE(h.Delegate().GesturesBalanced()) << c.y;
    }
}

// The mouse reaches -54 to -10 dB, the part the track and the parameter have in common; the
// parameter's values down to -70 have to come from elsewhere. The drag keeps following the pointer
// far outside the handle.
TEST_F(Meters, ThresholdDragsStopAtTheEndsOfTheTrack) {
    struct Case {
        float toY;
        double expected;
    };
    const Case cases[] = {{100, -10}, {-500, -10}, {700, -54}, {2000, -54}, {390, -24}};
    for (const Case& c : cases) {
        h.Delegate().ClearRecord();
        h.Drag(82, 400, 82, c.toY, 12);
        EXPECT_NEAR(Threshold(), c.expected, 1e-3) << c.toY;
        // However many moves a drag has, it is one gesture with several value changes inside it.
        EXPECT_EQ(Counts().begins, 1) << c.toY;
        EXPECT_EQ(Counts().ends, 1) << c.toY;
        EXPECT_GE(Counts().performs, 2) << c.toY;
        EXPECT_FALSE(b.threshold->IsDragging());
    }
}

// The edges are half open: x 72 and y 328 are inside, x 92 and y 436 are not. That leaves the bar,
// 58 to 72, outside the handle's grab area.
TEST_F(Meters, ThresholdIsGrabbedOnlyRightOfTheBar) {
    struct Case {
        float x;
        bool hit;
    };
    const Case cases[] = {{65, false}, {71.9f, false}, {72, true}, {91.9f, true}, {92, false}, {17, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(b.threshold->IsHit(c.x, 400), c.hit) << c.x;
        h.Delegate().ClearRecord();
        h.Click(c.x, 360);
        EXPECT_EQ(Counts().begins, c.hit ? 1 : 0) << c.x;
        // A hit at y 360 means about -4.4 dB on the scale and is held to -10, so it cannot be
        // confused with the -40 that a miss leaves.
        EXPECT_NEAR(Threshold(), c.hit ? -10 : -40, 1e-9) << c.x;
        // Puts the value back so that a hit in one case does not pass for a change in the next.
        h.SetParamFromHost(ap::kParamAnalysisThreshold, -40);
    }
    EXPECT_FALSE(b.threshold->IsHit(80, 436));
    EXPECT_TRUE(b.threshold->IsHit(80, 328));
}

// Starts at -20 so that neither the start value nor the -10 which a single click at this height
// sets can pass for the default of -40.
TEST_F(Meters, ThresholdDoubleClickReturnsToTheDefault) {
    h.SetParamFromHost(ap::kParamAnalysisThreshold, -20);
    h.DoubleClick(80, 360);
    EXPECT_DOUBLE_EQ(Threshold(), -40);
    EXPECT_TRUE(h.Delegate().GesturesBalanced());
}

// The marker's height is held to the track but the label and the parameter are not: -62.5 dB is
// drawn at y 436 and still reads -62.5. At -40 the marker lies at 344 + 92 * 46 / 60, about 414.5.
TEST_F(Meters, ThresholdBelowTheScaleIsDrawnAtTheBottomWithItsTrueValue) {
    struct Case {
        double db;
        float y;
        const char* label;
    };
    const Case cases[] = {
        {-70, 436, "threshold -70.0 dB"},
        {-54, 436, "threshold -54.0 dB"},
        {-40, 344 + 92 * 46 / 60.f, "threshold -40.0 dB"},
        {-10, 344 + 92 * 16 / 60.f, "threshold -10.0 dB"},
        {-62.5, 436, "threshold -62.5 dB"},
    };
    for (const Case& c : cases) {
        h.SetParamFromHost(ap::kParamAnalysisThreshold, c.db);
        EXPECT_NEAR(b.threshold->MarkerY(), c.y, 1e-3) << c.label;
        EXPECT_EQ(b.threshold->LabelText(), c.label);
    }
    // At the bottom end the whole marker shows, below the meter's rectangle too.
    h.SetParamFromHost(ap::kParamAnalysisThreshold, -70);
    h.Draw();
    // These two boxes lie just below and just above the marker's middle at 436. Cutting the
    // drawing off at the track's end would empty the first.
    EXPECT_GT(CountPixels(h, IRECT(74, 437, 87, 444), IsAccentish), 15);
    EXPECT_GT(CountPixels(h, IRECT(74, 428, 87, 435), IsAccentish), 15);
}

// The label takes the readout's place: while the pointer is over the handle no bright readout
// pixel may remain under the accent text, and leaving brings the readout back.
TEST_F(Meters, HoverShowsTheLabelOverTheReadout) {
    SendMeterLevels(h.UI(), 2, DbToAmp(-12), DbToAmp(-20));
    h.Draw();
    EXPECT_FALSE(b.threshold->LabelShown());
    EXPECT_GT(CountPixels(h, b.inputMeter->ReadoutRect(), IsBright), 10); // "-12.0 dB"
    h.MoveTo(82, 380);
    EXPECT_TRUE(b.threshold->LabelShown());
    h.Draw();
    EXPECT_EQ(CountPixels(h, b.inputMeter->ReadoutRect(), IsBright), 0);
    EXPECT_GT(CountPixels(h, b.inputMeter->ReadoutRect(), IsAccentish), 20);
    h.MoveTo(300, 200);
    EXPECT_FALSE(b.threshold->LabelShown());
    h.Draw();
    EXPECT_GT(CountPixels(h, b.inputMeter->ReadoutRect(), IsBright), 10);
}

// Not on the Meters fixture because that one is fixed at scale 1, and here each window scale needs
// its own harness and board.
TEST(ThresholdLabel, FitsItsBoxAtEveryWindowScale) {
    for (float scale : {0.75f, 1.f, 1.25f, 1.5f, 2.f}) {
        EditorHarness h(scale);
        h.LoadFonts();
        ControlBoard b(h);
        for (double db : {-40.0, -70.0, -10.0, -62.5}) {
            const std::string what = std::to_string(scale) + " at " + std::to_string(db);
            h.SetParamFromHost(ap::kParamAnalysisThreshold, db);
            // The label is drawn just while the pointer is over the handle.
            h.MoveTo(82, 380);
            h.Draw();
            const IRECT box = b.threshold->LabelRect();
            IRECT text = box;
            // MeasureText replaces the rectangle it is given with the text's own bounds, so a copy
            // is passed and the box stays as the limit to compare with.
            h.UI().MeasureText(ThresholdStyle(), b.threshold->LabelText().c_str(), text);
            EXPECT_GE(text.L, box.L) << what;
            EXPECT_LE(text.R, box.R) << what;
            // The box is inside what the handle may draw, and starts on the meter's left edge.
            EXPECT_GE(box.L, b.threshold->GetRECT().L) << what;
            EXPECT_LE(box.R, b.threshold->GetRECT().R) << what;
            EXPECT_EQ(box.L, kInputMeterRect.L) << what;
            EXPECT_EQ(box.T, kInputMeterRect.T) << what;
            // The box ends where the track begins, so the label cannot cover the bar.
            EXPECT_EQ(box.B, 344) << what;
            // Both ends of the text are on screen, and nothing of it lies outside the box.
            EXPECT_GT(CountPixels(h, IRECT(text.L, box.T, text.L + 6, box.B), IsAccentish), 2) << what;
            EXPECT_GT(CountPixels(h, IRECT(text.R - 6, box.T, text.R, box.B), IsAccentish), 2) << what;
            // Text running past the box would leave accent pixels in this 12 wide strip to its
            // right.
            EXPECT_EQ(CountPixels(h, IRECT(box.R, box.T, box.R + 12, box.B), IsAccentish), 0) << what;
        }
    }
}

} // namespace
