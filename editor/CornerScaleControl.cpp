// Scaling the editor by its corner.
#include "CornerScaleControl.h"

#include "IGraphics.h"

#include <algorithm>

using namespace iplug::igraphics;

CornerScaleControl::CornerScaleControl(const IRECT& bounds, float baseWidth, float minScale, float maxScale,
                                       const IColor& colour, const IColor& hoverColour)
    : IControl(bounds), mBaseWidth(baseWidth), mMinScale(minScale), mMaxScale(maxScale), mColour(colour),
      mHoverColour(hoverColour) {}

float CornerScaleControl::ScaleForDrag(float startWidth, float dragSum) const {
    // The limits apply to the result, not to the sum. With a base width of 720 and limits 0.75 and
    // 2, a start of 720 and a drag of 180 give 900 / 720 = 1.25, while a drag of 1000 gives 2.39
    // and is held at 2.
    return std::clamp((startWidth + dragSum) / mBaseWidth, mMinScale, mMaxScale);
}

void CornerScaleControl::OnMouseDown(float /*x*/, float /*y*/, const IMouseMod& /*mod*/) {
    IGraphics* g = GetUI();
    // Width() is unscaled, so the draw scale turns it into window pixels, the unit DragStep also
    // uses: 720 at scale 1.25 is 900.
    mStartWidth = g ? float(int(float(g->Width()) * g->GetDrawScale())) : mBaseWidth;
    mDragSum = 0.f;
}

void CornerScaleControl::OnMouseDrag(float /*x*/, float /*y*/, float dX, float dY, const IMouseMod& /*mod*/) {
    IGraphics* g = GetUI();
    if (!g) return;
    mDragSum += DragStep(dX, dY, g->GetDrawScale());
    const float s = ScaleForDrag(mStartWidth, mDragSum);
    // At a limit the scale stops changing, and the needless resize is skipped.
    if (s != g->GetDrawScale()) g->Resize(g->Width(), g->Height(), s, true);
}

void CornerScaleControl::OnMouseDblClick(float /*x*/, float /*y*/, const IMouseMod& /*mod*/) {
    if (IGraphics* g = GetUI()) g->Resize(g->Width(), g->Height(), 1.f, true);
}

void CornerScaleControl::OnMouseOver(float x, float y, const IMouseMod& mod) {
    // Hover events repeat; without this flag the second one would save the resize cursor as the
    // previous one.
    if (!mCursorSet) {
        if (IGraphics* g = GetUI()) {
            mPrevCursor = int(g->SetMouseCursor(ECursor::SIZENWSE));
            mCursorSet = true;
        }
    }
    // The base class keeps the hover state that Draw reads through GetMouseIsOver.
    IControl::OnMouseOver(x, y, mod);
}

void CornerScaleControl::OnMouseOut() {
    if (mCursorSet) {
        if (IGraphics* g = GetUI()) g->SetMouseCursor(ECursor(mPrevCursor));
        mCursorSet = false;
    }
    IControl::OnMouseOut();
}

void CornerScaleControl::Draw(IGraphics& g) {
    const IRECT& r = mRECT;
    g.FillTriangle(GetMouseIsOver() ? mHoverColour : mColour, r.L, r.B, r.R, r.T, r.R, r.B);
}
