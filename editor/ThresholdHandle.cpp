// The threshold handle's mapping between dB and height, its events and its drawing.
#include "ThresholdHandle.h"

#include "IGraphics.h"
#include "IParam.h"

#include <algorithm>
#include <charconv>
#include <cmath>

using namespace iplug::igraphics;

namespace {

constexpr float kLabelPadding = 4.f; // each side of the measured label text
constexpr float kMarkerReach = 14.2f;
constexpr float kMarkerHalfHeight = 7.f;

std::string FormatLabel(double db) {
    // "threshold %.1f dB" in the classic locale.
    char text[48];
    const auto r = std::to_chars(text, text + sizeof text, db, std::chars_format::fixed, 1);
    return "threshold " + std::string(text, r.ptr) + " dB";
}

} // namespace

ThresholdHandle::ThresholdHandle(const IRECT& bounds, int paramIdx, float lowDb, float highDb, const IText& text,
                                 const IColor& colour, const IColor& labelFill)
    : IControl(bounds, paramIdx), mLowDb(lowDb), mHighDb(highDb), mText(text), mColour(colour),
      mLabelFill(labelFill) {
    // Over the meter's track: its 20-unit scale column on the left, 14 wide, under a 16-unit readout.
    const float c = 0.5f * (bounds.L + 20.f + bounds.R);
    mTrackRect = {c - 7.f, bounds.T + 16.f, c + 7.f, bounds.B};
    UpdateDrawRect();
}

double ThresholdHandle::ThresholdDb() const {
    const iplug::IParam* p = GetParam(0);
    return p ? p->Value() : double(mLowDb);
}

float ThresholdHandle::MarkerY() const {
    const double t = (double(mHighDb) - ThresholdDb()) / std::max(1.0, double(mHighDb) - double(mLowDb));
    return mTrackRect.T + mTrackRect.H() * float(std::clamp(t, 0.0, 1.0));
}

std::string ThresholdHandle::LabelText() const { return FormatLabel(ThresholdDb()); }

IRECT ThresholdHandle::LabelRect() const {
    const IRECT& b = mTargetRECT;
    IRECT r{b.L, b.T, b.R, mTrackRect.T};
    const float needed = mLabelWidth + 2.f * kLabelPadding;
    if (needed > r.W()) {
        // Keeps the box's left edge on the meter's and grows it rightwards, over the gap
        // towards the knobs, rather than out of the panel.
        r.R = r.L + needed;
    }
    return r;
}

void ThresholdHandle::UpdateDrawRect() {
    const IRECT marker{mTrackRect.L - 2.f, mTrackRect.T - kMarkerHalfHeight, mTrackRect.R + kMarkerReach,
                       mTrackRect.B + kMarkerHalfHeight};
    const IRECT all = mTargetRECT.Union(marker).Union(LabelRect());
    SetRECT({std::floor(all.L), std::floor(all.T), std::ceil(all.R), std::ceil(all.B)});
}

void ThresholdHandle::OnAttached() {
    // The label's width is the same for every value with as many digits; measure the ends of
    // the parameter's range.
    if (IGraphics* g = GetUI()) {
        const iplug::IParam* p = GetParam(0);
        const double ends[2] = {p ? p->GetMin() : double(mLowDb), p ? p->GetMax() : double(mHighDb)};
        mLabelWidth = 0.f;
        for (double d : ends) {
            IRECT box;
            mLabelWidth = std::max(mLabelWidth, g->MeasureText(mText, FormatLabel(d).c_str(), box));
        }
    }
    UpdateDrawRect();
}

bool ThresholdHandle::IsHit(float x, float y) const {
    return x >= mTrackRect.R && mTargetRECT.Contains(x, y);
}

void ThresholdHandle::SetFromY(float y) {
    const double t = std::clamp(double(y - mTrackRect.T) / std::max(1.0, double(mTrackRect.H())), 0.0, 1.0);
    double d = double(mHighDb) - std::max(1.0, double(mHighDb) - double(mLowDb)) * t;
    const iplug::IParam* p = GetParam(0);
    if (!p) return;
    d = std::clamp(d, p->GetMin(), p->GetMax());
    SetValue(p->ToNormalized(d), 0);
    SetDirty(true);
}

void ThresholdHandle::OnMouseDown(float /*x*/, float y, const IMouseMod& /*mod*/) {
    mDragging = true;
    SetFromY(y);
}

void ThresholdHandle::OnMouseDrag(float /*x*/, float y, float /*dX*/, float /*dY*/, const IMouseMod& /*mod*/) {
    SetFromY(y);
}

void ThresholdHandle::OnMouseUp(float /*x*/, float /*y*/, const IMouseMod& /*mod*/) {
    mDragging = false;
    SetDirty(false);
}

void ThresholdHandle::OnMouseDblClick(float /*x*/, float /*y*/, const IMouseMod& /*mod*/) {
    const iplug::IParam* p = GetParam(0);
    if (!p) return;
    SetValue(p->GetDefault(true), 0);
    SetDirty(true);
}

void ThresholdHandle::OnMouseOver(float x, float y, const IMouseMod& mod) {
    mHover = true;
    IControl::OnMouseOver(x, y, mod);
}

void ThresholdHandle::OnMouseOut() {
    mHover = false;
    mDragging = false;
    IControl::OnMouseOut();
}

void ThresholdHandle::Draw(IGraphics& g) {
    const float y = MarkerY();
    const float end = mTrackRect.R + 2.f;
    for (float x = mTrackRect.L - 2.f; x < end; x += 6.f) g.DrawLine(mColour, x, y, std::min(x + 3.f, end), y, 1.f);
    g.FillTriangle(mColour, mTrackRect.R + kMarkerReach, y - kMarkerHalfHeight, mTrackRect.R + 3.f, y,
                   mTrackRect.R + kMarkerReach, y + kMarkerHalfHeight);
    if (LabelShown()) {
        const IRECT box = LabelRect();
        g.FillRect(mLabelFill, box);
        g.DrawText(mText, LabelText().c_str(), box);
    }
}
