// The editor's layout, step by step in attach order (the drawing order; hit tests go the other
// way).
#include "EditorLayout.h"

#include "BandStripControl.h"
#include "BarCallbacks.h"
#include "CornerScaleControl.h"
#include "IControls.h"
#include "KebabMenuControl.h"
#include "LearnPillControl.h"
#include "LevelMeterControl.h"
#include "Parameters.h"
#include "PillToggleControl.h"
#include "PresetBarControl.h"
#include "RightClickable.h"
#include "RingKnobControl.h"
#include "ThresholdHandle.h"
#include "ToneDisplayControl.h"
#include "UpdateCheck.h"
#include "UpdatePillControl.h"
#include "ValueCaptionControl.h"

#include <string>

namespace alvemorne::plugin {

using namespace iplug::igraphics;

namespace {

// The components are alpha, red, green, blue, so kSeparator and kKnobRing are the foreground's
// near-white at low opacity.
const IColor kForeground{255, 250, 250, 250};
const IColor kBackground{255, 10, 10, 10};
const IColor kPanelFill{255, 20, 20, 20};
const IColor kSeparator{18, 250, 250, 250};
const IColor kKnobRing{41, 250, 250, 250};

// The text and vector styles shared by the controls of one layout. The accent is written into them
// when they are made, so a later accent change does not reach an existing Styles.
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
    // The text-entry colours give the edit box opened from this text a dark fill and light
    // letters; presetBar does the same.
    s.learnEntry = IText(13, kForeground, "Roboto-Regular", EAlign::Near).WithTEColors(entryBG, kForeground);
    s.presetBar = IText(11, kForeground, "Roboto-Regular", EAlign::Center).WithTEColors(entryBG, kForeground);
    s.meterValue = IText(12, kForeground, "Roboto-Regular", EAlign::Center);
    s.meterScale = IText(10, {110, 250, 250, 250}, "Roboto-Regular", EAlign::Near);
    s.threshold = IText(12, accent, "Roboto-Regular", EAlign::Center);
    // Label and value are switched off here because AddRingKnob places both as separate controls
    // under the knob.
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

// Centres a 110 by 15 text box on x with its top at y below the preset bar. "IN" at (65, 282)
// becomes x 10 to 120 and y 314 to 329. Knobs stand closer together than 110, so neighbouring
// boxes overlap; the transparent background keeps a later box from covering an earlier text.
void AddCaptionLabel(IGraphics& g, float x, float y, const char* text, const IText& style) {
    const float t = y + kUnderPresetBar;
    g.AttachControl(new ITextControl(IRECT(x - 55, t, x + 55, t + 15), text, style, COLOR_TRANSPARENT, false));
}

// Here y is the knob's centre, not its top, again measured from under the preset bar. AMOUNT at
// 334 with diameter 76 is centred on 366 and spans 328 to 404; the smaller knobs at 342 are
// centred on 374 and span 346 to 402.
void AddRingKnob(IGraphics& g, const Styles& s, int paramIdx, float x, float y, float diameter, const char* label,
                 bool twoSided) {
    const float cy = y + kUnderPresetBar;
    // A two-sided knob passes 0 degrees, the middle of the -135 to 135 sweep, as its anchor angle;
    // the others pass the start of the sweep.
    g.AttachControl(new RingKnobControl(IRECT::MakeMidXYWH(x, cy, diameter, diameter), paramIdx, "", s.knob, false,
                                        false, -135.f, 135.f, twoSided ? 0.f : -135.f, EDirection::Vertical, 4.0, 2.f,
                                        kKnobRing));
    // The label row is fixed, whatever the knob's size: 374 + 32 puts it at 406 to 421. The value
    // row below is given in absolute coordinates, 423 to 437, so moving one row means converting
    // before moving the other.
    AddCaptionLabel(g, x, 374, label, s.knobLabel);
    g.AttachControl(new ValueCaptionControl(IRECT(x - 55, 423, x + 55, 437), paramIdx, s.caption));
}

} // namespace

// Builds every control and hands it to the graphics context, which owns it from then on. The
// closures given to the controls keep references to the model, so the model must outlive the
// editor. Coordinates are unscaled units; the draw scale is applied by the graphics context.
void LayoutEditor(IGraphics& g, EditorModel& model) {
    // 1-3: fonts, no layout on resize, the accent taken once, the styles.
    g.LoadFont("Roboto-Regular", "Roboto-Regular.ttf");
    // The first argument is the name by which the IText styles refer to the font, so it has to
    // match the strings in MakeStyles.
    g.LoadFont("RobotoCondensed-Bold", "RobotoCondensed-Bold.ttf");
    // A resize then only rescales the controls already attached; it does not run the layout
    // function again when the corner handle or a scale change resizes the window.
    g.SetLayoutOnResize(false);
    const IColor accent = model.GetAccentColour(255);
    const Styles s = MakeStyles(accent);

    // 4-6: background, main panel, title.
    g.AttachPanelBackground(kBackground);
    // Hover events are off by default. Without this call the corner handle would get neither its
    // hover colour nor its resize cursor.
    g.EnableMouseOver(true);
    g.AttachControl(new IPanelControl(kMainPanelRect, kPanelFill, false));
    const std::string title = model.GetTitle();
    g.AttachControl(new ITextControl(kTitleRect, title.empty() ? "ALVEMORNE" : title.c_str(), s.title,
                                     COLOR_TRANSPARENT, false),
                    kCtrlTagTitle);

    // 7-8: the kebab menu's callbacks reach the update check through the update pill, so the pill
    // is made first (it is attached in step 12) and the callbacks never see it missing.
    using ostravelle::controls::UpdatePillControl;
    const UpdatePillControl::Style pillStyle{{255, 252, 120, 92}, {255, 253, 146, 124}, {255, 10, 10, 10}, s.pill};
    // The pointer is kept because the menu callbacks below need it before the pill is attached.
    // Until AttachControl takes it, nothing owns the pill, so no early return may be put in
    // between.
    auto* updatePill = new UpdatePillControl(IRECT(300, 49, 460, 79), pillStyle, model.GetUpdateCheck().get(),
                                             [ui = &g](const IRECT& pill) {
                                                 // The title is found by its tag, which must be the
                                                 // one it was attached with above. The full
                                                 // kTitleRect is passed along with the pill's
                                                 // rectangle, so the title's original bounds are
                                                 // known on each call.
                                                 ostravelle::controls::RelayoutTitle(*ui, kCtrlTagTitle, kTitleRect,
                                                                                     pill);
                                             });
    KebabMenuControl::Callbacks menu;
    menu.mGetWindowScale = [&model] { return model.GetWindowScale(); };
    menu.mSetWindowScale = [&model](float scale) { model.SetWindowScale(scale); };
    menu.mGetAccentIndex = [&model] { return int(model.GetAccentIndex()); };
    menu.mSetAccentIndex = [&model](int index) { model.SetAccentIndex(index); };
    menu.mHasLearnedTarget = [&model] { return model.HasLearnedTarget(); };
    menu.mClearLearnedTarget = [&model] { model.RequestClearTarget(); };
    // The pointer is captured by value; a reference to the local variable would dangle once
    // LayoutEditor returns.
    menu.mAddExtraItems = [updatePill](IPopupMenu& m) { ostravelle::controls::AddUpdateCheckItems(m, *updatePill); };
    menu.mOnExtraItem = [updatePill](int item) { ostravelle::controls::ChooseUpdateCheckItem(item, *updatePill); };

    // 9-12: kebab menu, preset bar, learn pill, bypass pill, update pill.
    const std::string version = model.GetVersionText();
    // The callbacks are moved out of menu here, so all of them must be set before this line. The
    // empty rectangle gives the control no area to click; it is opened through openKebab, with the
    // button's rectangle as anchor.
    auto* kebab = new KebabMenuControl(IRECT(), std::move(menu), version.c_str());
    g.AttachControl(kebab);
    ostravelle::controls::PresetBarControl::Style barStyle; // its defaults are the layout's values
    barStyle.mTextStyle = s.presetBar;
    // The kebab button opens the kebab menu at the button.
    auto openKebab = [kebab](const IRECT& anchor) { kebab->ShowMenu(anchor); };
    // The bar's height of 32 is the offset kUnderPresetBar adds for captions and knobs; change
    // both together.
    g.AttachControl(new ostravelle::controls::PresetBarControl(IRECT(0, 0, 720, 32), std::move(barStyle),
                                                               editor::MakePresetBarCallbacks(model), openKebab),
                    kCtrlTagPresetBar);
    // The three pills share the row from y 49 to 79 with gaps of 10: update 300 to 460, learn 470
    // to 582, bypass 592 to 696.
    g.AttachControl(
        new LearnPillControl(IRECT(470, 49, 582, 79), s.pill, s.learnEntry, accent, editor::MakeLearnPillCallbacks(model)));
    g.AttachControl(
        new PillToggleControl(IRECT(592, 49, 696, 79), kParamBypass, "ACTIVE", "BYPASSED", s.pill, 1.f, accent, true));
    g.AttachControl(updatePill);

    // 13: the tone display, reading the core's state once per frame.
    g.AttachControl(new ToneDisplayControl(IRECT(30, 112, 690, 308), kParamLowTarget, kParamTilt, kParamRangeLow,
                                           kParamRangeHigh, kParamPreEQ1Gain, kParamPreEQ1Shelf, kParamPreEQ4Shelf,
                                           kParamLowMaxBoost, accent, s.displayLabel, s.displayValue,
                                           [&model](ToneDisplayControl::Reading& r) { model.MakeDisplayReading(r); }));

    // 14-17: input label, meter, threshold handle, first separator.
    AddCaptionLabel(g, 65, 282, "IN", s.smallLabel);
    g.AttachControl(new LevelMeterControl(IRECT(18, 328, 92, 436), s.meter, 16.f, 14.f, s.meterValue, s.meterScale,
                                          -54.f, 6.f, LevelMeterControl::kScaleLeft),
                    kCtrlTagInputMeter);
    // Lies over the input meter with the same rectangle and the same -54 to 6 range; both must
    // change together or the handle no longer agrees with the meter. Being attached later, it is
    // drawn above the meter and is hit first.
    g.AttachControl(new ThresholdHandle(IRECT(18, 328, 92, 436), kParamAnalysisThreshold, -54.f, 6.f, s.threshold,
                                        accent, kPanelFill));
    g.AttachControl(new IPanelControl(IRECT(106, 332, 107, 442), kSeparator, false));

    // 18: the knobs; the second separator stands between CUT and OUTPUT.
    AddRingKnob(g, s, kParamAmount, 172, 334, 76, "AMOUNT", false);
    // TILT and OUTPUT are the two-sided knobs. The four from TILT to CUT are spaced 88 units
    // apart.
    AddRingKnob(g, s, kParamTilt, 272, 342, 56, "TILT", true);
    AddRingKnob(g, s, kParamSpeed, 360, 342, 56, "SPEED", false);
    AddRingKnob(g, s, kParamMaxBoost, 448, 342, 56, "BOOST", false);
    AddRingKnob(g, s, kParamMaxCut, 536, 342, 56, "CUT", false);
    // CUT ends at 536 + 28 = 564 and OUTPUT starts at 618 - 28 = 590, so the line at 576 to 577
    // stands about midway.
    g.AttachControl(new IPanelControl(IRECT(576, 332, 577, 442), kSeparator, false));
    AddRingKnob(g, s, kParamOutput, 618, 342, 56, "OUTPUT", true);

    // 19-20: output label and meter.
    AddCaptionLabel(g, 662, 282, "OUT", s.smallLabel);
    // Uses the input meter's range and vertical extent, so equal levels compare directly across
    // the editor; only the side of the scale differs.
    g.AttachControl(new LevelMeterControl(IRECT(640, 328, 704, 436), s.meter, 16.f, 14.f, s.meterValue, s.meterScale,
                                          -54.f, 6.f, LevelMeterControl::kScaleRight),
                    kCtrlTagOutputMeter);

    // 21-24: the band strip (attached after the filter pills it serves), the pills and the
    // frequency captions, which open its slope menus on a right click.
    using ostravelle::controls::BandStripControl;
    using ostravelle::controls::RightClickable;
    // The last argument reserves 24 units at the top for the slope label. At scale 1 the track's
    // centre is therefore (447 + 24 + 491) / 2 = 481, the same height as the centre of the pills
    // at 468 to 494. The strip is created before the pills because their menu closures need its
    // pointer.
    auto* strip = new BandStripControl(IRECT(112, 447, 608, 491), kParamHPFreq, kParamLPFreq, kParamHPOn, kParamLPOn,
                                       kParamHPSlope, kParamLPSlope, 1.f, accent, s.displayValue, 24.f);
    // Returns one closure per band, 0 for HP and 1 for LP as in BandStripControl. Strip and band
    // are captured by value, so the closures stay valid after this function returns.
    auto slopeMenu = [strip](int band) { return [strip, band](const IRECT& r) { strip->ShowSlopeMenu(band, r); }; };
    // The HP and LP pills mirror each other around x = 360: 28 to 90 against 720 - 90 = 630 to 720
    // - 28 = 692.
    g.AttachControl(new RightClickable<PillToggleControl>(slopeMenu(0), IRECT(28, 468, 90, 494), kParamHPOn, "HP",
                                                          "HP", s.pill, 1.f, accent));
    g.AttachControl(new RightClickable<PillToggleControl>(slopeMenu(1), IRECT(630, 468, 692, 494), kParamLPOn, "LP",
                                                          "LP", s.pill, 1.f, accent));
    g.AttachControl(strip);
    struct FrequencyCaption {
        int param;
        IRECT rect;
    };
    // Each caption is centred under its pill, at x 59 for HP and 661 for LP. The band is picked by
    // comparing with kParamHPFreq, so any other parameter added to this list would open the LP
    // menu.
    for (const FrequencyCaption& c : {FrequencyCaption{kParamHPFreq, IRECT(14, 498, 104, 512)},
                                      FrequencyCaption{kParamLPFreq, IRECT(616, 498, 706, 512)}})
        g.AttachControl(new RightClickable<ValueCaptionControl>(slopeMenu(c.param == kParamHPFreq ? 0 : 1), c.rect,
                                                                c.param, s.caption));

    // 25: the logo, 18 units high and centred, or the name in its place.
    const ISVG logo = g.LoadSVG("alvemorne-lockup.svg", "px", 72.f);
    // The check also protects the division by the logo's height below; an image that failed to
    // load takes the text branch.
    if (logo.IsValid()) {
        // Keeps the proportions at a height of 18. A 240 by 40 drawing gives w = 108 and spans x
        // 306 to 414.
        const float w = logo.W() * 18.f / logo.H();
        g.AttachControl(new ISVGControl(IRECT(360 - w / 2, 496, 360 + w / 2, 514), logo, false));
    } else {
        g.AttachControl(new ITextControl(kLogoFallbackRect, "ALVEMORNE", s.logoFallback, COLOR_TRANSPARENT, false));
    }

    // 26, 28: the status line (filled by the next idle tick) and the corner scale.
    g.AttachControl(new ITextControl(kStatusRect, "", s.footer, COLOR_TRANSPARENT, false), kCtrlTagStatus);
    // Attached last, so it is drawn on top and wins the hit test in its 12 by 12 corner. The
    // limits let the window scale from 0.75 to 2 times kEditorBaseWidth.
    g.AttachControl(new CornerScaleControl(IRECT(706, 518, 718, 530), float(kEditorBaseWidth), 0.75f, 2.f,
                                           {36, 250, 250, 250}, {90, 250, 250, 250}));
}

} // namespace alvemorne::plugin
