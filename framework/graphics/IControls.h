// The framework's stock controls the editor uses as they come or derives from: a panel, a text,
// an SVG image, the vector knob, the parameter caption and the peak/average meter with its
// track base. UI thread.
#pragma once

#include "IControl.h"
#include "IGraphics.h"

#include <array>
#include <initializer_list>
#include <string>
#include <vector>

namespace iplug::igraphics {

// A filled rectangle, optionally framed; ignores the mouse.
class IPanelControl : public IControl {
public:
    IPanelControl(const IRECT& bounds, const IPattern& pattern, bool drawFrame = false);
    void Draw(IGraphics& g) override;
    void SetPattern(const IPattern& pattern) { mPattern = pattern; SetDirty(false); }
    const IPattern& GetPattern() const { return mPattern; }
    // Opaque and unframed: the graphics context may clear its pixels instead of drawing it.
    bool IsOpaqueFill() const { return mPattern.mColor.A >= 255 && !mDrawFrame; }

protected:
    IPattern mPattern;
    bool mDrawFrame;
};

// A text in a style over an optional background; ignores the mouse. With setBoundsBasedOnStr the
// rectangle follows the text's measured size.
class ITextControl : public IControl {
public:
    ITextControl(const IRECT& bounds, const char* str = "", const IText& text = DEFAULT_TEXT,
                 const IColor& bgColor = COLOR_TRANSPARENT, bool setBoundsBasedOnStr = false);
    void Draw(IGraphics& g) override;
    virtual void SetStr(const char* str);
    const char* GetStr() const { return mStr.c_str(); }
    void SetBoundsBasedOnStr();

protected:
    std::string mStr;
    IColor mBGColor;
    bool mSetBoundsBasedOnStr;
};

// An SVG image drawn to fill its rectangle.
class ISVGControl : public IControl {
public:
    ISVGControl(const IRECT& bounds, const ISVG& svg, bool useLayer = false);
    void Draw(IGraphics& g) override;

protected:
    ISVG mSVG;
    bool mUseLayer;
};

// What the vector controls share: a style, label and value texts and the rectangles they split
// their bounds into.
class IVectorBase {
public:
    explicit IVectorBase(const IVStyle& style, bool labelInWidget = false, bool valueInWidget = false);
    virtual ~IVectorBase() = default;

    const IColor& GetColor(EVColor color) const { return mStyle.colorSpec.GetColor(color); }
    void SetStyle(const IVStyle& style) { mStyle = style; }
    const IVStyle& GetStyle() const { return mStyle; }
    void SetLabelStr(const char* str) { mLabelStr = str ? str : ""; }
    void SetValueStr(const char* str) { mValueStr = str ? str : ""; }

protected:
    // Splits bounds into label, widget and value rectangles as the style says.
    IRECT MakeRects(const IRECT& bounds, bool hasHandle = false);
    void DrawBackground(IGraphics& g, const IRECT& r);
    void DrawLabel(IGraphics& g);
    void DrawValue(IGraphics& g, bool mouseOver);

    IVStyle mStyle;
    bool mLabelInWidget;
    bool mValueInWidget;
    std::string mLabelStr;
    std::string mValueStr;
    IRECT mWidgetBounds;
    IRECT mLabelBounds;
    IRECT mValueBounds;
};

// A rotary knob bound to one parameter: a vertical (or horizontal) drag turns it by 1 / gearing
// of its range per control height (Ctrl or Shift for fine), a double click returns it to the
// default. It draws a body, the indicator track (DrawIndicatorTrack) and a pointer.
class IVKnobControl : public IControl, public IVectorBase {
public:
    IVKnobControl(const IRECT& bounds, int paramIdx, const char* label = "", const IVStyle& style = DEFAULT_STYLE,
                  bool valueIsEditable = false, bool valueInWidget = false, float a1 = -135.f, float a2 = 135.f,
                  float aAnchor = -135.f, EDirection direction = EDirection::Vertical, double gearing = 4.0,
                  float trackSize = 2.f);

