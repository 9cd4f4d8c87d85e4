// The value text under a knob or pill: the parameter's display text and unit, which turns into
// a text field on a left click; the typed number is committed to the parameter. UI thread.
#pragma once

#include "IControls.h"

namespace alvemorne::plugin {

class ValueCaptionControl : public iplug::igraphics::ICaptionControl {
public:
    static constexpr int kEntryLength = 16;

    ValueCaptionControl(const iplug::igraphics::IRECT& bounds, int paramIdx, const iplug::igraphics::IText& text);

    // Left button only: opens the text entry prefilled with EntryText().
    void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
    void OnTextEntryCompletion(const char* str, int valIdx) override;

    // The parameter's display text of its value, without the unit; empty when unbound.
    std::string EntryText() const;
};

} // namespace alvemorne::plugin
