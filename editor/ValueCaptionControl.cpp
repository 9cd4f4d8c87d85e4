// The value caption's text entry.
#include "ValueCaptionControl.h"

#include "IParam.h"
#include "TypedValue.h"

#include <string>

using namespace iplug::igraphics;

namespace alvemorne::plugin {

// Opens a text field on a click on a parameter's value and passes on what was typed. OnMouseDown
// prefills the field from EntryText, and OnTextEntryCompletion hands the result to
// CommitTypedValue, which does the parsing and clamping.
ValueCaptionControl::ValueCaptionControl(const IRECT& bounds, int paramIdx, const IText& text)
    : ICaptionControl(bounds, paramIdx, text, COLOR_TRANSPARENT, true) {
    SetTextEntryLength(kEntryLength);
    SetTooltip("Click to type a value");
}

std::string ValueCaptionControl::EntryText() const {
    std::string text;
    if (const iplug::IParam* p = GetParam(0)) p->GetDisplay(text);
    return text;
}

void ValueCaptionControl::OnMouseDown(float /*x*/, float /*y*/, const IMouseMod& mod) {
    if (!mod.L || !GetParam(0) || !GetUI()) return;
    const std::string text = EntryText();
    GetUI()->CreateTextEntry(*this, mText, mRECT, text.c_str(), kNoValIdx);
}

void ValueCaptionControl::OnTextEntryCompletion(const char* str, int /*valIdx*/) {
    // Typing 1.5k sends 1500, or the nearest end of the parameter's range; text without a number
    // leaves the parameter alone.
    CommitTypedValue(*this, GetParamIdx(0), str);
}

} // namespace alvemorne::plugin
