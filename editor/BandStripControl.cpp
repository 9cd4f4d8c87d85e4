// The band strip's mapping, pointer handling, slope menu and drawing.
#include "BandStripControl.h"

#include "BandTables.h"
#include "IEditorDelegate.h"
#include "IGraphics.h"
#include "IGraphicsPlatform.h"
#include "IParam.h"

#include <algorithm>
#include <chrono>
#include <cmath>

using namespace iplug::igraphics;

namespace ostravelle::controls {

namespace {
constexpr float kHoverReach = 14.f;   // a handle within this many scaled units shows its label
constexpr float kLabelGrow = 4.f;     // the label box keeps its label under a pointer this close
// Half the label box's width in scaled units: the box is 66 wide, and GetLabelRect keeps its
// centre at least this far from either side.
constexpr float kLabelHalfWidth = 33.f;
constexpr float kCentreGapHalf = 3.f;
} // namespace

// Only the two frequencies go to the base class as bound parameters. The on switches and slopes
// are kept as plain indices and read through the delegate when needed, so the control has to watch
// them itself (see IsDirty). The height given here is the reference from which OnResize derives
// the scale.
BandStripControl::BandStripControl(const IRECT& bounds, int hpFreqParam, int lpFreqParam, int hpOnParam,
                                   int lpOnParam, int hpSlopeParam, int lpSlopeParam, float baseScale,
                                   const IColor& accent, const IText& text, float labelRowHeight)
    : IControl(bounds, {hpFreqParam, lpFreqParam}), mPassbandColour{255, accent.R, accent.G, accent.B},
      mOnParams{hpOnParam, lpOnParam}, mScale(baseScale), mBaseScale(baseScale), mBaseHeight(bounds.H()),
      mSlopeParams{hpSlopeParam, lpSlopeParam}, mLabelRowHeight(labelRowHeight) {
    SetNVals(3);
    mText = text;
}

// Returns false and leaves the outputs untouched when the band has no parameter, so callers preset
// them.
bool BandStripControl::FreqRange(int band, double& lo, double& hi, double& value) const {
    const iplug::IParam* p = GetParam(band);
    if (!p) return false;
    // A minimum below 1 Hz counts as 1 Hz, and the range never closes, so the logarithm is defined.
    lo = std::max(1.0, p->GetMin());
    hi = std::max(lo * 1.0001, p->GetMax());
    value = std::clamp(p->Value(), lo, hi);
    return true;
}

// Each filter owns half of the track and maps its own range logarithmically onto it: HP fills 0 to
// 0.5, LP 0.5 to 1. With a range of 20 to 2000 Hz, 200 Hz gives u = 0.5, so HP sits at 0.25 and LP
// at 0.75. Without a parameter u stays 0, which puts the handle at the start of its half.
float BandStripControl::FreqToX(int band) const {
    double lo = 1, hi = 1, v = 1;
    double u = 0;
    if (FreqRange(band, lo, hi, v)) u = std::clamp(std::log(v / lo) / std::log(hi / lo), 0.0, 1.0);
    return band == kHP ? float(0.5 * u) : float(0.5 + 0.5 * u);
}

// The inverse of FreqToX. A position outside the band's half is clamped to its end, so HP at t =
// 0.7 gives u = 1 and the top of its range: handles cannot cross the middle.
double BandStripControl::FreqForTrackPos(int band, float t) const {
    double lo = 1, hi = 1, v = 1;
    if (!FreqRange(band, lo, hi, v)) return 0;
    const double base = band == kHP ? 0.0 : 0.5;
    const double u = std::clamp((double(t) - base) / std::max(1e-6, 0.5), 0.0, 1.0);
    return lo * std::pow(hi / lo, u);
}

// Answers with a handle for every x, however far away; a tie goes to HP.
int BandStripControl::NearestHandle(float x) const {
    const float t = std::clamp((x - TrackLeft()) / std::max(1.f, TrackRight() - TrackLeft()), 0.f, 1.f);
    return std::fabs(t - FreqToX(kHP)) <= std::fabs(t - FreqToX(kLP)) ? kHP : kLP;
}

IRECT BandStripControl::GetLabelRect(int band) const {
    const float s = mScale;
    // The box stays inside the control; the right limit wins on a strip too narrow for both.
    const float cx = std::min(std::max(HandleX(band), mRECT.L + kLabelHalfWidth * s), mRECT.R - kLabelHalfWidth * s);
    const float bottom = TrackCentreY() - 10.f * s;
    return {cx - kLabelHalfWidth * s, bottom - 18.f * s, cx + kLabelHalfWidth * s, bottom};
}

bool BandStripControl::FilterOn(int band) const {
    const iplug::IEditorDelegate* dlg = GetDelegate();
    const iplug::IParam* p = dlg ? dlg->GetParam(mOnParams[band]) : nullptr;
    return p && p->Value() >= 0.5;
}

// The parameter's value is an index into the slope table, not a slope. It is truncated (2.9 picks
// entry 2) and clamped to the table; NaN has to be replaced first, as clamp would let it through
// and its conversion to int is undefined.
std::string BandStripControl::SlopeText(int band) const {
    const iplug::IEditorDelegate* dlg = GetDelegate();
    const iplug::IParam* p = dlg ? dlg->GetParam(mSlopeParams[band]) : nullptr;
    const double v = p ? std::trunc(p->Value()) : 0.0;
    const int i = int(std::clamp(std::isnan(v) ? 0.0 : v, 0.0, double(alvemorne::kFilterSlopeCount - 1)));
    return std::to_string(alvemorne::kFilterSlopesDbPerOct[i]) + " dB/oct";
}

// Track fractions that the filters let through. A filter that is off leaves its side open to the
// end: HP on at 0.25 with LP off gives 0.25 to 1. False means there is nothing to fill, as when
// both handles meet at 0.5.
bool BandStripControl::PassbandSpan(float& from, float& to) const {
    from = FilterOn(kHP) ? FreqToX(kHP) : 0.f;
    to = FilterOn(kLP) ? FreqToX(kLP) : 1.f;
    return to > from;
}

// Takes pixel positions, not fractions, and cuts the gap at the middle out of the span. On a track
// from 0 to 200 at scale 1, 50 to 200 becomes 50 to 97 and 103 to 200, while 98 to 102 lies in the
// gap and gives no rectangle.
int BandStripControl::TrackSpanRects(float fromX, float toX, IRECT out[2]) const {
    const float s = mScale;
    const float xM = 0.5f * (TrackLeft() + TrackRight());
    const float top = TrackCentreY() - 1.5f * s, bottom = TrackCentreY() + 1.5f * s;
    int n = 0;
    const float leftEnd = std::min(toX, xM - kCentreGapHalf * s);
    if (leftEnd > fromX) out[n++] = {fromX, top, leftEnd, bottom};
    const float rightStart = std::max(fromX, xM + kCentreGapHalf * s);
    if (toX > rightStart) out[n++] = {rightStart, top, toX, bottom};
    return n;
}

// Both paths that open the slope menu call this first, so the frequency gestures are closed before
// a choice there sends its own begin and end for the slope.
void BandStripControl::EndFreqGestures() {
    if (iplug::IEditorDelegate* dlg = GetDelegate()) {
        for (int v = kHP; v <= kLP; ++v)
            if (GetParamIdx(v) >= 0) dlg->EndInformHostOfParamChangeFromUI(GetParamIdx(v));
    }
}

void BandStripControl::OnMouseDown(float x, float y, const IMouseMod& mod) {
    if (mod.R && !mod.L) {
        EndFreqGestures();
        const int band = NearestHandle(x);
        ShowSlopeMenu(band, GetLabelRect(band));
        return;
    }
    if (!mod.L) return;
    // Tested before the row check below, so a press on the visible label opens the menu and never
    // moves a handle.
    if (mLabelBand >= 0 && GetLabelRect(mLabelBand).Contains(x, y)) {
        EndFreqGestures();
        ShowSlopeMenu(mLabelBand, GetLabelRect(mLabelBand));
        return;
    }
    if (y < LabelRowBottom()) return;
    mDragged = NearestHandle(x);
    // Moves the handle to the pointer at once, so a click without any movement also sets the
    // frequency.
    OnMouseDrag(x, y, 0.f, 0.f, mod);
}

void BandStripControl::OnMouseDrag(float x, float /*y*/, float /*dX*/, float /*dY*/, const IMouseMod& /*mod*/) {
    if (mDragged < 0) return;
    const iplug::IParam* p = GetParam(mDragged);
    if (!p) return;
    const float t = std::clamp((x - TrackLeft()) / std::max(1.f, TrackRight() - TrackLeft()), 0.f, 1.f);
    // The track is logarithmic whatever the parameter's own curve is, so the position is turned
    // into Hz first and then normalised by the parameter.
    SetValue(p->ToNormalized(FreqForTrackPos(mDragged, t)), mDragged);
    SetDirty(true, mDragged);
    mLabelBand = mDragged;
    mLabelLingering = false;
}

void BandStripControl::OnMouseUp(float x, float y, const IMouseMod& /*mod*/) {
    // Cleared first, because UpdateHover does nothing during a drag.
    mDragged = -1;
    UpdateHover(x, y);
}

void BandStripControl::OnMouseDblClick(float /*x*/, float /*y*/, const IMouseMod& /*mod*/) {
    SetValueToDefault(kNoValIdx);
}

// Sets the deadline only once: further calls while the label lingers do not push it back. IsDirty
// does the hiding.
void BandStripControl::StartLinger() {
    if (mLabelBand >= 0 && !mLabelLingering) {
        mLabelLingering = true;
        mLabelHideMs = NowMs() + kLabelLingerMs;
    }
}

uint64_t BandStripControl::NowMs() const {
    if (const IGraphics* g = GetUI())
        if (const IGraphicsPlatform* p = g->GetPlatform()) return p->NowMs();
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

void BandStripControl::UpdateHover(float x, float y) {
    if (mDragged >= 0) return;
    const float s = mScale;
    int candidate = -1;
    if (y >= LabelRowBottom()) {
        for (int b = kHP; b <= kLP; ++b)
            if (std::fabs(HandleX(b) - x) < kHoverReach * s) candidate = b; // LP wins when both are close
    }
    // Keeps the label while the pointer is on or just around it, so it can be reached and clicked
    // after leaving the handle.
    if (candidate < 0 && mLabelBand >= 0 && GetLabelRect(mLabelBand).GetPadded(kLabelGrow * s).Contains(x, y))
        candidate = mLabelBand;
    if (candidate >= 0) {
        if (candidate != mLabelBand || mLabelLingering) SetDirty(false);
        mLabelBand = candidate;
        mLabelLingering = false;
    } else {
        StartLinger();
    }
}

void BandStripControl::OnMouseOver(float x, float y, const IMouseMod& /*mod*/) {
    const int n = NearestHandle(x);
    if (n != mNearest) {
        mNearest = n;
        SetDirty(false);
    }
    UpdateHover(x, y);
}

void BandStripControl::OnMouseOut() {
    mNearest = -1;
    StartLinger();
    SetDirty(false);
}

// Scale follows height alone: a strip built 40 high at scale 1 and resized to 60 gets 1.5.
void BandStripControl::OnResize() {
    if (mBaseHeight > 0.f) mScale = mRECT.H() * mBaseScale / mBaseHeight;
}

// The same answer for every position; the mouse handlers choose the handle and pass its index
// themselves.
int BandStripControl::GetValIdxForPos(float /*x*/, float /*y*/) const { return kUnboundVal; }

// Also acts as the label's timer: once the deadline has passed, it drops the label and reports
// dirty so that the next frame erases it.
bool BandStripControl::IsDirty() {
    if (mLabelLingering && NowMs() >= mLabelHideMs) {
        mLabelBand = -1;
        mLabelLingering = false;
        return true;
    }
    // The switches are not bound values, so a change is found by comparing them with what Draw
    // last recorded.
    if (FilterOn(kHP) != mLastDrawnOn[kHP] || FilterOn(kLP) != mLastDrawnOn[kLP]) return true;
    return IControl::IsDirty();
}

void BandStripControl::ShowSlopeMenu(int band, const IRECT& anchor) {
    if (band != kHP && band != kLP) return;
    using Item = IPopupMenu::Item;
    // Kept for OnPopupMenuSelection, which is not told the band.
    mMenuBand = band;
    mMenu.Clear();
    const iplug::IEditorDelegate* dlg = GetDelegate();
    const iplug::IParam* p = dlg ? dlg->GetParam(mSlopeParams[band]) : nullptr;
    // Without a parameter this is -1, which matches no entry, so nothing is checked.
    const double current = p ? std::trunc(p->Value()) : -1.0;
    for (int i = 0; i < alvemorne::kFilterSlopeCount; ++i) {
        const std::string text = std::to_string(alvemorne::kFilterSlopesDbPerOct[i]) + " dB/oct";
        mMenu.AddItem(new Item(text.c_str(), double(i) == current ? Item::kChecked : Item::kNoFlags, -1));
    }
    if (IGraphics* g = GetUI()) g->CreatePopupMenu(*this, mMenu, anchor, 0);
}

void BandStripControl::OnPopupMenuSelection(IPopupMenu* menu, int /*valIdx*/) {
    if (!menu || mMenuBand < 0) return; // dismissed
    const int c = menu->GetChosenItemIdx();
    iplug::IEditorDelegate* dlg = GetDelegate();
    const int paramIdx = mSlopeParams[mMenuBand];
    const iplug::IParam* p = dlg ? dlg->GetParam(paramIdx) : nullptr;
    // Items were added in table order, so the chosen index is the parameter's value; an index
    // outside the table is ignored.
    if (p && c >= 0 && c < alvemorne::kFilterSlopeCount) {
        dlg->BeginInformHostOfParamChangeFromUI(paramIdx);
        dlg->SendParameterValueFromUI(paramIdx, p->ToNormalized(double(c)));
        dlg->EndInformHostOfParamChangeFromUI(paramIdx);
    }
    mMenuBand = -1;
    SetDirty(false);
}

void BandStripControl::DrawHandle(IGraphics& g, float position, bool on) {
    const float x = TrackLeft() + position * (TrackRight() - TrackLeft());
    g.FillCircle(on ? mHandleOnColour : mHandleOffColour, x, TrackCentreY(), HandleRadius());
}

void BandStripControl::FillTrackSpan(IGraphics& g, float fromX, float toX, const IColor& c) {
    IRECT rects[2];
    const int n = TrackSpanRects(fromX, toX, rects);
    for (int i = 0; i < n; ++i) g.FillRect(c, rects[i]);
}

void BandStripControl::Draw(IGraphics& g) {
    const bool on[2] = {FilterOn(kHP), FilterOn(kLP)};
    mLastDrawnOn[kHP] = on[kHP];
    mLastDrawnOn[kLP] = on[kLP];
    const float xL = TrackLeft(), w = TrackRight() - TrackLeft();
    // Painted back to front: track, passband over it, handles, then the label on top.
    FillTrackSpan(g, xL, TrackRight(), mTrackColour);
    float p = 0, q = 1;
    if (PassbandSpan(p, q)) FillTrackSpan(g, xL + p * w, xL + q * w, mPassbandColour);
    DrawHandle(g, FreqToX(kHP), on[kHP]);
    DrawHandle(g, FreqToX(kLP), on[kLP]);
    if (mLabelBand >= 0) {
        const IRECT box = GetLabelRect(mLabelBand);
        const float radius = 4.f * mScale;
        g.FillRoundRect(mLabelFill, box, radius);
        g.DrawRoundRect(mHandleOffColour, box, radius, 1.f);
        g.DrawText(mText.WithAlign(EAlign::Center).WithVAlign(EVAlign::Middle), SlopeText(mLabelBand).c_str(), box);
    }
}

} // namespace ostravelle::controls
