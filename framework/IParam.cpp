// Parameter set-up, constrain, shapes and texts.
#include "IParam.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace iplug {

namespace {

// Decimals needed to show a step exactly, at most six.
int PrecisionOfStep(double step) {
    // Written as !(step > 0) so that NaN is caught along with zero and negative steps; all of them
    // get two decimals.
    if (!(step > 0) || !std::isfinite(step)) return 2;
    double scale = 1;
    for (int d = 0; d < 6; ++d, scale *= 10) {
        const double s = step * scale;
        // The tolerance grows with scale because the rounding error in step * scale does too. A
        // step of 0.25 gives 0.25, 2.5 and then 25, so it returns 2.
        if (std::fabs(s - std::round(s)) <= 1e-9 * scale) return d;
    }
    // Steps with no short decimal form, such as 1.0 / 3, end here.
    return 6;
}

std::string_view Trim(std::string_view s) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

} // namespace

// Order matters: Constrain reads the type, flags, step and range, so these are set before the
// default is constrained, and the value is stored last.
void IParam::Init(std::string_view name, EParamType type, double defaultVal, double minVal, double maxVal,
                  double step, std::string_view label, int flags, std::string_view group, EShape shape,
                  EParamUnit unit) {
    mType = type;
    mName = name;
    mLabel = label;
    mGroup = group;
    mFlags = flags;
    mUnit = unit;
    // Reversed ends are swapped, since std::clamp requires its lower bound not to exceed the upper
    // one.
    mMin = std::min(minVal, maxVal);
    mMax = std::max(minVal, maxVal);
    mStep = step;
    // A logarithmic map needs a positive range; anything else falls back to linear.
    mShape = (shape == EShape::Exp && mMin > 0 && mMax > mMin) ? EShape::Exp : EShape::Linear;
    mDisplayPrecision = PrecisionOfStep(step);
    // NaN has to be replaced here, because Constrain answers NaN with mDefault itself.
    mDefault = std::isnan(defaultVal) ? mMin : std::clamp(defaultVal, mMin, mMax);
    mDefault = Constrain(mDefault);
    mValue.store(mDefault, std::memory_order_release);
}

void IParam::InitDouble(std::string_view name, double defaultVal, double minVal, double maxVal, double step,
                        std::string_view label, int flags, std::string_view group, const Shape& shape,
                        EParamUnit unit) {
    // Drops the texts of an earlier list set-up; otherwise GetDisplay would go on showing them
    // instead of numbers.
    mDisplayTexts.clear();
    Init(name, kTypeDouble, defaultVal, minVal, maxVal, step, label, flags, group, shape.kind, unit);
}

void IParam::InitFrequency(std::string_view name, double defaultVal, double minVal, double maxVal, double step,
                           int flags, std::string_view group) {
    InitDouble(name, defaultVal, minVal, maxVal, step, "Hz", flags, group, ShapeExp(), kUnitFrequency);
}

void IParam::InitBool(std::string_view name, bool defaultValue, std::string_view label, int flags,
                      std::string_view group, std::string_view offText, std::string_view onText) {
    // The order matters: the off text has index 0 and the on text index 1, matching the values 0
    // and 1.
    mDisplayTexts = {std::string(offText), std::string(onText)};
    Init(name, kTypeBool, defaultValue ? 1 : 0, 0, 1, 1, label, flags, group, EShape::Linear, kUnitCustom);
}

void IParam::InitEnum(std::string_view name, int defaultValue, std::initializer_list<const char*> listItems,
                      int flags, std::string_view group) {
    InitEnum(name, defaultValue, std::span<const char* const>(listItems.begin(), listItems.size()), flags, group);
}

void IParam::InitEnum(std::string_view name, int defaultValue, std::span<const char* const> listItems, int flags,
                      std::string_view group) {
    mDisplayTexts.assign(listItems.begin(), listItems.end());
    // An empty list gets the range 0..0; subtracting 1 from an unsigned size of zero would wrap.
    // Four texts give 0..3, so a default of 7 becomes 3.
    const double last = mDisplayTexts.empty() ? 0 : double(mDisplayTexts.size() - 1);
    Init(name, kTypeEnum, defaultValue, 0, last, 1, "", flags, group, EShape::Linear, kUnitCustom);
}

bool IParam::GetStepped() const {
    return mType == kTypeBool || mType == kTypeEnum || (mFlags & kFlagStepped);
}

double IParam::Constrain(double value) const {
    if (std::isnan(value)) return mDefault;
    // Multiples count from zero, not from mMin. The clamp comes last, so an end of the range may
    // be returned although it is no multiple: with 0..10 and step 4, 10 rounds to 12 and is
    // clamped back to 10.
    if (GetStepped() && mStep > 0) value = std::round(value / mStep) * mStep;
    return std::clamp(value, mMin, mMax);
}

