// A rounded on/off button bound to a two-state parameter: a status dot and one of two texts.
// UI thread.
#pragma once

#include "IControl.h"

#include <string>

class PillToggleControl : public iplug::igraphics::IControl {
public:
    // accent: only its red, green and blue are taken (the lit dot). inverted: lit while off.
    PillToggleControl(const iplug::igraphics::IRECT& bounds, int paramIdx, const char* offText, const char* onText,
                      const iplug::igraphics::IText& textStyle, float dotScale,
                      const iplug::igraphics::IColor& accent, bool inverted = false);

    // Toggles value 0 and sends it to the host (inside the gesture the framework opened).
    void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
    void Draw(iplug::igraphics::IGraphics& g) override;

    // What Draw shows for the current value: the text follows the value, the light may be inverted.
    bool IsOn() const { return GetValue(0) > 0.5; }
    bool IsLit() const { return IsOn() != mInverted; }
    const std::string& ShownText() const { return IsOn() ? mOnText : mOffText; }
    float CornerRadius() const { return 0.5f * mRECT.H(); }
    iplug::igraphics::IRECT DotRect() const;
    iplug::igraphics::IRECT TextRect() const;
    const iplug::igraphics::IColor& DotColour() const { return IsLit() ? mDotLitColour : mDotColour; }
    const iplug::igraphics::IColor& BorderColour() const { return IsLit() ? mBorderLitColour : mBorderColour; }

protected:
    iplug::igraphics::IColor mFillColour{255, 20, 20, 20};
    iplug::igraphics::IColor mBorderColour{56, 250, 250, 250};
    iplug::igraphics::IColor mBorderLitColour{107, 250, 250, 250};
    iplug::igraphics::IColor mDotLitColour;
    iplug::igraphics::IColor mDotColour{56, 250, 250, 250};
    std::string mOffText, mOnText;
    iplug::igraphics::IText mTextStyle;
    float mDotScale;
    bool mInverted;
};
