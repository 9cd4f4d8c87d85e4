// One host-visible parameter: its range, shape, step and texts, and its plain value, which the
// audio thread and the UI thread share through one atomic.
#pragma once

#include <atomic>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace iplug {

class IParam {
public:
    enum EParamType { kTypeNone, kTypeBool, kTypeEnum, kTypeDouble };
    enum EParamUnit { kUnitCustom, kUnitFrequency };
    enum EFlags {
        kFlagsNone = 0,
        kFlagCannotAutomate = 1 << 0,
        kFlagStepped = 1 << 1,
    };
    enum class EShape { Linear, Exp };

    // How the normalised 0..1 range maps onto the plain range.
    struct Shape {
        EShape kind = EShape::Linear;
    };
    struct ShapeLinear : Shape {
        ShapeLinear() : Shape{EShape::Linear} {}
    };
    // Logarithmic: equal normalised steps are equal ratios (needs a positive range).
    struct ShapeExp : Shape {
        ShapeExp() : Shape{EShape::Exp} {}
    };

    IParam() = default;
    IParam(const IParam&) = delete;
    IParam& operator=(const IParam&) = delete;

    // --- Set-up: once, in the plug-in's constructor (UI thread, may allocate) ---

    void InitDouble(std::string_view name, double defaultVal, double minVal, double maxVal, double step,
                    std::string_view label = "", int flags = kFlagsNone, std::string_view group = "",
                    const Shape& shape = ShapeLinear(), EParamUnit unit = kUnitCustom);
    // Label "Hz", logarithmic shape, frequency unit.
    void InitFrequency(std::string_view name, double defaultVal = 1000., double minVal = 0.1,
                       double maxVal = 10000., double step = 0.1, int flags = kFlagsNone,
                       std::string_view group = "");
    // A stepped two-value list.
    void InitBool(std::string_view name, bool defaultValue, std::string_view label = "",
                  int flags = kFlagsNone, std::string_view group = "", std::string_view offText = "off",
                  std::string_view onText = "on");
    // A stepped list of texts, values 0 .. n-1.
    void InitEnum(std::string_view name, int defaultValue, std::initializer_list<const char*> listItems,
                  int flags = kFlagsNone, std::string_view group = "");
    void InitEnum(std::string_view name, int defaultValue, std::span<const char* const> listItems,
                  int flags = kFlagsNone, std::string_view group = "");

    // --- Value: any thread, never allocates ---

    double Value() const { return mValue.load(std::memory_order_acquire); }
    bool Bool() const { return Value() >= 0.5; }
    int Int() const { return static_cast<int>(Value()); }
    // Stores the constrained value.
    void Set(double value) { mValue.store(Constrain(value), std::memory_order_release); }
    void SetNormalized(double normalized) { Set(FromNormalized(normalized)); }
    void SetToDefault() { Set(mDefault); }
    double GetNormalized() const { return ToNormalized(Value()); }

    // NaN becomes the default; stepped kinds snap to the nearest multiple of their step; then the
    // value is clamped to the range. Numbers keep their unrounded values.
    double Constrain(double value) const;
    // Plain to 0..1 through the shape (clamped; NaN counts as the default).
    double ToNormalized(double value) const;
    // 0..1 to plain through the shape (clamped; NaN counts as the default), not snapped; 0 and 1
    // give the range's ends exactly.
    double FromNormalized(double normalized) const;

    double GetDefault(bool normalized = false) const { return normalized ? ToNormalized(mDefault) : mDefault; }
    double GetMin() const { return mMin; }
    double GetMax() const { return mMax; }
    double GetRange() const { return mMax - mMin; }
    double GetStep() const { return mStep; }
    EParamType Type() const { return mType; }
    EParamUnit Unit() const { return mUnit; }
    EShape GetShape() const { return mShape; }
    int GetFlags() const { return mFlags; }
    bool GetCanAutomate() const { return !(mFlags & kFlagCannotAutomate); }
    // Switches, lists and parameters flagged stepped.
    bool GetStepped() const;
    const std::string& GetName() const { return mName; }
    const std::string& GetLabel() const { return mLabel; }
    const std::string& GetGroup() const { return mGroup; }

    // --- Texts: UI thread, may allocate ---

    int NDisplayTexts() const { return static_cast<int>(mDisplayTexts.size()); }
    const std::string& GetDisplayText(int index) const { return mDisplayTexts.at(index); }
    // Decimals shown for numbers: those of the step (0 for 1, 1 for 0.1 or 0.5, 2 for 0.01).
    int DisplayPrecision() const { return mDisplayPrecision; }
    // The value as text without the label, in the classic locale; a zero never shows a minus.
    void GetDisplay(std::string& display, bool withDisplayText = true) const;
    void GetDisplay(double value, bool normalized, std::string& display, bool withDisplayText = true) const;
    // Plain value of a display text or number (an optional trailing label is accepted). On a list,
    // a number that leads one of its texts means that text.
    bool StringToValue(std::string_view text, double& value) const;

private:
    void Init(std::string_view name, EParamType type, double defaultVal, double minVal, double maxVal,
              double step, std::string_view label, int flags, std::string_view group, EShape shape,
              EParamUnit unit);

    std::atomic<double> mValue{0.0};
    EParamType mType = kTypeNone;
    EParamUnit mUnit = kUnitCustom;
    EShape mShape = EShape::Linear;
    int mFlags = kFlagsNone;
    double mMin = 0;
    double mMax = 1;
    double mStep = 1;
    double mDefault = 0;
    int mDisplayPrecision = 0;
    std::string mName;
    std::string mLabel;
    std::string mGroup;
    std::vector<std::string> mDisplayTexts;
};

} // namespace iplug