double IParam::ToNormalized(double value) const {
    if (std::isnan(value)) value = mDefault;
    value = std::clamp(value, mMin, mMax);
    // An empty range has no position to report, and the linear formula would divide by zero.
    if (!(mMax > mMin)) return 0;
    // For a logarithmic range 20..20000, the value 200 gives log(10) / log(1000), one third. Init
    // allows this shape only with a positive minimum, so the logarithms are defined.
    const double n = mShape == EShape::Exp ? std::log(value / mMin) / std::log(mMax / mMin)
                                           : (value - mMin) / (mMax - mMin);
    return std::clamp(n, 0.0, 1.0);
}

double IParam::FromNormalized(double normalized) const {
    if (std::isnan(normalized)) return mDefault;
    // The ends exactly: exp(log(max / min)) lands an ulp short of the maximum.
    if (normalized <= 0) return mMin;
    if (normalized >= 1) return mMax;
    // The inverse of ToNormalized: on 20..20000, 0.5 gives 20 * sqrt(1000), about 632.5.
    const double v = mShape == EShape::Exp ? mMin * std::exp(normalized * std::log(mMax / mMin))
                                           : mMin + normalized * (mMax - mMin);
    // exp and log may land an ulp outside the range at its ends.
    return std::clamp(v, mMin, mMax);
}

void IParam::GetDisplay(std::string& display, bool withDisplayText) const {
    GetDisplay(Value(), false, display, withDisplayText);
}

void IParam::GetDisplay(double value, bool normalized, std::string& display, bool withDisplayText) const {
    if (normalized) value = FromNormalized(value);
    // Shows what Set would store for this input: on a list with step 1, 1.6 displays the text of
    // entry 2.
    value = Constrain(value);
    if (withDisplayText && !mDisplayTexts.empty()) {
        const double step = mStep > 0 ? mStep : 1;
        const long index = std::lround((value - mMin) / step);
        // The clamp keeps the index inside the list even when the range holds more steps than
        // there are texts.
        display = mDisplayTexts[std::clamp<long>(index, 0, long(mDisplayTexts.size()) - 1)];
        return;
    }
    // Large enough for any double in fixed form: up to 309 digits before the point, plus a sign,
    // the point and at most six decimals.
    char text[400];
    std::to_chars_result r = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, mDisplayPrecision);
    if (r.ec != std::errc()) r = std::to_chars(text, text + sizeof text, value);
    std::string_view s(text, r.ec == std::errc() ? size_t(r.ptr - text) : 0);
    // "-0.0" reads as a sign without a value.
    if (!s.empty() && s.front() == '-' && s.find_first_of("123456789") == std::string_view::npos) s.remove_prefix(1);
    display.assign(s);
}

// Tries an exact text first, then a number with an optional label, then a number that leads a
// text. The output is written only on success and is not constrained, so a typed number may lie
// outside the range.
bool IParam::StringToValue(std::string_view text, double& value) const {
    text = Trim(text);
    for (size_t i = 0; i < mDisplayTexts.size(); ++i) {
        if (text == mDisplayTexts[i]) {
            value = mMin + double(i) * (mStep > 0 ? mStep : 1);
            return true;
        }
    }
    // std::from_chars accepts a leading minus but not a plus.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double parsed = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // std::from_chars also parses "inf" and "nan", which the finite test refuses.
    if (ec != std::errc() || !std::isfinite(parsed)) return false;
    const std::string_view rest = Trim(text.substr(size_t(end - text.data())));
    // With the label "Hz", both "5 Hz" and "5Hz" pass while "5 kHz" fails; the comparison is
    // case-sensitive.
    if (!rest.empty() && rest != mLabel) return false;
    // A bare number that leads one of the texts names that entry ("12" is "12 dB/oct"), not
    // the entry of that index.
    for (size_t i = 0; i < mDisplayTexts.size(); ++i) {
        const std::string& t = mDisplayTexts[i];
        double leading = 0;
        const auto [after, leadError] = std::from_chars(t.data(), t.data() + t.size(), leading);
        // The number must be followed by a space or the end of the text, so "1" does not select
        // "1/4".
        if (leadError == std::errc() && leading == parsed && (after == t.data() + t.size() || *after == ' ')) {
            // With the texts "6 dB/oct" and "12 dB/oct", a minimum of 0 and step 1, "12" yields 1,
            // the second entry's value.
            value = mMin + double(i) * (mStep > 0 ? mStep : 1);
            return true;
        }
    }
    value = parsed;
    return true;
}

} // namespace iplug
