// The small value types of the editor's drawing and events: rectangles, colours, text and
// vector styles, fill patterns, mouse modifiers, cursors and keys. Plain data, any thread.
#pragma once

#include "IColor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

namespace iplug::igraphics {

// A rectangle in base units (720 x 532 for the editor): left and top lie inside, right and
// bottom outside.
struct IRECT {
    float L = 0, T = 0, R = 0, B = 0;

    constexpr IRECT() = default;
    constexpr IRECT(float l, float t, float r, float b) : L(l), T(t), R(r), B(b) {}
    constexpr bool operator==(const IRECT&) const = default;

    constexpr float W() const { return R - L; }
    constexpr float H() const { return B - T; }
    constexpr float MW() const { return 0.5f * (L + R); }
    constexpr float MH() const { return 0.5f * (T + B); }
    // No area: a zero or negative width or height.
    constexpr bool Empty() const { return !(R > L && B > T); }
    // All four coordinates zero.
    constexpr bool AllZero() const { return L == 0 && T == 0 && R == 0 && B == 0; }
    // Left and top inclusive, right and bottom exclusive; an empty rectangle contains nothing.
    constexpr bool Contains(float x, float y) const { return !Empty() && x >= L && x < R && y >= T && y < B; }
    constexpr bool Intersects(const IRECT& o) const { return !Empty() && !o.Empty() && L < o.R && o.L < R && T < o.B && o.T < B; }

    constexpr IRECT GetPadded(float p) const { return {L - p, T - p, R + p, B + p}; }
    constexpr IRECT GetPadded(float l, float t, float r, float b) const { return {L + l, T + t, R + r, B + b}; }
    constexpr IRECT GetHPadded(float p) const { return {L - p, T, R + p, B}; }
    constexpr IRECT GetVPadded(float p) const { return {L, T - p, R, B + p}; }
    constexpr IRECT GetTranslated(float x, float y) const { return {L + x, T + y, R + x, B + y}; }
    constexpr IRECT GetScaled(float s) const { return {L * s, T * s, R * s, B * s}; }
    // The smallest rectangle holding both; an empty one counts as nothing.
    IRECT Union(const IRECT& o) const {
        if (Empty()) return o;
        if (o.Empty()) return *this;
        return {std::min(L, o.L), std::min(T, o.T), std::max(R, o.R), std::max(B, o.B)};
    }
    IRECT Intersect(const IRECT& o) const {
        IRECT r{std::max(L, o.L), std::max(T, o.T), std::min(R, o.R), std::min(B, o.B)};
        return r.Empty() ? IRECT{} : r;
    }
    // A square of side d centred on (cx, cy).
    static constexpr IRECT MakeXYWH(float x, float y, float w, float h) { return {x, y, x + w, y + h}; }
    static constexpr IRECT MakeMidXYWH(float cx, float cy, float w, float h) {
        return {cx - 0.5f * w, cy - 0.5f * h, cx + 0.5f * w, cy + 0.5f * h};
    }
};

class IGraphics;

// Pixels a control drew once and the graphics context keeps, to be drawn again in one call: the
// parts of a drawing that change only with the view or the scale (a grid under live curves).
// Made by IGraphics::StartLayer and EndLayer; it must not outlive its graphics context. UI thread.
class ILayer {
public:
    ~ILayer();
    ILayer(const ILayer&) = delete;
    ILayer& operator=(const ILayer&) = delete;
    // The next CheckLayer fails, so the control draws the layer again.
    void Invalidate() { mInvalid = true; }
    const IRECT& Bounds() const { return mBounds; }

private:
    friend class IGraphics;
    ILayer(IGraphics& graphics, int slot, const IRECT& bounds, float scale, uint64_t context)
        : mGraphics(&graphics), mSlot(slot), mBounds(bounds), mScale(scale), mContext(context) {}

    IGraphics* mGraphics;
    int mSlot;       // the graphics context's record of its texture
    IRECT mBounds;   // base units
    float mScale;    // the total scale it was drawn at
    uint64_t mContext; // the GL context it was drawn in
    bool mInvalid = false;
};
using ILayerPtr = std::unique_ptr<ILayer>;

// IColor itself lives in IColor.h (the plug-in's accent table uses it without the editor).
inline constexpr IColor COLOR_TRANSPARENT{0, 0, 0, 0};
inline constexpr IColor COLOR_BLACK{255, 0, 0, 0};
inline constexpr IColor COLOR_WHITE{255, 255, 255, 255};

// The colour with another alpha.
constexpr IColor WithAlpha(const IColor& c, int alpha) { return {alpha, c.R, c.G, c.B}; }

enum class EAlign { Near, Center, Far };
enum class EVAlign { Top, Middle, Bottom };

// A text style: font id (as given to IGraphics::LoadFont), size in base units, colour,
// alignment inside the rectangle it is drawn in, and the colours of a text entry opened with it.
struct IText {
    float mSize = 14.f;
    IColor mFGColor = {255, 0, 0, 0};
    std::string mFont = "Roboto-Regular";
    EAlign mAlign = EAlign::Center;
    EVAlign mVAlign = EVAlign::Middle;
    float mAngle = 0.f;
    // The framework's text-entry colours: a dark field with light text, as the editor is dark.
    IColor mTextEntryBGColor = {255, 40, 40, 40};
    IColor mTextEntryFGColor = {255, 250, 250, 250};

