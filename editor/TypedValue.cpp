// Reading typed numbers and committing them to a parameter.
#include "TypedValue.h"

#include "IControl.h"
#include "IEditorDelegate.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace alvemorne::plugin {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The classic locale for strtod_l, so a host's decimal comma never changes what is read.
locale_t ClassicLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return c;
}

} // namespace

std::optional<double> ParseTypedValue(const char* text) {
    if (!text) return std::nullopt;
    std::string s(text);
    for (char& c : s)
        if (c == ',') c = '.';
    const char* p = s.c_str();
    while (IsBlank(*p)) ++p;
    char* end = nullptr;
    double v = strtod_l(p, &end, ClassicLocale());
    if (end == p) return std::nullopt;
    const char* q = end;
    while (IsBlank(*q)) ++q;
    if (*q == 'k' || *q == 'K') v *= 1000.0;
    if (std::isnan(v)) return std::nullopt;
    return v;
}

void CommitTypedValue(iplug::igraphics::IControl& control, int paramIdx, const char* text) {
    CommitTypedValue(control.GetDelegate(), paramIdx, text);
}

void CommitTypedValue(iplug::IEditorDelegate* delegate, int paramIdx, const char* text) {
    const std::optional<double> typed = ParseTypedValue(text);
    if (!typed || !delegate || paramIdx < 0) return;
    const iplug::IParam* param = delegate->GetParam(paramIdx);
    if (!param) return;
    const double lo = param->GetMin(), hi = param->GetMax();
    double v = *typed;
    delegate->BeginInformHostOfParamChangeFromUI(paramIdx);
    if (v > hi)
        v = hi;
    else if (v < lo)
        v = lo;
    // The parameter applies its own step when it takes the value.
    delegate->SendParameterValueFromUI(paramIdx, param->ToNormalized(v));
    delegate->EndInformHostOfParamChangeFromUI(paramIdx);
}

} // namespace alvemorne::plugin
