// Drawing with NanoVG: the frame, the shapes, text and the clip. Coordinates are base units; the
// frame scales them by the total scale, and axis-aligned edges are put on whole pixels so lines
// stay crisp at every scale.
#include "IGraphics.h"

#include "IControls.h"
#include "IGraphicsImpl.h"
#include "IGraphicsPlatform.h"
#include "NanoVgStrokes.h"
#include "nanovg.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace iplug::igraphics {

namespace {

constexpr float kPi = 3.14159265358979f;

NVGcolor ToNvg(const IColor& c) {
    auto b = [](int v) { return (unsigned char)std::clamp(v, 0, 255); };
    return nvgRGBA(b(c.R), b(c.G), b(c.B), b(c.A));
}

// Degrees clockwise from 12 o'clock to NanoVG's radians clockwise from 3 o'clock.
float ToNvgAngle(float degrees) { return (degrees - 90.f) * kPi / 180.f; }

} // namespace

float IGraphics::SnapPx(float v) const {
    const float s = GetTotalScale();
    return std::round(v * s) / s;
}

namespace {

// An edge pair put on whole pixels; a non-empty span keeps at least one pixel.
void SnapSpan(float& a, float& b, float s) {
    const bool nonEmpty = b > a;
    float pa = std::round(a * s), pb = std::round(b * s);
    if (nonEmpty && pb <= pa) pb = pa + 1.f;
    a = pa / s;
    b = pb / s;
}

// Thickness in whole pixels, at least one.
float StrokePx(float thickness, float s) { return std::max(1.f, std::round(thickness * s)); }

} // namespace

// --- The frame ---

void IGraphics::DrawFrame() {
    mImpl->mDirtyRegions.clear();
    DrawRegions(mImpl->mDirtyRegions);
}

void IGraphics::DrawRegions(const std::vector<IRECT>& regions) {
    if (!MakeCurrent()) return;
    auto& m = *mImpl;
    const int w = WindowWidth(), h = WindowHeight();
    const float s = GetTotalScale();
    // A surface that drops its pixels at a swap is drawn through the context's own framebuffer.
    const bool ownTarget = BindFrameTarget();
    const bool keeps = ownTarget ? m.mFrameKept : mPlatform->KeepsFrame();
    const bool full = regions.empty() || m.mFullFrame || !keeps;
    m.mGl.glViewport(0, 0, w, h);
    m.mInFrame = true;
    for (size_t k = 0; k < (full ? 1 : regions.size()); ++k) {
        m.mFrameRegion = IRECT();
        if (!full) {
            // Out to whole pixels: every control meeting the region is drawn again inside it.
            const IRECT& region = regions[k];
            m.mFrameRegion = IRECT(std::floor(region.L * s) / s, std::floor(region.T * s) / s,
                                   std::ceil(region.R * s) / s, std::ceil(region.B * s) / s)
                                 .Intersect(IRECT(0, 0, float(mWidth), float(mHeight)));
            if (m.mFrameRegion.Empty()) continue;
        }
        SetFrameScissor();
        m.mGl.keepScissor = !full;
        m.mGl.glClearColor(0.f, 0.f, 0.f, 1.f);
        m.mGl.glClearStencil(0);
        m.mGl.glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        nvgBeginFrame(mVG, float(w), float(h), 1.f);
        nvgScale(mVG, s, s);
        for (size_t i = 0; i < m.mControls.size(); ++i) {
            IControl* c = m.mControls[i].get();
            c->SetClean();
            if (c->IsHidden() || c->GetRECT().Empty()) continue;
            if (!full && !c->GetRECT().Intersects(m.mFrameRegion)) continue;
            // Opaque panels (the background, the main panel) are cleared in place: the software
            // renderer shades NanoVG's fills several times slower than it clears, and they are the
            // largest areas of the frame. NanoVG's batch is sent first so the order stays; this
            // happens between controls, never inside a control's Draw.
            if (auto* panel = dynamic_cast<IPanelControl*>(c); panel && panel->IsOpaqueFill()) {
                nvgEndFrame(mVG);
                m.mClips.clear();
                ClearRect(panel->GetPattern().mColor, c->GetRECT());
                continue;
            }
            nvgSave(mVG);
            m.mClips.clear();
            PushClip(c->GetRECT());
            c->Draw(*this);
            m.mClips.clear();
            nvgRestore(mVG);
        }
        nvgResetScissor(mVG);
        if (full) DrawOverlays();
        nvgEndFrame(mVG);
    }
    m.mGl.keepScissor = false;
    m.mGl.glDisable(GL_SCISSOR_TEST);
    m.mInFrame = false;
    m.mOverlayDirty = false;
    m.mFullFrame = false;
    m.mFrameRegion = IRECT();
    PresentFrameTarget();
    if (mPlatform) mPlatform->Present();
}

