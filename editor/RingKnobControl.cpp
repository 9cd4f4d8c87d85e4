// The ring knob's track.
#include "RingKnobControl.h"

using namespace iplug::igraphics;

RingKnobControl::RingKnobControl(const IRECT& bounds, int paramIdx, const char* label, const IVStyle& style,
                                 bool valueIsEditable, bool valueInWidget, float a1, float a2, float aAnchor,
                                 EDirection direction, double gearing, float trackSize, const IColor& ringColour)
    : IVKnobControl(bounds, paramIdx, label, style, valueIsEditable, valueInWidget, a1, a2, aAnchor, direction,
                    gearing, trackSize),
      mRingColour(ringColour) {}

// The ring is drawn first so that the base call paints the value arc over it. It spans mAngle1 to
// mAngle2 whatever the current angle, at the radius passed in; a track size of zero skips the ring
// but still makes the base call.
void RingKnobControl::DrawIndicatorTrack(IGraphics& g, float angle, float cx, float cy, float radius) {
    if (mTrackSize > 0.f) g.DrawArc(mRingColour, cx, cy, radius, mAngle1, mAngle2, mTrackSize);
    IVKnobControl::DrawIndicatorTrack(g, angle, cx, cy, radius);
}
