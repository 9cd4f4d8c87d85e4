// The pill toggle's geometry, toggling and drawing.
#include "PillToggleControl.h"

#include "IGraphics.h"

using namespace iplug::igraphics;

// Flips a two-state parameter on each press and draws the pill from the value it then holds, with
// no on/off state of its own. The text follows the value, while the dot and border follow IsLit,
// which mInverted can turn round.
PillToggleControl::PillToggleControl(const IRECT& bounds, int paramIdx, const char* offText, const char* onText,
                                     const IText& textStyle, float dotScale, const IColor& accent, bool inverted)
    : IControl(bounds, paramIdx), mDotLitColour{255, accent.R, accent.G, accent.B}, mOffText(offText ? offText : ""),
      mOnText(onText ? onText : ""), mTextStyle(textStyle), mDotScale(dotScale), mInverted(inverted) {}

void PillToggleControl::OnMouseDown(float /*x*/, float /*y*/, const IMouseMod& /*mod*/) {
    // SetValue changes only the control's own value; SetDirty(true) passes it on, so it must come
    // second.
    SetValue(IsOn() ? 0.0 : 1.0, 0);
    SetDirty(true);
}

IRECT PillToggleControl::DotRect() const {
    const float s = 5.f * mDotScale;
    const float x0 = mRECT.L + 0.6f * CornerRadius();
    const float cy = mRECT.MH();
    return {x0, cy - 0.5f * s, x0 + s, cy + 0.5f * s};
}

IRECT PillToggleControl::TextRect() const {
    return {DotRect().R, mRECT.T, mRECT.R - 0.6f * CornerRadius(), mRECT.B};
}

void PillToggleControl::Draw(IGraphics& g) {
    const float r = CornerRadius();
    g.FillRoundRect(mFillColour, mRECT, r);
    g.DrawRoundRect(BorderColour(), mRECT, r, 1.f);
    g.FillEllipse(DotColour(), DotRect());
    g.DrawText(mTextStyle, ShownText().c_str(), TextRect());
}