    IText() = default;
    IText(float size, const IColor& color, const char* font = nullptr, EAlign align = EAlign::Center,
          EVAlign valign = EVAlign::Middle, float angle = 0.f, const IColor& teBG = {255, 40, 40, 40},
          const IColor& teFG = {255, 250, 250, 250})
        : mSize(size), mFGColor(color), mFont(font ? font : "Roboto-Regular"), mAlign(align), mVAlign(valign),
          mAngle(angle), mTextEntryBGColor(teBG), mTextEntryFGColor(teFG) {}

    IText WithFGColor(const IColor& c) const { IText t = *this; t.mFGColor = c; return t; }
    IText WithAlign(EAlign a) const { IText t = *this; t.mAlign = a; return t; }
    IText WithVAlign(EVAlign a) const { IText t = *this; t.mVAlign = a; return t; }
    IText WithSize(float s) const { IText t = *this; t.mSize = s; return t; }
    IText WithTEColors(const IColor& bg, const IColor& fg) const {
        IText t = *this;
        t.mTextEntryBGColor = bg;
        t.mTextEntryFGColor = fg;
        return t;
    }
};

// A fill: a solid colour (the only kind the editor uses).
struct IPattern {
    IColor mColor;

    IPattern() = default;
    IPattern(const IColor& c) : mColor(c) {} // implicit: a colour is a solid pattern
};

// The colour slots of a vector style.
enum EVColor {
    kBG = 0, // background
    kFG,     // foreground (knob body, meter bar)
    kPR,     // pressed
    kFR,     // frame
    kHL,     // highlight
    kSH,     // shadow
    kX1,     // extra 1 (the knob's value arc)
    kX2,
    kX3,
    kNumVColors
};

struct IVColorSpec {
    IColor mColors[kNumVColors] = {
        {255, 70, 70, 70},    // kBG
        {255, 200, 200, 200}, // kFG
        {255, 240, 240, 240}, // kPR
        {255, 70, 70, 70},    // kFR
        {30, 0, 0, 0},        // kHL
        {60, 0, 0, 0},        // kSH
        {255, 255, 0, 0},     // kX1
        {255, 0, 255, 0},     // kX2
        {255, 0, 0, 255},     // kX3
    };
    const IColor& GetColor(EVColor c) const { return mColors[c]; }
};

// How the framework's vector controls (knobs, meters) draw; the With* calls give a changed copy.
struct IVStyle {
    bool showLabel = true;
    bool showValue = true;
    IVColorSpec colorSpec;
    IText labelText{14.f, {255, 0, 0, 0}, nullptr, EAlign::Center, EVAlign::Top};
    IText valueText{14.f, {255, 0, 0, 0}, nullptr, EAlign::Center, EVAlign::Bottom};
    bool hideCursor = true;
    bool drawFrame = true;
    bool drawShadows = true;
    bool emboss = false;
    float roundness = 0.f;
    float frameThickness = 1.f;
    float shadowOffset = 3.f;
    float widgetFrac = 1.f;
    float angle = 0.f;

    IVStyle WithShowLabel(bool v) const { IVStyle s = *this; s.showLabel = v; return s; }
    IVStyle WithShowValue(bool v) const { IVStyle s = *this; s.showValue = v; return s; }
    IVStyle WithColor(EVColor slot, const IColor& c) const { IVStyle s = *this; s.colorSpec.mColors[slot] = c; return s; }
    IVStyle WithLabelText(const IText& t) const { IVStyle s = *this; s.labelText = t; return s; }
    IVStyle WithValueText(const IText& t) const { IVStyle s = *this; s.valueText = t; return s; }
    IVStyle WithHideCursor(bool v) const { IVStyle s = *this; s.hideCursor = v; return s; }
    IVStyle WithDrawFrame(bool v) const { IVStyle s = *this; s.drawFrame = v; return s; }
    IVStyle WithDrawShadows(bool v) const { IVStyle s = *this; s.drawShadows = v; return s; }
    IVStyle WithRoundness(float v) const { IVStyle s = *this; s.roundness = v; return s; }
    IVStyle WithFrameThickness(float v) const { IVStyle s = *this; s.frameThickness = v; return s; }
    IVStyle WithWidgetFrac(float v) const { IVStyle s = *this; s.widgetFrac = v; return s; }
};

// The framework's default style and text (our own choice; the layout changes what it needs).
inline const IVStyle DEFAULT_STYLE{};
inline const IText DEFAULT_TEXT{};

// Buttons and modifier keys held during a mouse event.
struct IMouseMod {
    bool L = false; // left button
    bool R = false; // right button
    bool S = false; // Shift
    bool C = false; // Ctrl
    bool A = false; // Alt

    constexpr IMouseMod() = default;
    constexpr IMouseMod(bool l, bool r = false, bool s = false, bool c = false, bool a = false)
        : L(l), R(r), S(s), C(c), A(a) {}
};

enum class ECursor {
    ARROW,
    IBEAM,
    HAND,
    SIZENS,   // up-down resize
    SIZEWE,   // left-right resize
    SIZENWSE, // diagonal, north-west to south-east
};

enum class EDirection { Vertical, Horizontal };

// A key press for the editor's own text entry, menus and message boxes.
struct IKeyPress {
    enum EKey { kNone, kChar, kReturn, kEscape, kBackspace, kDelete, kLeft, kRight, kUp, kDown, kHome, kEnd, kTab };
    EKey key = kNone;
    std::string utf8; // the character typed, for kChar
    bool shift = false;
    bool ctrl = false;
};

} // namespace iplug::igraphics
