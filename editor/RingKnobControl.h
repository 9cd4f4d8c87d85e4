// The editor's rotary knob: the framework's vector knob with a dim full-sweep ring drawn under
// its accent value arc. UI thread.
#pragma once

#include "IControls.h"

class RingKnobControl : public iplug::igraphics::IVKnobControl {
public:
    // The vector knob's arguments, then the ring's colour.
    RingKnobControl(const iplug::igraphics::IRECT& bounds, int paramIdx, const char* label,
                    const iplug::igraphics::IVStyle& style, bool valueIsEditable, bool valueInWidget, float a1,
                    float a2, float aAnchor, iplug::igraphics::EDirection direction, double gearing, float trackSize,
                    const iplug::igraphics::IColor& ringColour);

    const iplug::igraphics::IColor& RingColour() const { return mRingColour; }

protected:
    // The ring over the whole sweep, then the framework's value arc from the anchor.
    void DrawIndicatorTrack(iplug::igraphics::IGraphics& g, float angle, float cx, float cy, float radius) override;

    iplug::igraphics::IColor mRingColour;
};
