// A tone display on the editor harness, where the layout puts it, with a reading the test sets,
// for the display's interaction and drawing tests.
#pragma once

#include "EditorHarness.h"
#include "Parameters.h"
#include "ToneDisplayControl.h"

#include <cmath>

namespace alvemorne::testing {

using namespace alvemorne::plugin;
using iplug::igraphics::IColor;
using iplug::igraphics::IRECT;
using iplug::igraphics::IText;

inline constexpr IRECT kDisplayRect{30, 112, 690, 308};
inline constexpr IColor kTestAccent{255, 21, 232, 121};

// The layout's display label and value styles.
inline IText DisplayLabelStyle() {
    return IText(11.5f, {107, 250, 250, 250}, "Roboto-Regular", iplug::igraphics::EAlign::Near);
}
inline IText DisplayValueStyle() {
    return IText(11.5f, {255, 250, 250, 250}, "Roboto-Regular", iplug::igraphics::EAlign::Center);
}

struct ToneDisplayKit {
    EditorHarness h;
    ToneDisplayControl::Reading reading;
    ToneDisplayControl* display = nullptr;

    explicit ToneDisplayKit(float scale = 1.f, bool withReading = true) : h(scale) {
        h.LoadFonts();
        h.UI().EnableMouseOver(true);
        h.AdvanceMs(0); // the platform's clock joins the event clock
        ToneDisplayControl::ReadingFunction read;
        if (withReading) read = [this](ToneDisplayControl::Reading& r) { r = reading; };
        display = new ToneDisplayControl(kDisplayRect, kParamLowTarget, kParamTilt, kParamRangeLow, kParamRangeHigh,
                                         kParamPreEQ1Gain, kParamPreEQ1Shelf, kParamPreEQ4Shelf, kParamLowMaxBoost,
                                         kTestAccent, DisplayLabelStyle(), DisplayValueStyle(), std::move(read));
        h.UI().AttachControl(display);
    }

    RecordingDelegate& Host() { return h.Delegate(); }
    double Value(int param) { return h.Delegate().GetParam(param)->Value(); }
    void Set(int param, double plain) { h.SetParamFromHost(param, plain); }
    const RecordingDelegate::Counts& Counts(int param) { return h.Delegate().CountsFor(param); }
    // Begins and ends the host saw for a parameter, as one number each.
    int Begins(int param) { return Counts(param).begins; }
    int Ends(int param) { return Counts(param).ends; }
    int Performs(int param) { return Counts(param).performs; }

    // Where the layout's geometry puts a frequency and a level (written out, not the control's).
    static float X(double hz) { return float(30 + 660 * std::log10(hz / 20) / 3); }
    static float Y(double db, double scale = 20) { return float(210 - db / scale * 92); }
    static float PreEqY(double db) { return Y(db, 13); }

    void SwitchView() { h.Click(380, 125); }
};

} // namespace alvemorne::testing