void IGraphics::SetFrameScissor() {
    auto& gl = mImpl->mGl;
    const IRECT& r = mImpl->mFrameRegion;
    if (r.Empty()) {
        gl.realDisable(GL_SCISSOR_TEST);
        return;
    }
    const float s = GetTotalScale();
    const int l = int(std::lround(r.L * s)), t = int(std::lround(r.T * s));
    const int rr = int(std::lround(r.R * s)), b = int(std::lround(r.B * s));
    gl.glEnable(GL_SCISSOR_TEST);
    gl.glScissor(l, WindowHeight() - b, rr - l, b - t);
}

bool IGraphics::DirectPixels(const IRECT& r, int& l, int& t, int& rr, int& b) const {
    IRECT q = r;
    const float s = GetTotalScale();
    SnapSpan(q.L, q.R, s);
    SnapSpan(q.T, q.B, s);
    // Whole pixels, as FillRect covers them, inside the part of the frame drawn.
    if (!mImpl->mFrameRegion.Empty()) q = q.Intersect(mImpl->mFrameRegion);
    l = std::max(0, int(std::lround(q.L * s)));
    rr = std::min(WindowWidth(), int(std::lround(q.R * s)));
    t = std::max(0, int(std::lround(q.T * s)));
    b = std::min(WindowHeight(), int(std::lround(q.B * s)));
    return rr > l && b > t;
}

void IGraphics::ClearRect(const IColor& c, const IRECT& r) {
    auto& gl = mImpl->mGl;
    int l, t, rr, b;
    if (!DirectPixels(r, l, t, rr, b)) return;
    gl.glEnable(GL_SCISSOR_TEST);
    gl.glScissor(l, WindowHeight() - b, rr - l, b - t); // GL counts rows from the bottom
    gl.glClearColor(float(c.R) / 255.f, float(c.G) / 255.f, float(c.B) / 255.f, 1.f);
    gl.glClear(GL_COLOR_BUFFER_BIT);
    SetFrameScissor();
}

void IGraphics::PushClip(const IRECT& r) {
    auto& m = *mImpl;
    IRECT clip = r;
    if (!m.mClips.empty()) clip = clip.Intersect(m.mClips.back());
    const float s = GetTotalScale();
    SnapSpan(clip.L, clip.R, s);
    SnapSpan(clip.T, clip.B, s);
    m.mClips.push_back(clip);
    ScissorToClip();
}

void IGraphics::PopClip() {
    auto& m = *mImpl;
    if (m.mClips.empty()) return;
    m.mClips.pop_back();
    ScissorToClip();
}

void IGraphics::ScissorToClip() {
    auto& m = *mImpl;
    if (m.mClips.empty()) {
        nvgResetScissor(mVG);
        return;
    }
    const IRECT& c = m.mClips.back();
    nvgScissor(mVG, c.L, c.T, std::max(0.f, c.W()), std::max(0.f, c.H()));
}

// --- Shapes ---

void IGraphics::FillRect(const IColor& c, const IRECT& r) {
    if (!mVG || r.Empty()) return;
    IRECT q = r;
    const float s = GetTotalScale();
    SnapSpan(q.L, q.R, s);
    SnapSpan(q.T, q.B, s);
    nvgBeginPath(mVG);
    nvgRect(mVG, q.L, q.T, q.W(), q.H());
    nvgFillColor(mVG, ToNvg(c));
    nvgFill(mVG);
}

void IGraphics::DrawRect(const IColor& c, const IRECT& r, float thickness) {
    if (!mVG || r.Empty() || !(thickness > 0.f)) return;
    IRECT q = r;
    const float s = GetTotalScale();
    SnapSpan(q.L, q.R, s);
    SnapSpan(q.T, q.B, s);
    // The outline lies inside the rectangle, on whole pixels.
    const float t = StrokePx(thickness, s) / s;
    nvgBeginPath(mVG);
    nvgRect(mVG, q.L + t / 2, q.T + t / 2, std::max(0.f, q.W() - t), std::max(0.f, q.H() - t));
    nvgStrokeColor(mVG, ToNvg(c));
    nvgStrokeWidth(mVG, t);
    nvgStroke(mVG);
}

