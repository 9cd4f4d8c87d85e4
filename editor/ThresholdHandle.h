// The analysis threshold's marker over the input meter: a dashed line and a triangle on the
// meter's dB scale, grabbed in the column right of the bar, with a label while it is hovered
// or dragged. UI thread.
#pragma once

#include "IControl.h"

#include <string>

class ThresholdHandle : public iplug::igraphics::IControl {
public:
    // bounds: the meter's rectangle; lowDb..highDb: the meter's scale (bottom..top of the track).
    ThresholdHandle(const iplug::igraphics::IRECT& bounds, int paramIdx, float lowDb, float highDb,
                    const iplug::igraphics::IText& text, const iplug::igraphics::IColor& colour,
                    const iplug::igraphics::IColor& labelFill);

    void OnAttached() override;
    void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
    void OnMouseUp(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
    void OnMouseDrag(float x, float y, float dX, float dY, const iplug::igraphics::IMouseMod& mod) override;
    void OnMouseDblClick(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
    void OnMouseOver(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
    void OnMouseOut() override;
    void Draw(iplug::igraphics::IGraphics& g) override;
    // Only the column right of the bar, over the full height of the bounds.
    bool IsHit(float x, float y) const override;

    // Sets the parameter from a height on the track, clamped to the parameter's range, and sends it.
    void SetFromY(float y);

    // --- What Draw shows ---
    const iplug::igraphics::IRECT& TrackRect() const { return mTrackRect; }
    // The threshold in dB (the parameter's plain value; the scale's low end when unbound).
    double ThresholdDb() const;
    // The marker's height: the threshold on the scale, held at the track's ends.
    float MarkerY() const;
    bool LabelShown() const { return mDragging || mHover; }
    std::string LabelText() const;
    // The meter's readout band, widened rightwards when the label needs more room.
    iplug::igraphics::IRECT LabelRect() const;
    bool IsDragging() const { return mDragging; }

protected:
    // What the drawing needs beyond the bounds: the marker at the track's ends, the wide label.
    void UpdateDrawRect();

    iplug::igraphics::IRECT mTrackRect;
    float mLowDb, mHighDb;
    iplug::igraphics::IText mText;
    iplug::igraphics::IColor mColour;
    iplug::igraphics::IColor mLabelFill;
    bool mDragging = false;
    bool mHover = false;
    float mLabelWidth = 0.f; // measured once attached
};
