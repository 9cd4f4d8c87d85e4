// The controls drawn on the offscreen surface at the window scales: each where the layout puts
// it, in its colours, with its texts.
#include "ControlsTestKit.h"
#include "KebabMenuControl.h"

#include "Parameters.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace alvemorne::testing;
using namespace iplug::igraphics;
namespace ap = alvemorne::plugin;

TEST(ControlsDrawing, EveryControlAtEveryScale) {
    for (float scale : {0.75f, 1.f, 1.5f, 2.f}) {
        SCOPED_TRACE(scale);
        EditorHarness h(scale);
        h.LoadFonts();
        ControlBoard b(h);
        h.SetParamFromHost(ap::kParamAmount, 70);
        h.SetParamFromHost(ap::kParamTilt, -2.5);
        h.SetParamFromHost(ap::kParamOutput, 3);
        h.SetParamFromHost(ap::kParamLPOn, 0);
        h.SetParamFromHost(ap::kParamHPFreq, 80);
        SendMeterLevels(h.UI(), 2, DbToAmp(-6.5), DbToAmp(-18));
        SendMeterLevels(h.UI(), 3, DbToAmp(1.0), DbToAmp(-9));
        h.MoveTo(80, 400); // over the threshold handle: its label shows
        ASSERT_TRUE(h.Tick());
        MaybeSave(h, "controls_" + std::to_string(int(scale * 100)));

        // Bypass pill: processing, so lit with the accent dot and "ACTIVE".
        EXPECT_TRUE(Near(h.Probe(b.bypass->DotRect().MW(), b.bypass->DotRect().MH()), kAccent, 40));
        EXPECT_GT(CountPixels(h, b.bypass->TextRect(), IsBright), 10);
        // Knob arcs: Amount at 70 % shows accent, Tilt and Output show theirs, Speed at 50 % too.
        for (RingKnobControl* k : b.knobs) EXPECT_GT(CountPixels(h, k->GetRECT(), IsAccentish), 5);
        // Meters: the input bar in the accent, the output peak line above 0 dB in the clip red.
        const IRECT in = b.inputMeter->TrackRect();
        EXPECT_TRUE(Near(h.Probe(in.MW(), in.B - 3), kAccent, 40));
        EXPECT_GT(CountPixels(h, b.outputMeter->PeakLineRect().GetPadded(1), [](const Rgba& p) {
                      return p.r > 180 && p.g < 120 && p.b < 110;
                  }),
                  0);
        // Scale labels beside the bars, on their outer sides.
        EXPECT_GT(CountPixels(h, IRECT(in.L - 22, in.T, in.L - 6, in.B), IsLight), 20);
        const IRECT out = b.outputMeter->TrackRect();
        EXPECT_GT(CountPixels(h, IRECT(out.R + 6, out.T, out.R + 22, out.B), IsLight), 20);
        EXPECT_EQ(CountPixels(h, IRECT(kOutputMeterRect.L, out.T, out.L - 1, out.B), IsLight), 0);
        // Threshold label over the readout, marker right of the bar.
        EXPECT_GT(CountPixels(h, b.threshold->LabelRect(), IsAccentish), 20);
        EXPECT_TRUE(Near(h.Probe(in.R + 10, b.threshold->MarkerY()), kAccent, 40));
        // Strip: passband from the HP handle to the right end (LP off).
        const float cy = b.strip->TrackCentreY();
        EXPECT_TRUE(IsAccentish(h.Probe(b.strip->TrackRight() - 4, cy)));
        EXPECT_FALSE(IsAccentish(h.Probe(b.strip->TrackLeft() + 2, cy)));
    }
}

TEST(ControlsDrawing, TheSlopeAndKebabMenusAtEveryScale) {
    for (float scale : {0.75f, 1.f, 1.5f, 2.f}) {
        SCOPED_TRACE(scale);
        EditorHarness h(scale);
        h.LoadFonts();
        ControlBoard b(h);
        auto* kebab = new KebabMenuControl(IRECT(), {}, "0.9.22");
        h.UI().AttachControl(kebab);
        h.Click(kHPPillRect.MW(), kHPPillRect.MH(), IMouseMod(false, true));
        ASSERT_TRUE(h.UI().IsPopupMenuOpen());
        h.Draw();
        MaybeSave(h, "slope_menu_" + std::to_string(int(scale * 100)));
        for (int i = 0; i < 6; ++i) EXPECT_GT(CountPixels(h, h.UI().GetPopupMenuItemRect(0, i), IsBright), 10) << i;
        h.Key(IKeyPress::kEscape);
        kebab->ShowMenu(IRECT(688, 0, 720, 32));
        h.Draw();
        MaybeSave(h, "kebab_menu_" + std::to_string(int(scale * 100)));
        const IRECT last = h.UI().GetPopupMenuItemRect(0, 15);
        EXPECT_FALSE(last.Empty());
        EXPECT_LE(last.B, 532.f);
        EXPECT_GT(CountPixels(h, h.UI().GetPopupMenuItemRect(0, 0), IsBright), 10);
        EXPECT_GT(CountPixels(h, last, IsLight), 10); // the greyed version is still legible
        h.Key(IKeyPress::kEscape);
    }
}

} // namespace