void IGraphics::FillRoundRect(const IColor& c, const IRECT& r, float cornerRadius) {
    if (!mVG || r.Empty()) return;
    IRECT q = r;
    const float s = GetTotalScale();
    SnapSpan(q.L, q.R, s);
    SnapSpan(q.T, q.B, s);
    const float rad = std::clamp(cornerRadius, 0.f, std::min(q.W(), q.H()) / 2);
    nvgBeginPath(mVG);
    nvgRoundedRect(mVG, q.L, q.T, q.W(), q.H(), rad);
    nvgFillColor(mVG, ToNvg(c));
    nvgFill(mVG);
}

void IGraphics::DrawRoundRect(const IColor& c, const IRECT& r, float cornerRadius, float thickness) {
    if (!mVG || r.Empty() || !(thickness > 0.f)) return;
    IRECT q = r;
    const float s = GetTotalScale();
    SnapSpan(q.L, q.R, s);
    SnapSpan(q.T, q.B, s);
    const float t = StrokePx(thickness, s) / s;
    const IRECT in(q.L + t / 2, q.T + t / 2, q.R - t / 2, q.B - t / 2);
    const float rad = std::clamp(cornerRadius - t / 2, 0.f, std::max(0.f, std::min(in.W(), in.H()) / 2));
    nvgBeginPath(mVG);
    nvgRoundedRect(mVG, in.L, in.T, std::max(0.f, in.W()), std::max(0.f, in.H()), rad);
    nvgStrokeColor(mVG, ToNvg(c));
    nvgStrokeWidth(mVG, t);
    nvgStroke(mVG);
}

void IGraphics::FillEllipse(const IColor& c, const IRECT& r) {
    if (!mVG || r.Empty()) return;
    nvgBeginPath(mVG);
    nvgEllipse(mVG, r.MW(), r.MH(), r.W() / 2, r.H() / 2);
    nvgFillColor(mVG, ToNvg(c));
    nvgFill(mVG);
}

void IGraphics::DrawEllipse(const IColor& c, const IRECT& r, float thickness) {
    if (!mVG || r.Empty() || !(thickness > 0.f)) return;
    // Inside the rectangle, like the other outlines.
    nvgBeginPath(mVG);
    nvgEllipse(mVG, r.MW(), r.MH(), std::max(0.f, (r.W() - thickness) / 2), std::max(0.f, (r.H() - thickness) / 2));
    nvgStrokeColor(mVG, ToNvg(c));
    nvgStrokeWidth(mVG, thickness);
    nvgStroke(mVG);
}

void IGraphics::FillCircle(const IColor& c, float cx, float cy, float r) {
    if (!mVG || !(r > 0.f)) return;
    nvgBeginPath(mVG);
    nvgCircle(mVG, cx, cy, r);
    nvgFillColor(mVG, ToNvg(c));
    nvgFill(mVG);
}

void IGraphics::DrawCircle(const IColor& c, float cx, float cy, float r, float thickness) {
    if (!mVG || !(r > 0.f) || !(thickness > 0.f)) return;
    nvgBeginPath(mVG);
    nvgCircle(mVG, cx, cy, r);
    nvgStrokeColor(mVG, ToNvg(c));
    nvgStrokeWidth(mVG, thickness);
    nvgStroke(mVG);
}

void IGraphics::FillTriangle(const IColor& c, float x1, float y1, float x2, float y2, float x3, float y3) {
    const float x[3] = {x1, x2, x3}, y[3] = {y1, y2, y3};
    FillConvexPolygon(c, x, y, 3);
}

void IGraphics::FillConvexPolygon(const IColor& c, const float* x, const float* y, int n) {
    if (!mVG || !x || !y || n < 3) return;
    nvgBeginPath(mVG);
    nvgMoveTo(mVG, x[0], y[0]);
    for (int i = 1; i < n; ++i) nvgLineTo(mVG, x[i], y[i]);
    nvgClosePath(mVG);
    nvgFillColor(mVG, ToNvg(c));
    nvgFill(mVG);
}

namespace {

// A straight segment added to the current path; horizontal and vertical ones sit on the pixel
// grid for their whole-pixel thickness tPx.
void AddSegment(NVGcontext* vg, float x1, float y1, float x2, float y2, float tPx, float s) {
    auto centre = [&](float v) {
        const float p = v * s;
        // An odd width is centred on a pixel's middle, an even one on a pixel edge.
        return (int(tPx) % 2 ? std::floor(p) + 0.5f : std::round(p)) / s;
    };
    if (y1 == y2) {
        y1 = y2 = centre(y1);
        x1 = std::round(x1 * s) / s;
        x2 = std::round(x2 * s) / s;
    } else if (x1 == x2) {
        x1 = x2 = centre(x1);
        y1 = std::round(y1 * s) / s;
        y2 = std::round(y2 * s) / s;
    }
    nvgMoveTo(vg, x1, y1);
    nvgLineTo(vg, x2, y2);
}

} // namespace

