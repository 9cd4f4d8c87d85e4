// The editor's layout, step by step in attach order (the drawing order; hit tests go the other
// way). The knobs, value captions and meters use the framework controls the program's own derive
// from; the rest are placeholders until their controls exist.
#include "EditorLayout.h"

#include "IControls.h"
#include "Parameters.h"

#include <string>

namespace alvemorne::plugin {

using namespace iplug::igraphics;

namespace {

const IColor kForeground{255, 250, 250, 250};
const IColor kBackground{255, 10, 10, 10};
const IColor kPanelFill{255, 20, 20, 20};
const IColor kSeparator{18, 250, 250, 250};

// A stand-in for a program control not written yet: its rectangle, binding and tag are the
// layout's; it draws a faint outline with its name, or nothing without a name.
class PlaceholderControl : public IControl {
public:
    PlaceholderControl(const IRECT& bounds, const char* name, std::initializer_list<int> params = {kNoParameter})
        : IControl(bounds, params), mName(name) {}
    void Draw(IGraphics& g) override {
        if (mName.empty()) return;
        g.DrawRoundRect({40, 250, 250, 250}, mRECT, 4.f);
        g.DrawText(IText(9.f, {90, 250, 250, 250}, "Roboto-Regular"), mName.c_str(), mRECT);
    }

private:
    std::string mName;
};

// The level meter's track as the program's meter lays it out: 14 units wide under a 16-unit
// readout, beside a 20-unit scale on side 1 (left) or 2 (right).
class PlaceholderMeter : public IVPeakAvgMeterControl<1> {
public:
    PlaceholderMeter(const IRECT& bounds, const IVStyle& style, int scaleSide)
        : IVPeakAvgMeterControl<1>(bounds, "", style, EDirection::Vertical, {""}, 0, EResponse::Log, -54.f, 6.f),
          mScaleSide(scaleSide) {
        SetIgnoreMouse(true);
    }

protected:
    void MakeTrackRects(const IRECT& bounds) override {
        const float l = mRECT.L + (mScaleSide == 1 ? 20.f : 0.f), r = mRECT.R - (mScaleSide == 2 ? 20.f : 0.f);
        const float c = (l + r) / 2;
        (void)bounds;
        mTrackBounds.assign(1, IRECT(c - 7, mRECT.T + 16, c + 7, mRECT.B));
    }
    void DrawTrackBackground(IGraphics& g, const IRECT& r, int) override { g.FillRect(kSeparator, r); }

private:
    int mScaleSide;
};

struct Styles {
    IText title, pill, smallLabel, knobLabel, caption, displayLabel, displayValue, logoFallback, footer, learnEntry,
        presetBar, meterValue, meterScale, threshold;
    IVStyle knob, meter;
};

Styles MakeStyles(const IColor& accent) {
    const IColor dim{107, 250, 250, 250};
    const IColor entryBG{255, 30, 30, 30};
    Styles s;
    s.title = IText(25, kForeground, "RobotoCondensed-Bold", EAlign::Near);
    s.pill = IText(11.5f, kForeground, "Roboto-Regular", EAlign::Center);
    s.smallLabel = IText(12, dim, "Roboto-Regular", EAlign::Center);
    s.knobLabel = IText(13.5f, kForeground, "Roboto-Regular", EAlign::Center);
    s.caption = IText(12.5f, dim, "Roboto-Regular", EAlign::Center);
    s.displayLabel = IText(11.5f, dim, "Roboto-Regular", EAlign::Near);
    s.displayValue = IText(11.5f, kForeground, "Roboto-Regular", EAlign::Center);
    s.logoFallback = IText(15, dim, "RobotoCondensed-Bold", EAlign::Center);
    s.footer = IText(12, {77, 250, 250, 250}, "Roboto-Regular", EAlign::Center);
    s.learnEntry = IText(13, kForeground, "Roboto-Regular", EAlign::Near).WithTEColors(entryBG, kForeground);
    s.presetBar = IText(11, kForeground, "Roboto-Regular", EAlign::Center).WithTEColors(entryBG, kForeground);
    s.meterValue = IText(12, kForeground, "Roboto-Regular", EAlign::Center);
    s.meterScale = IText(10, {110, 250, 250, 250}, "Roboto-Regular", EAlign::Near);
    s.threshold = IText(12, accent, "Roboto-Regular", EAlign::Center);
    s.knob = DEFAULT_STYLE.WithColor(kBG, COLOR_TRANSPARENT)
                 .WithDrawFrame(false)
                 .WithDrawShadows(false)
                 .WithShowLabel(false)
                 .WithShowValue(false)
                 .WithColor(kFG, {255, 30, 30, 30})
                 .WithColor(kPR, {255, 34, 34, 34})
                 .WithColor(kX1, accent)
                 .WithColor(kFR, kForeground)
                 .WithHideCursor(false);
    s.meter = DEFAULT_STYLE.WithColor(kBG, COLOR_TRANSPARENT)
                  .WithDrawFrame(false)
                  .WithDrawShadows(false)
                  .WithShowLabel(false)
                  .WithShowValue(false)
                  .WithColor(kFG, accent)
                  .WithColor(kFR, kForeground)
                  .WithColor(kHL, kSeparator);
    return s;
}

// y is measured from the top of the area under the preset bar.
constexpr float kUnderPresetBar = 32.f;

void AddCaptionLabel(IGraphics& g, float x, float y, const char* text, const IText& style) {
    const float t = y + kUnderPresetBar;
    g.AttachControl(new ITextControl(IRECT(x - 55, t, x + 55, t + 15), text, style, COLOR_TRANSPARENT, false));
}

void AddRingKnob(IGraphics& g, const Styles& s, int paramIdx, float x, float y, float diameter, const char* label,
                 bool twoSided) {
    const float cy = y + kUnderPresetBar;
    g.AttachControl(new IVKnobControl(IRECT::MakeMidXYWH(x, cy, diameter, diameter), paramIdx, "", s.knob, false, false,
                                      -135.f, 135.f, twoSided ? 0.f : -135.f, EDirection::Vertical, 4.0, 2.f));
    AddCaptionLabel(g, x, 374, label, s.knobLabel);
    g.AttachControl(new ICaptionControl(IRECT(x - 55, 423, x + 55, 437), paramIdx, s.caption, COLOR_TRANSPARENT, true));
}

} // namespace

void LayoutEditor(IGraphics& g, EditorModel& model) {
    // 1-3: fonts, no layout on resize, the accent taken once, the styles.
    g.LoadFont("Roboto-Regular", "Roboto-Regular.ttf");
    g.LoadFont("RobotoCondensed-Bold", "RobotoCondensed-Bold.ttf");
    g.SetLayoutOnResize(false);
    const IColor accent = model.GetAccentColour(255);
    const Styles s = MakeStyles(accent);

    // 4-6: background, main panel, title.
    g.AttachPanelBackground(kBackground);
    g.EnableMouseOver(true);
    g.AttachControl(new IPanelControl(kMainPanelRect, kPanelFill, false));
    const std::string title = model.GetTitle();
    g.AttachControl(new ITextControl(kTitleRect, title.empty() ? "ALVEMORNE" : title.c_str(), s.title,
                                     COLOR_TRANSPARENT, false),
                    kCtrlTagTitle);

    // 7-12: kebab menu, preset bar, learn pill, bypass pill, update pill.
    auto* kebab = new PlaceholderControl(IRECT(), "kebab");
    g.AttachControl(kebab);
    kebab->Hide(true);
    kebab->SetIgnoreMouse(true);
    g.AttachControl(new PlaceholderControl(IRECT(0, 0, 720, 32), "preset bar"), kCtrlTagPresetBar);
    g.AttachControl(new PlaceholderControl(IRECT(470, 49, 582, 79), "learn"));
    g.AttachControl(new PlaceholderControl(IRECT(592, 49, 696, 79), "bypass", {kParamBypass}));
    auto* updatePill = new PlaceholderControl(IRECT(300, 49, 460, 79), "");
    updatePill->Hide(true); // shown only when an update is announced
    g.AttachControl(updatePill);

    // 13: the tone display.
    g.AttachControl(new PlaceholderControl(IRECT(30, 112, 690, 308), "tone display"));

    // 14-17: input label, meter, threshold handle, first separator.
    AddCaptionLabel(g, 65, 282, "IN", s.smallLabel);
    g.AttachControl(new PlaceholderMeter(IRECT(18, 328, 92, 436), s.meter, 1), kCtrlTagInputMeter);
    g.AttachControl(new PlaceholderControl(IRECT(18, 328, 92, 436), "", {kParamAnalysisThreshold}));
    g.AttachControl(new IPanelControl(IRECT(106, 332, 107, 442), kSeparator, false));

    // 18: the knobs; the second separator stands between CUT and OUTPUT.
    AddRingKnob(g, s, kParamAmount, 172, 334, 76, "AMOUNT", false);
    AddRingKnob(g, s, kParamTilt, 272, 342, 56, "TILT", true);
    AddRingKnob(g, s, kParamSpeed, 360, 342, 56, "SPEED", false);
    AddRingKnob(g, s, kParamMaxBoost, 448, 342, 56, "BOOST", false);
    AddRingKnob(g, s, kParamMaxCut, 536, 342, 56, "CUT", false);
    g.AttachControl(new IPanelControl(IRECT(576, 332, 577, 442), kSeparator, false));
    AddRingKnob(g, s, kParamOutput, 618, 342, 56, "OUTPUT", true);

    // 19-20: output label and meter.
    AddCaptionLabel(g, 662, 282, "OUT", s.smallLabel);
    g.AttachControl(new PlaceholderMeter(IRECT(640, 328, 704, 436), s.meter, 2), kCtrlTagOutputMeter);

    // 21-24: the filter pills, the band strip, the frequency captions.
    g.AttachControl(new PlaceholderControl(IRECT(28, 468, 90, 494), "HP", {kParamHPOn, kNoParameter}));
    g.AttachControl(new PlaceholderControl(IRECT(630, 468, 692, 494), "LP", {kParamLPOn, kNoParameter}));
    g.AttachControl(new PlaceholderControl(IRECT(112, 447, 608, 491), "band strip", {kParamHPFreq, kParamLPFreq, kNoParameter}));
    g.AttachControl(new ICaptionControl(IRECT(14, 498, 104, 512), kParamHPFreq, s.caption, COLOR_TRANSPARENT, true));
    g.AttachControl(new ICaptionControl(IRECT(616, 498, 706, 512), kParamLPFreq, s.caption, COLOR_TRANSPARENT, true));

    // 25: the logo, 18 units high and centred, or the name in its place.
    const ISVG logo = g.LoadSVG("alvemorne-lockup.svg", "px", 72.f);
    if (logo.IsValid()) {
        const float w = logo.W() * 18.f / logo.H();
        g.AttachControl(new ISVGControl(IRECT(360 - w / 2, 496, 360 + w / 2, 514), logo, false));
    } else {
        g.AttachControl(new ITextControl(kLogoFallbackRect, "ALVEMORNE", s.logoFallback, COLOR_TRANSPARENT, false));
    }

    // 26, 28: the status line (filled by the next idle tick) and the corner scale.
    g.AttachControl(new ITextControl(kStatusRect, "", s.footer, COLOR_TRANSPARENT, false), kCtrlTagStatus);
    g.AttachControl(new PlaceholderControl(IRECT(706, 518, 718, 530), ""));
}

} // namespace alvemorne::plugin
