// Typed value entry: a number typed into a value caption or the tone display, read the same
// way everywhere and sent to its parameter inside one host gesture. UI thread.
#pragma once

#include <optional>

namespace iplug {
class IEditorDelegate;
}
namespace iplug::igraphics {
class IControl;
}

namespace alvemorne::plugin {

// The number at the start of text: leading white space skipped, a comma read as a point, the
// longest prefix strtod reads in the classic locale (sign, exponent, hexadecimal, inf, nan),
// times 1,000 when the next non-blank character is k or K; nothing for null, for text without a
// number and for NaN. Any thread; allocates a copy of the text.
std::optional<double> ParseTypedValue(const char* text);

// Parses text and sends the value, clamped to the parameter's range in plain units, as one
// begin/value/end gesture through the control's editor delegate. Nothing happens for text
// without a number, without a delegate or for an index the delegate has no parameter for.
void CommitTypedValue(iplug::igraphics::IControl& control, int paramIdx, const char* text);
// The same through a delegate directly (null: nothing happens).
void CommitTypedValue(iplug::IEditorDelegate* delegate, int paramIdx, const char* text);

} // namespace alvemorne::plugin