void IGraphics::DrawLine(const IColor& c, float x1, float y1, float x2, float y2, float thickness) {
    if (!mVG || !(thickness > 0.f)) return;
    const float s = GetTotalScale();
    const float tPx = StrokePx(thickness, s);
    nvgBeginPath(mVG);
    AddSegment(mVG, x1, y1, x2, y2, tPx, s);
    nvgStrokeColor(mVG, ToNvg(c));
    nvgStrokeWidth(mVG, tPx / s);
    nvgLineCap(mVG, NVG_BUTT);
    const OneCoatStrokes oneCoat; // straight pieces that never meet
    nvgStroke(mVG);
}

void IGraphics::DrawDottedLine(const IColor& c, float x1, float y1, float x2, float y2, float thickness,
                               float dashLen) {
    if (!mVG || !(thickness > 0.f)) return;
    const float len = std::hypot(x2 - x1, y2 - y1);
    if (!(len > 0.f)) return;
    dashLen = std::max(dashLen, 0.5f); // a zero dash would never end
    const float ux = (x2 - x1) / len, uy = (y2 - y1) / len;
    const float s = GetTotalScale();
    const float tPx = StrokePx(thickness, s);
    nvgBeginPath(mVG);
    // Dashes and gaps of equal length, starting with a dash.
    for (float d = 0.f; d < len; d += 2.f * dashLen) {
        const float e = std::min(d + dashLen, len);
        AddSegment(mVG, x1 + ux * d, y1 + uy * d, x1 + ux * e, y1 + uy * e, tPx, s);
    }
    nvgStrokeColor(mVG, ToNvg(c));
    nvgStrokeWidth(mVG, tPx / s);
    nvgLineCap(mVG, NVG_BUTT);
    const OneCoatStrokes oneCoat; // straight pieces that never meet
    nvgStroke(mVG);
}

void IGraphics::DrawArc(const IColor& c, float cx, float cy, float r, float a1, float a2, float thickness) {
    if (!mVG || !(r > 0.f) || !(thickness > 0.f) || a1 == a2) return;
    if (a2 < a1) std::swap(a1, a2);
    nvgBeginPath(mVG);
    nvgArc(mVG, cx, cy, r, ToNvgAngle(a1), ToNvgAngle(a2), NVG_CW);
    nvgStrokeColor(mVG, ToNvg(c));
    nvgStrokeWidth(mVG, thickness);
    nvgLineCap(mVG, NVG_BUTT);
    nvgStroke(mVG);
}

void IGraphics::FillArc(const IColor& c, float cx, float cy, float r, float a1, float a2) {
    if (!mVG || !(r > 0.f) || a1 == a2) return;
    if (a2 < a1) std::swap(a1, a2);
    nvgBeginPath(mVG);
    nvgMoveTo(mVG, cx, cy);
    nvgArc(mVG, cx, cy, r, ToNvgAngle(a1), ToNvgAngle(a2), NVG_CW);
    nvgClosePath(mVG);
    nvgFillColor(mVG, ToNvg(c));
    nvgFill(mVG);
}

// --- Paths ---

void IGraphics::PathClear() {
    if (mVG) nvgBeginPath(mVG);
}
void IGraphics::PathMoveTo(float x, float y) {
    if (mVG) nvgMoveTo(mVG, x, y);
}
void IGraphics::PathLineTo(float x, float y) {
    if (mVG) nvgLineTo(mVG, x, y);
}
void IGraphics::PathCubicBezierTo(float c1x, float c1y, float c2x, float c2y, float x2, float y2) {
    if (mVG) nvgBezierTo(mVG, c1x, c1y, c2x, c2y, x2, y2);
}
void IGraphics::PathArc(float cx, float cy, float r, float a1, float a2) {
    if (!mVG || !(r > 0.f)) return;
    nvgArc(mVG, cx, cy, r, ToNvgAngle(a1), ToNvgAngle(a2), a2 >= a1 ? NVG_CW : NVG_CCW);
}
void IGraphics::PathClose() {
    if (mVG) nvgClosePath(mVG);
}

void IGraphics::PathFill(const IPattern& pattern, const IFillOptions& options) {
    if (!mVG) return;
    nvgFillColor(mVG, ToNvg(pattern.mColor));
    nvgFill(mVG);
    if (!options.mPreserve) nvgBeginPath(mVG);
}