    void Draw(IGraphics& g) override;
    void OnMouseDown(float x, float y, const IMouseMod& mod) override;
    void OnMouseUp(float x, float y, const IMouseMod& mod) override;
    void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
    void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) override;
    void OnResize() override;
    void OnAttached() override;

protected:
    virtual void DrawWidget(IGraphics& g);
    // The widget's radius: the indicator track runs on it, the body lies inside it.
    float GetRadius() const;
    // A dragged or wheeled value, snapped as a stepped parameter allows, sent to the host.
    void SetValueFromDrag(double value);
    // The arc from the anchor angle to the value's angle in extra colour 1, track thickness wide.
    virtual void DrawIndicatorTrack(IGraphics& g, float angle, float cx, float cy, float radius);
    virtual void DrawPointer(IGraphics& g, float angle, float cx, float cy, float radius);

    float mAngle1, mAngle2, mAnchorAngle;
    EDirection mDirection;
    double mGearing;
    float mTrackSize;
    bool mValueIsEditable;
    bool mDragging = false;
    double mDragValue = 0.0; // unsnapped, so slow drags still move a stepped parameter
};

// The display text of the bound parameter followed (optionally) by its unit label. A click opens
// a text entry (numbers) or a menu (lists); the result goes to the parameter.
class ICaptionControl : public ITextControl {
public:
    ICaptionControl(const IRECT& bounds, int paramIdx, const IText& text = DEFAULT_TEXT,
                    const IColor& bgColor = COLOR_TRANSPARENT, bool showParamLabel = true);
    void Draw(IGraphics& g) override;
    void OnMouseDown(float x, float y, const IMouseMod& mod) override;
    void OnTextEntryCompletion(const char* str, int valIdx) override;
    void OnPopupMenuSelection(IPopupMenu* menu, int valIdx) override;

protected:
    bool mShowParamLabel;
    IPopupMenu mMenu;
};

// Tracks side by side (meters, sliders): their rectangles and the drawing of each.
class IVTrackControlBase : public IControl, public IVectorBase {
public:
    IVTrackControlBase(const IRECT& bounds, int maxNTracks, EDirection dir, float minTrackValue,
                       float maxTrackValue, const IVStyle& style);

protected:
    virtual void DrawWidget(IGraphics& g);
    virtual void DrawTrack(IGraphics& g, const IRECT& r, int chIdx);
    virtual void DrawTrackBackground(IGraphics& g, const IRECT& r, int chIdx);
    // The value bar of the track, from the bottom up to its value, in the foreground colour.
    virtual void DrawTrackHandle(IGraphics& g, const IRECT& r, int chIdx, bool aboveBaseValue);
    virtual void DrawPeak(IGraphics& /*g*/, const IRECT& /*r*/, int /*chIdx*/, bool /*aboveBaseValue*/) {}
    // Splits bounds into the track rectangles (mTrackBounds).
    virtual void MakeTrackRects(const IRECT& bounds);
    void OnResize() override;
    void OnAttached() override;

    std::vector<IRECT> mTrackBounds;
    EDirection mDirection;
    float mMinTrackValue, mMaxTrackValue;
};

enum class EResponse { Linear, Log };

// Vertical or horizontal level tracks.
template <int MAXNC = 1>
class IVMeterControl : public IVTrackControlBase {
public:
    IVMeterControl(const IRECT& bounds, const char* label, const IVStyle& style, EDirection dir,
                   std::initializer_list<const char*> trackNames, int totalNSegs = 0, EResponse response = EResponse::Linear,
                   float lowRangeDB = -72.f, float highRangeDB = 12.f, std::initializer_list<int> markers = {});
    void Draw(IGraphics& g) override;

protected:
    EResponse mResponse;
    float mLowRangeDB, mHighRangeDB;
    std::vector<int> mMarkers;
    std::vector<std::string> mTrackNames;
};

// A meter that takes the (peak, average) messages of an IPeakAvgSender: the average becomes the
// value (normalised on the dB range, clamped), the peak is kept unclamped in mPeakValues.
template <int MAXNC = 1>
class IVPeakAvgMeterControl : public IVMeterControl<MAXNC> {
public:
    using IVMeterControl<MAXNC>::IVMeterControl;
    void OnMsgFromDelegate(int msgTag, int dataSize, const void* data) override;

protected:
    std::array<float, MAXNC> mPeakValues{};
};

} // namespace iplug::igraphics
