// The drag handle in the editor's bottom-right corner that scales the window freely between two
// limits; a double click returns to 1x. UI thread.
#pragma once

#include "IControl.h"

class CornerScaleControl : public iplug::igraphics::IControl {
public:
    CornerScaleControl(const iplug::igraphics::IRECT& bounds, float baseWidth, float minScale, float maxScale,
                       const iplug::igraphics::IColor& colour, const iplug::igraphics::IColor& hoverColour);

    void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
    void OnMouseDrag(float x, float y, float dX, float dY, const iplug::igraphics::IMouseMod& mod) override;
    void OnMouseDblClick(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
    void OnMouseOver(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
    void OnMouseOut() override;
    void Draw(iplug::igraphics::IGraphics& g) override;

    // The scale for a drag of dragSum pixels from a window startWidth pixels wide, in the limits.
    float ScaleForDrag(float startWidth, float dragSum) const;
    // What one movement adds to the drag: its larger signed component, in pixels.
    static float DragStep(float dX, float dY, float drawScale) { return (dX > dY ? dX : dY) * drawScale; }
    float DragSum() const { return mDragSum; }

private:
    float mBaseWidth;
    float mMinScale, mMaxScale;
    iplug::igraphics::IColor mColour;
    iplug::igraphics::IColor mHoverColour;
    float mStartWidth = 0.f;
    float mDragSum = 0.f;
    bool mCursorSet = false;
    int mPrevCursor = 0;
};
