// The control tests' board and helpers.
#include "ControlsTestKit.h"

#include "IPeakAvgSender.h"
#include "Parameters.h"

#include <algorithm>

namespace alvemorne::testing {

namespace ap = alvemorne::plugin;
using namespace iplug::igraphics;

// The board builds its knobs and captions in this row order, so knobs[i] and captions[i] belong to
// row i. The x of a row is the centre of its label, which spans 55 units either side: 172 gives
// 117 to 227.
std::vector<KnobRow> KnobRows() {
    return {
        {"AMOUNT", ap::kParamAmount, 172, 366, 76, false}, {"TILT", ap::kParamTilt, 272, 374, 56, true},
        {"SPEED", ap::kParamSpeed, 360, 374, 56, false},   {"BOOST", ap::kParamMaxBoost, 448, 374, 56, false},
        {"CUT", ap::kParamMaxCut, 536, 374, 56, false},    {"OUTPUT", ap::kParamOutput, 618, 374, 56, true},
    };
}

// Attaching hands each control to the graphics, which owns it from then on; the pointers kept in
// the board are only borrowed and must not be used after the harness is gone. Controls draw in the
// order they are attached, so panels come before what sits on them.
ControlBoard::ControlBoard(EditorHarness& h) {
    IGraphics& g = h.UI();
    g.AttachPanelBackground(IColor(255, 10, 10, 10));
    g.EnableMouseOver(true);
    g.AttachControl(new IPanelControl(IRECT(14, 96, 706, 456), IColor(255, 20, 20, 20)));
    bypass =
        new PillToggleControl(kBypassRect, ap::kParamBypass, "ACTIVE", "BYPASSED", PillStyle(), 1.f, kAccent, true);
    g.AttachControl(bypass);
    g.AttachControl(new ITextControl(IRECT(10, 314, 120, 329), "IN", SmallLabelStyle()));
    inputMeter = MakeMeter(kInputMeterRect, LevelMeterControl::kScaleLeft);
    // The tag is the address SendMeterLevels uses: 2 reaches this meter and 3 the output one.
    g.AttachControl(inputMeter, 2);
    threshold = new ThresholdHandle(kInputMeterRect, ap::kParamAnalysisThreshold, -54.f, 6.f, ThresholdStyle(), kAccent,
                                    {255, 20, 20, 20});
    // Shares the meter's rectangle, so it has to be attached after the meter to draw over it.
    g.AttachControl(threshold);
    g.AttachControl(new IPanelControl(IRECT(106, 332, 107, 442), IColor(18, 250, 250, 250)));
    for (const KnobRow& k : KnobRows()) {
        // The divider goes in just ahead of the output knob, at 576, about midway between the
        // centres 536 and 618.
        if (k.param == ap::kParamOutput)
            g.AttachControl(new IPanelControl(IRECT(576, 332, 577, 442), IColor(18, 250, 250, 250)));
        knobs.push_back(MakeKnob(k));
        g.AttachControl(knobs.back());
        g.AttachControl(new ITextControl(IRECT(k.x - 55, 406, k.x + 55, 421), k.label, KnobLabelStyle()));
        captions.push_back(new ap::ValueCaptionControl(k.Caption(), k.param, CaptionStyle()));
        g.AttachControl(captions.back());
    }
    g.AttachControl(new ITextControl(IRECT(607, 314, 717, 329), "OUT", SmallLabelStyle()));
    outputMeter = MakeMeter(kOutputMeterRect, LevelMeterControl::kScaleRight);
    g.AttachControl(outputMeter, 3);
    strip = new ostravelle::controls::BandStripControl(kStripRect, ap::kParamHPFreq, ap::kParamLPFreq, ap::kParamHPOn,
                                                       ap::kParamLPOn, ap::kParamHPSlope, ap::kParamLPSlope, 1.f,
                                                       kAccent, DisplayValueStyle(), 24.f);
    // The pills and captions capture this local pointer by value, so their callbacks don't depend
    // on the board object. The strip must therefore exist before them, although it is attached
    // after the pills. Index 0 opens the HP slope menu, 1 the LP one.
    auto* s = strip;
    hpPill = new FilterPill([s](const IRECT& r) { s->ShowSlopeMenu(0, r); }, kHPPillRect, ap::kParamHPOn, "HP", "HP",
                            PillStyle(), 1.f, kAccent);
    lpPill = new FilterPill([s](const IRECT& r) { s->ShowSlopeMenu(1, r); }, kLPPillRect, ap::kParamLPOn, "LP", "LP",
                            PillStyle(), 1.f, kAccent);
    g.AttachControl(hpPill);
    g.AttachControl(lpPill);
    g.AttachControl(strip);
    hpCaption = new FilterCaption([s](const IRECT& r) { s->ShowSlopeMenu(0, r); }, kHPCaptionRect, ap::kParamHPFreq,
                                  CaptionStyle());
    lpCaption = new FilterCaption([s](const IRECT& r) { s->ShowSlopeMenu(1, r); }, kLPCaptionRect, ap::kParamLPFreq,
                                  CaptionStyle());
    g.AttachControl(hpCaption);
    g.AttachControl(lpCaption);
    corner = new CornerScaleControl(kCornerRect, 720.f, 0.75f, 2.f, {36, 250, 250, 250}, {90, 250, 250, 250});
    g.AttachControl(corner);
}

// Levels are linear amplitudes, not decibels; callers convert with DbToAmp first.
void SendMeterLevels(IGraphics& g, int ctrlTag, float peak, float average) {
    iplug::PeakAvgData<1> d;
    d.ctrlTag = ctrlTag;
    d.vals[0] = {peak, average};
    g.SendControlMsgFromDelegate(ctrlTag, iplug::kUpdateMessage, int(sizeof(d)), &d);
}

// The rectangle is in base units and is rounded outwards to whole pixels, then clamped to the
// surface. At scale 0.75, 10 to 21 becomes 7.5 to 15.75, so columns 7 to 15 are counted. A
// rectangle wholly outside gives 0.
int CountPixels(EditorHarness& h, const IRECT& r, const std::function<bool(const Rgba&)>& pred) {
    int w = 0, ht = 0;
    const std::vector<uint8_t> px = h.Pixels(w, ht);
    const float s = h.UI().GetTotalScale();
    const int x0 = std::max(0, int(std::floor(r.L * s))), x1 = std::min(w, int(std::ceil(r.R * s)));
    const int y0 = std::max(0, int(std::floor(r.T * s))), y1 = std::min(ht, int(std::ceil(r.B * s)));
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            // Four bytes per pixel, rows without padding.
            const uint8_t* q = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
            if (pred({q[0], q[1], q[2], q[3]})) ++n;
        }
    return n;
}

void MaybeSave(EditorHarness& h, const std::string& name) {
    // Without the variable nothing is written, so ordinary runs leave no images.
    if (const char* dir = std::getenv("ALVEMORNE_EDITOR_SHOTS")) h.SavePng(std::string(dir) + "/" + name + ".png");
}

} // namespace alvemorne::testing
