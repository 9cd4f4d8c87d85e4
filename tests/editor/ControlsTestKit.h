// What the control tests share: the layout's styles and rectangles for the controls of the knob
// row, the meters, the pills and the strip, a board that attaches them all as the editor lays
// them out, and pixel helpers.
#pragma once

#include "BandStripControl.h"
#include "CornerScaleControl.h"
#include "EditorHarness.h"
#include "IControls.h"
#include "LevelMeterControl.h"
#include "PillToggleControl.h"
#include "RightClickable.h"
#include "RingKnobControl.h"
#include "ThresholdHandle.h"
#include "ValueCaptionControl.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace alvemorne::testing {

namespace ig = iplug::igraphics;

inline const ig::IColor kAccent{255, 21, 232, 121}; // "Green"
inline const ig::IColor kWhite{255, 250, 250, 250};

inline ig::IText PillStyle() { return {11.5f, kWhite, "Roboto-Regular", ig::EAlign::Center}; }
inline ig::IText KnobLabelStyle() { return {13.5f, kWhite, "Roboto-Regular", ig::EAlign::Center}; }
inline ig::IText CaptionStyle() { return {12.5f, {107, 250, 250, 250}, "Roboto-Regular", ig::EAlign::Center}; }
inline ig::IText SmallLabelStyle() { return {12.f, {107, 250, 250, 250}, "Roboto-Regular", ig::EAlign::Center}; }
inline ig::IText DisplayValueStyle() { return {11.5f, kWhite, "Roboto-Regular", ig::EAlign::Center}; }
inline ig::IText MeterValueStyle() { return {12.f, kWhite, "Roboto-Regular", ig::EAlign::Center}; }
inline ig::IText MeterScaleStyle() { return {10.f, {110, 250, 250, 250}, "Roboto-Regular", ig::EAlign::Near}; }
inline ig::IText ThresholdStyle() { return {12.f, kAccent, "Roboto-Regular", ig::EAlign::Center}; }

inline ig::IVStyle KnobStyle() {
    return ig::DEFAULT_STYLE.WithColor(ig::kBG, ig::COLOR_TRANSPARENT)
        .WithDrawFrame(false)
        .WithDrawShadows(false)
        .WithShowLabel(false)
        .WithShowValue(false)
        .WithColor(ig::kFG, {255, 30, 30, 30})
        .WithColor(ig::kPR, {255, 34, 34, 34})
        .WithColor(ig::kX1, kAccent)
        .WithColor(ig::kFR, kWhite)
        .WithHideCursor(false);
}

inline ig::IVStyle MeterStyle() {
    return ig::DEFAULT_STYLE.WithColor(ig::kBG, ig::COLOR_TRANSPARENT)
        .WithDrawFrame(false)
        .WithDrawShadows(false)
        .WithShowLabel(false)
        .WithShowValue(false)
        .WithColor(ig::kFG, kAccent)
        .WithColor(ig::kFR, kWhite)
        .WithColor(ig::kHL, {18, 250, 250, 250});
}

// One knob of the row: label, parameter, centre, diameter, two-sided.
struct KnobRow {
    const char* label;
    int param;
    float x, y, diameter;
    bool twoSided;
    ig::IRECT Square() const { return ig::IRECT::MakeMidXYWH(x, y, diameter, diameter); }
    ig::IRECT Caption() const { return {x - 55, 423, x + 55, 437}; }
};
std::vector<KnobRow> KnobRows();

inline RingKnobControl* MakeKnob(const KnobRow& k) {
    return new RingKnobControl(k.Square(), k.param, "", KnobStyle(), false, false, -135.f, 135.f,
                               k.twoSided ? 0.f : -135.f, ig::EDirection::Vertical, 4.0, 2.f, {41, 250, 250, 250});
}

inline const ig::IRECT kInputMeterRect{18, 328, 92, 436};
inline const ig::IRECT kOutputMeterRect{640, 328, 704, 436};
inline const ig::IRECT kBypassRect{592, 49, 696, 79};
inline const ig::IRECT kHPPillRect{28, 468, 90, 494};
inline const ig::IRECT kLPPillRect{630, 468, 692, 494};
inline const ig::IRECT kHPCaptionRect{14, 498, 104, 512};
inline const ig::IRECT kLPCaptionRect{616, 498, 706, 512};
inline const ig::IRECT kStripRect{112, 447, 608, 491};
inline const ig::IRECT kCornerRect{706, 518, 718, 530};

inline LevelMeterControl* MakeMeter(const ig::IRECT& r, int side) {
    return new LevelMeterControl(r, MeterStyle(), 16.f, 14.f, MeterValueStyle(), MeterScaleStyle(), -54.f, 6.f, side);
}

using FilterPill = ostravelle::controls::RightClickable<PillToggleControl>;
using FilterCaption = ostravelle::controls::RightClickable<alvemorne::plugin::ValueCaptionControl>;

// The controls of this issue attached as the editor lays them out, over the background and the
// main panel.
struct ControlBoard {
    explicit ControlBoard(EditorHarness& h);

    std::vector<RingKnobControl*> knobs;
    std::vector<alvemorne::plugin::ValueCaptionControl*> captions;
    LevelMeterControl* inputMeter = nullptr;
    LevelMeterControl* outputMeter = nullptr;
    ThresholdHandle* threshold = nullptr;
    PillToggleControl* bypass = nullptr;
    ostravelle::controls::BandStripControl* strip = nullptr;
    FilterPill* hpPill = nullptr;
    FilterPill* lpPill = nullptr;
    FilterCaption* hpCaption = nullptr;
    FilterCaption* lpCaption = nullptr;
    CornerScaleControl* corner = nullptr;
};

// A level as a meter sender message would bring it (amplitudes, not dB).
void SendMeterLevels(ig::IGraphics& g, int ctrlTag, float peak, float average);
inline float DbToAmp(double db) { return float(std::pow(10.0, db / 20.0)); }

// --- Pixels ---

inline bool Near(const Rgba& p, const ig::IColor& c, int tol = 12) {
    return std::abs(p.r - c.R) <= tol && std::abs(p.g - c.G) <= tol && std::abs(p.b - c.B) <= tol;
}
// Pixels of the last frame inside r (base units) for which pred holds.
int CountPixels(EditorHarness& h, const ig::IRECT& r, const std::function<bool(const Rgba&)>& pred);
// Pixels close to the accent colour (mostly green, little red).
inline bool IsAccentish(const Rgba& p) { return p.g > 120 && p.g > p.r + 60 && p.g > p.b + 30; }
// Bright near-white pixels, such as text.
inline bool IsBright(const Rgba& p) { return p.r > 120 && p.g > 120 && p.b > 120; }
// Grey to white pixels well above the dark surfaces, such as dimmed text.
inline bool IsLight(const Rgba& p) { return p.r > 60 && p.g > 60 && p.b > 60; }

// Writes the frame when ALVEMORNE_EDITOR_SHOTS names a folder (for looking at it).
void MaybeSave(EditorHarness& h, const std::string& name);

} // namespace alvemorne::testing