void IGraphics::PathStroke(const IPattern& pattern, float thickness, const IStrokeOptions& options) {
    if (!mVG) return;
    if (thickness > 0.f) {
        nvgStrokeColor(mVG, ToNvg(pattern.mColor));
        nvgStrokeWidth(mVG, thickness);
        nvgLineJoin(mVG, options.mJoin == ELineJoin::Round   ? NVG_ROUND
                         : options.mJoin == ELineJoin::Bevel ? NVG_BEVEL
                                                             : NVG_MITER);
        nvgLineCap(mVG, options.mCap == ELineCap::Round    ? NVG_ROUND
                        : options.mCap == ELineCap::Square ? NVG_SQUARE
                                                           : NVG_BUTT);
        nvgMiterLimit(mVG, options.mMiterLimit);
        nvgStroke(mVG);
    }
    if (!options.mPreserve) nvgBeginPath(mVG);
}

// --- Text ---
// One rule for every text: IText::mSize is the font's em size in base units, scaled with the
// drawing; the box a text is centred in is its font's ascender to descender.

void IGraphics::ApplyText(const IText& text) const {
    nvgFontFaceId(mVG, FontFor(text));
    nvgFontSize(mVG, text.mSize);
    nvgFillColor(mVG, ToNvg(text.mFGColor));
    const int h = text.mAlign == EAlign::Near ? NVG_ALIGN_LEFT : text.mAlign == EAlign::Far ? NVG_ALIGN_RIGHT : NVG_ALIGN_CENTER;
    nvgTextAlign(mVG, h | NVG_ALIGN_BASELINE);
}

namespace {

// The anchor of a text in bounds: x by the horizontal alignment, y its baseline.
void TextAnchor(NVGcontext* vg, const IText& text, const IRECT& b, float& x, float& y) {
    float asc = 0, desc = 0, lineh = 0;
    nvgTextMetrics(vg, &asc, &desc, &lineh);
    x = text.mAlign == EAlign::Near ? b.L : text.mAlign == EAlign::Far ? b.R : b.MW();
    y = text.mVAlign == EVAlign::Top ? b.T + asc : text.mVAlign == EVAlign::Bottom ? b.B + desc : b.MH() + (asc + desc) / 2;
}

} // namespace

void IGraphics::DrawText(const IText& text, const char* str, const IRECT& bounds) {
    if (!mVG || !str || !*str || FontFor(text) < 0) return;
    nvgSave(mVG);
    ApplyText(text);
    float x = 0, y = 0;
    if (text.mAngle != 0.f) {
        nvgTranslate(mVG, bounds.MW(), bounds.MH());
        nvgRotate(mVG, text.mAngle * kPi / 180.f);
        TextAnchor(mVG, text, bounds.GetTranslated(-bounds.MW(), -bounds.MH()), x, y);
    } else {
        TextAnchor(mVG, text, bounds, x, y);
        // The baseline and the start on whole pixels keep the glyphs sharp.
        x = SnapPx(x);
        y = SnapPx(y);
    }
    nvgText(mVG, x, y, str, nullptr);
    nvgRestore(mVG);
}

float IGraphics::MeasureText(const IText& text, const char* str, IRECT& bounds) const {
    if (!str) str = "";
    if (!mVG || FontFor(text) < 0) {
        // No surface yet: an estimate from the size, so layouts still get a box.
        int chars = 0;
        for (const char* p = str; *p; ++p)
            if ((static_cast<unsigned char>(*p) & 0xc0) != 0x80) ++chars;
        const float w = 0.55f * text.mSize * float(chars);
        const float h = 1.2f * text.mSize;
        const float l = text.mAlign == EAlign::Near ? bounds.L : text.mAlign == EAlign::Far ? bounds.R - w : bounds.MW() - w / 2;
        const float t = text.mVAlign == EVAlign::Top ? bounds.T : text.mVAlign == EVAlign::Bottom ? bounds.B - h : bounds.MH() - h / 2;
        bounds = IRECT(l, t, l + w, t + h);
        return w;
    }
    nvgSave(mVG);
    if (!mImpl->mInFrame) {
        // Outside a frame: measure at the drawing's scale, as the text will be drawn.
        nvgReset(mVG);
        nvgScale(mVG, GetTotalScale(), GetTotalScale());
    }
    ApplyText(text);
    float x = 0, y = 0;
    TextAnchor(mVG, text, bounds, x, y);
    float box[4] = {0, 0, 0, 0};
    const float advance = nvgTextBounds(mVG, x, y, str, nullptr, box);
    float asc = 0, desc = 0, lineh = 0;
    nvgTextMetrics(mVG, &asc, &desc, &lineh);
    nvgRestore(mVG);
    bounds = IRECT(box[0], y - asc, box[2], y - desc);
    return advance;
}

} // namespace iplug::igraphics
