// The stock controls: panel, text, SVG, the vector knob, the parameter caption and the meters.
#include "IControls.h"

#include "IEditorDelegate.h"
#include "IPeakAvgSender.h"

#include <algorithm>
#include <cmath>

namespace iplug::igraphics {

// ===================== Panel, text, SVG =====================

IPanelControl::IPanelControl(const IRECT& bounds, const IPattern& pattern, bool drawFrame)
    : IControl(bounds), mPattern(pattern), mDrawFrame(drawFrame) {
    // A control accepts the mouse by default; the panel is only decoration.
    SetIgnoreMouse(true);
}

void IPanelControl::Draw(IGraphics& g) {
    g.FillRect(mPattern.mColor, mRECT);
    if (mDrawFrame) g.DrawRect(DEFAULT_STYLE.colorSpec.GetColor(kFR), mRECT);
}

ITextControl::ITextControl(const IRECT& bounds, const char* str, const IText& text, const IColor& bgColor,
                           bool setBoundsBasedOnStr)
    : IControl(bounds), mStr(str ? str : ""), mBGColor(bgColor), mSetBoundsBasedOnStr(setBoundsBasedOnStr) {
    mText = text;
    SetIgnoreMouse(true);
}

void ITextControl::Draw(IGraphics& g) {
    if (mBGColor.A > 0) g.FillRect(mBGColor, mRECT);
    if (!mStr.empty()) g.DrawText(mText, mStr.c_str(), mRECT);
}

void ITextControl::SetStr(const char* str) {
    const std::string s = str ? str : "";
    // Setting the same text again costs neither a measurement nor a redraw.
    if (s == mStr) return;
    mStr = s;
    if (mSetBoundsBasedOnStr) SetBoundsBasedOnStr();
    SetDirty(false);
}

void ITextControl::SetBoundsBasedOnStr() {
    // Measuring needs the graphics context, so before attachment the bounds stay as given.
    if (!GetUI()) return;
    IRECT r = mRECT;
    GetUI()->MeasureText(mText, mStr.c_str(), r);
    SetTargetAndDrawRECTs(r);
}

ISVGControl::ISVGControl(const IRECT& bounds, const ISVG& svg, bool useLayer)
    : IControl(bounds), mSVG(svg), mUseLayer(useLayer) {
    SetIgnoreMouse(true);
}

void ISVGControl::Draw(IGraphics& g) { g.DrawSVG(mSVG, mRECT); }

// ===================== Vector base =====================

IVectorBase::IVectorBase(const IVStyle& style, bool labelInWidget, bool valueInWidget)
    : mStyle(style), mLabelInWidget(labelInWidget), mValueInWidget(valueInWidget) {}

// Splits the bounds into label, value and widget areas and keeps all three for the draw methods.
// It depends on the style and on whether the label has text, so it must run again after either
// changes.
IRECT IVectorBase::MakeRects(const IRECT& bounds, bool hasHandle) {
    IRECT widget = bounds;
    // Cleared first, so an area that gets no place below stays empty and its draw method skips it.
    mLabelBounds = mValueBounds = IRECT();
    // Label on top and value at the bottom take a line each, unless drawn inside the widget.
    if (mStyle.showLabel && !mLabelStr.empty() && !mLabelInWidget) {
        // A line is 1.4 times the text size: size 20 takes 28 units off the top of the widget.
        const float h = mStyle.labelText.mSize * 1.4f;
        mLabelBounds = IRECT(bounds.L, bounds.T, bounds.R, bounds.T + h);
        widget.T += h;
    }
    if (mStyle.showValue && !mValueInWidget) {
        const float h = mStyle.valueText.mSize * 1.4f;
        mValueBounds = IRECT(bounds.L, bounds.B - h, bounds.R, bounds.B);
        widget.B -= h;
    }
    // Runs after both strips are taken off, so a text inside the widget shares what is left. It
    // gets the full rectangle, not the square cut out below for a round widget.
    if (mStyle.showLabel && mLabelInWidget) mLabelBounds = widget;
    if (mStyle.showValue && mValueInWidget) mValueBounds = widget;
    if (hasHandle) {
        // A round widget takes the largest centred square.
        const float side = std::min(widget.W(), widget.H());
        // With 100 by 72 units left, the widget becomes a 72 unit square in the middle.
        widget = IRECT::MakeMidXYWH(widget.MW(), widget.MH(), side, side);
    }
    mWidgetBounds = widget;
    return widget;
}

void IVectorBase::DrawBackground(IGraphics& g, const IRECT& r) {
    const IColor& bg = GetColor(kBG);
    if (bg.A > 0) g.FillRect(bg, r);
}

void IVectorBase::DrawLabel(IGraphics& g) {
    if (mStyle.showLabel && !mLabelStr.empty() && !mLabelBounds.Empty())
        g.DrawText(mStyle.labelText, mLabelStr.c_str(), mLabelBounds);
}

void IVectorBase::DrawValue(IGraphics& g, bool mouseOver) {
    if (!mStyle.showValue || mValueStr.empty() || mValueBounds.Empty()) return;
    if (mouseOver) g.FillRect(GetColor(kHL), mValueBounds);
    g.DrawText(mStyle.valueText, mValueStr.c_str(), mValueBounds);
}

// ===================== Knob =====================

IVKnobControl::IVKnobControl(const IRECT& bounds, int paramIdx, const char* label, const IVStyle& style,
                             bool valueIsEditable, bool valueInWidget, float a1, float a2, float aAnchor,
                             EDirection direction, double gearing, float trackSize)
    : IControl(bounds, paramIdx), IVectorBase(style, false, valueInWidget), mAngle1(a1), mAngle2(a2),
      mAnchorAngle(aAnchor), mDirection(direction), mGearing(gearing > 0 ? gearing : 4.0), mTrackSize(trackSize),
      mValueIsEditable(valueIsEditable) {
    // The label must be set before MakeRects, which reserves a line only for a label that has
    // text.
    SetLabelStr(label);
    MakeRects(mRECT, true);
}

void IVKnobControl::OnResize() { MakeRects(mRECT, true); }
void IVKnobControl::OnAttached() { OnResize(); }

// For a square of 72, a widgetFrac of 1 and a track of 4 this gives 36 - 2 - 1 = 33. The lower
// limit keeps a very small knob from getting a negative radius.
float IVKnobControl::GetRadius() const {
    // The track lies just inside the widget square.
    return std::max(0.f, mWidgetBounds.W() / 2 * mStyle.widgetFrac - mTrackSize / 2 - 1.f);
}

void IVKnobControl::Draw(IGraphics& g) {
    DrawBackground(g, mRECT);
    DrawWidget(g);
    DrawLabel(g);
    if (mStyle.showValue) {
        std::string v;
        // Without a bound parameter the text stays empty and DrawValue draws nothing.
        if (const IParam* p = GetParam()) {
            p->GetDisplay(GetValue(), true, v);
            if (!p->GetLabel().empty()) v += " " + p->GetLabel();
        }
        SetValueStr(v.c_str());
        DrawValue(g, mMouseIsOver);
    }
}

void IVKnobControl::DrawWidget(IGraphics& g) {
    const float cx = mWidgetBounds.MW(), cy = mWidgetBounds.MH();
    const float radius = GetRadius();
    // Maps 0..1 linearly onto the two end angles: from -135 to 135 degrees, a value of 0.25 gives
    // -67.5.
    const float angle = mAngle1 + float(GetValue()) * (mAngle2 - mAngle1);
    DrawIndicatorTrack(g, angle, cx, cy, radius);
    // Leaves a gap of 4 units inside the track's inner edge: radius 33 with a track of 4 gives a
    // body of 27.
    const float body = std::max(0.f, radius - mTrackSize / 2 - 4.f);
    // Drawing runs from back to front: shadow, body, highlight, frame, and the pointer last so
    // that nothing covers it.
    if (mStyle.drawShadows) g.FillCircle(GetColor(kSH), cx + mStyle.shadowOffset * 0.5f, cy + mStyle.shadowOffset, body);
    g.FillCircle(mDragging ? GetColor(kPR) : GetColor(kFG), cx, cy, body);
    if (mMouseIsOver) g.FillCircle(GetColor(kHL), cx, cy, body);
    if (mStyle.drawFrame) g.DrawCircle(GetColor(kFR), cx, cy, body, mStyle.frameThickness);
    DrawPointer(g, angle, cx, cy, body);
}

void IVKnobControl::DrawIndicatorTrack(IGraphics& g, float angle, float cx, float cy, float radius) {
    // The arc runs between the anchor and the value. Ordering the two angles lets the value lie on
    // either side: with the anchor at 0 and the value at -67.5, it is drawn from -67.5 to 0.
    if (mTrackSize > 0.f) g.DrawArc(GetColor(kX1), cx, cy, radius, std::min(angle, mAnchorAngle), std::max(angle, mAnchorAngle), mTrackSize);
}

void IVKnobControl::DrawPointer(IGraphics& g, float angle, float cx, float cy, float radius) {
    // Knob angles count from the top, while cosine and sine count from the right, hence the
    // quarter turn. Angle 0 becomes -90 degrees, so c is 0 and s is -1, which points up because y
    // grows downwards.
    const float a = (angle - 90.f) * 3.14159265358979f / 180.f;
    const float c = std::cos(a), s = std::sin(a);
    g.DrawLine(GetColor(kFR), cx + c * radius * 0.35f, cy + s * radius * 0.35f, cx + c * radius * 0.85f,
               cy + s * radius * 0.85f, 2.f);
}

void IVKnobControl::SetValueFromDrag(double value) {
    value = std::clamp(value, 0.0, 1.0);
    // Passes through the plain value so that the parameter's Constrain applies. On a stepped
    // parameter, small moves can land on the value already held, and then nothing is sent.
    if (const IParam* p = GetParam()) value = p->ToNormalized(p->Constrain(p->FromNormalized(value)));
    if (value != GetValue()) {
        SetValue(value);
        SetDirty(true, 0);
    }
}

void IVKnobControl::OnMouseDown(float, float, const IMouseMod&) {
    mDragging = true;
    // The drag keeps its own unconstrained position. If it started from the constrained value on
    // each event, slow moves smaller than a step would be lost.
    mDragValue = GetValue();
    SetDirty(false);
}

void IVKnobControl::OnMouseUp(float, float, const IMouseMod&) {
    mDragging = false;
    SetDirty(false);
}

void IVKnobControl::OnMouseDrag(float, float, float dX, float dY, const IMouseMod& mod) {
    // Ctrl or Shift: ten times finer.
    const double gearing = (mod.C || mod.S) ? mGearing * 10.0 : mGearing;
    const float span = mDirection == EDirection::Vertical ? mTargetRECT.H() : mTargetRECT.W();
    // Written this way round so that a NaN span is refused as well as zero, before the division
    // below.
    if (!(span > 0.f)) return;
    // Moving up makes dY negative, so the sign is turned to let the value rise.
    const float d = mDirection == EDirection::Vertical ? -dY : dX;
    // At a gearing of 4, a knob 100 units high needs 400 units for the full range, so 10 units up
    // add 0.025, or 0.0025 with Ctrl or Shift.
    mDragValue = std::clamp(mDragValue + double(d) / (double(span) * gearing), 0.0, 1.0);
    SetValueFromDrag(mDragValue);
}

void IVKnobControl::OnMouseWheel(float, float, const IMouseMod& mod, float d) {
    // One notch is a hundredth of the range, or a thousandth with Ctrl or Shift. Stepped
    // parameters with a range ignore this and use their own step.
    const double step = (mod.C || mod.S) ? 0.001 : 0.01;
    double v = GetValue() + double(d) * step;
    // A stepped parameter moves a whole step per notch.
    if (const IParam* p = GetParam(); p && p->GetStepped() && p->GetRange() > 0)
        v = p->ToNormalized(p->Value() + (d > 0 ? 1 : -1) * p->GetStep());
    // A notch past either end is clamped there, and then sends nothing if the value was already at
    // the end.
    SetValueFromDrag(v);
}

// ===================== Caption =====================

ICaptionControl::ICaptionControl(const IRECT& bounds, int paramIdx, const IText& text, const IColor& bgColor,
                                 bool showParamLabel)
    : ITextControl(bounds, "", text, bgColor), mShowParamLabel(showParamLabel) {
    // The base constructor has made one unbound value, and this binds it. No delegate is set yet,
    // so the value itself is not read here.
    SetParamIdx(paramIdx);
    // Undoes the setting of the text base class, since a caption must receive clicks.
    SetIgnoreMouse(false);
}

void ICaptionControl::Draw(IGraphics& g) {
    if (const IParam* p = GetParam()) {
        std::string s;
        p->GetDisplay(GetValue(), true, s);
        if (mShowParamLabel && !p->GetLabel().empty()) s += " " + p->GetLabel();
        // Written directly and not through SetStr, which would mark the control dirty again during
        // its own drawing.
        mStr = s;
    }
    ITextControl::Draw(g);
}

void ICaptionControl::OnMouseDown(float, float, const IMouseMod& mod) {
    const IParam* p = GetParam();
    if (!mod.L || !p || !GetUI()) return;
    if (p->Type() == IParam::kTypeEnum || p->Type() == IParam::kTypeBool) {
        mMenu.Clear();
        // Item i stands for the minimum plus i, so the checked item is the plain value less the
        // minimum, rounded. OnPopupMenuSelection applies the reverse, and both must change
        // together.
        const int current = int(std::lround(p->FromNormalized(GetValue()) - p->GetMin()));
        for (int i = 0; i < p->NDisplayTexts(); ++i) {
            IPopupMenu::Item* it = mMenu.AddItem(p->GetDisplayText(i).c_str());
            it->SetChecked(i == current);
        }
        GetUI()->CreatePopupMenu(*this, mMenu, mRECT);
    } else {
        std::string s;
        p->GetDisplay(GetValue(), true, s);
        GetUI()->CreateTextEntry(*this, mText, mRECT, s.c_str());
    }
}

void ICaptionControl::OnTextEntryCompletion(const char* str, int) {
    const IParam* p = GetParam();
    double v = 0;
    // Text the parameter cannot read leaves the value alone and opens no host gesture.
    if (!p || !str || !p->StringToValue(str, v)) return;
    const int idx = GetParamIdx();
    // Begin and end must enclose SetDirty, which performs the edit, so that the host gets the
    // typed value as one complete gesture.
    GetDelegate()->BeginInformHostOfParamChangeFromUI(idx);
    SetValue(p->ToNormalized(v));
    SetDirty(true, 0);
    GetDelegate()->EndInformHostOfParamChangeFromUI(idx);
}

void ICaptionControl::OnPopupMenuSelection(IPopupMenu* menu, int) {
    const IParam* p = GetParam();
    // A dismissed menu arrives as null and changes nothing.
    if (!menu || !p || menu->GetChosenItemIdx() < 0) return;
    const int idx = GetParamIdx();
    GetDelegate()->BeginInformHostOfParamChangeFromUI(idx);
    // With a minimum of 1, choosing the third item (index 2) sets the plain value 3.
    SetValue(p->ToNormalized(p->GetMin() + menu->GetChosenItemIdx()));
    SetDirty(true, 0);
    GetDelegate()->EndInformHostOfParamChangeFromUI(idx);
}

// ===================== Tracks and meters =====================

IVTrackControlBase::IVTrackControlBase(const IRECT& bounds, int maxNTracks, EDirection dir, float minTrackValue,
                                       float maxTrackValue, const IVStyle& style)
    : IControl(bounds), IVectorBase(style), mDirection(dir), mMinTrackValue(minTrackValue),
      mMaxTrackValue(maxTrackValue) {
    SetNVals(std::max(1, maxNTracks));
    MakeRects(mRECT);
    // Placeholders only, one for each value; the real rectangles come with OnAttached.
    mTrackBounds.assign(size_t(NVals()), IRECT());
}

void IVTrackControlBase::OnResize() {
    MakeRects(mRECT);
    // The tracks divide the widget area, so MakeRects has to come first.
    MakeTrackRects(mWidgetBounds);
    SetDirty(false);
}

// The derived class's track layout is known only once it is fully built.
void IVTrackControlBase::OnAttached() { OnResize(); }

void IVTrackControlBase::MakeTrackRects(const IRECT& bounds) {
    const int n = NVals();
    mTrackBounds.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        if (mDirection == EDirection::Vertical) {
            const float w = bounds.W() / float(n);
            // Each right edge uses the same formula as the next left edge, so tracks meet without
            // a gap: three tracks in 120 units from 0 get 0..40, 40..80 and 80..120.
            mTrackBounds[size_t(i)] = IRECT(bounds.L + w * float(i), bounds.T, bounds.L + w * float(i + 1), bounds.B);
        } else {
            const float h = bounds.H() / float(n);
            mTrackBounds[size_t(i)] = IRECT(bounds.L, bounds.T + h * float(i), bounds.R, bounds.T + h * float(i + 1));
        }
    }
}

void IVTrackControlBase::DrawWidget(IGraphics& g) {
    // The second limit covers a value count raised since the tracks were last laid out.
    for (int i = 0; i < NVals() && i < int(mTrackBounds.size()); ++i) DrawTrack(g, mTrackBounds[size_t(i)], i);
}

void IVTrackControlBase::DrawTrack(IGraphics& g, const IRECT& r, int chIdx) {
    DrawTrackBackground(g, r, chIdx);
    DrawTrackHandle(g, r, chIdx, true);
    DrawPeak(g, r, chIdx, true);
    if (mMouseIsOver) g.FillRect(GetColor(kHL), r);
}

void IVTrackControlBase::DrawTrackBackground(IGraphics& g, const IRECT& r, int) {
    const IColor& bg = GetColor(kBG);
    if (bg.A > 0) g.FillRect(bg, r);
}

void IVTrackControlBase::DrawTrackHandle(IGraphics& g, const IRECT& r, int chIdx, bool) {
    const float v = float(std::clamp(GetValue(chIdx), 0.0, 1.0));
    // Also returns for NaN, which clamp lets through.
    if (!(v > 0.f)) return;
    // A vertical track fills from the bottom, a horizontal one from the left. At 0.25 a track 200
    // units high is filled over its lowest 50.
    const IRECT fill = mDirection == EDirection::Vertical ? IRECT(r.L, r.B - r.H() * v, r.R, r.B)
                                                          : IRECT(r.L, r.T, r.L + r.W() * v, r.B);
    g.FillRect(GetColor(kFG), fill);
}

template <int MAXNC>
IVMeterControl<MAXNC>::IVMeterControl(const IRECT& bounds, const char* label, const IVStyle& style, EDirection dir,
                                      std::initializer_list<const char*> trackNames, int, EResponse response,
                                      float lowRangeDB, float highRangeDB, std::initializer_list<int> markers)
    : IVTrackControlBase(bounds, MAXNC, dir, 0.f, 1.f, style), mResponse(response), mLowRangeDB(lowRangeDB),
      mHighRangeDB(highRangeDB), mMarkers(markers) {
    this->SetLabelStr(label);
    for (const char* n : trackNames) mTrackNames.push_back(n ? n : "");
    // Repeated because the base constructor laid out the areas before the label was known.
    this->MakeRects(this->mRECT);
}

template <int MAXNC>
void IVMeterControl<MAXNC>::Draw(IGraphics& g) {
    this->DrawBackground(g, this->mRECT);
    this->DrawWidget(g);
    this->DrawLabel(g);
    if (this->mStyle.drawFrame) g.DrawRect(this->GetColor(kFR), this->mWidgetBounds, this->mStyle.frameThickness);
}

template <int MAXNC>
void IVPeakAvgMeterControl<MAXNC>::OnMsgFromDelegate(int msgTag, int dataSize, const void* data) {
    using Data = iplug::PeakAvgData<MAXNC>;
    // The size must match exactly before the bytes are read as Data, so a message built for
    // another channel count is ignored.
    if (msgTag != iplug::kUpdateMessage || dataSize != int(sizeof(Data)) || !data) return;
    const Data& d = *static_cast<const Data*>(data);
    const float low = this->mLowRangeDB, high = this->mHighRangeDB;
    // A range of zero width would divide by zero, so it counts as 1 dB.
    const float span = std::fabs(high - low) > 0.f ? std::fabs(high - low) : 1.f;
    // Levels in dB on the meter's range: 0 at the bottom, 1 at the top.
    auto norm = [&](float x) { return (20.f * std::log10(std::fabs(x)) + std::fabs(low)) / span; };
    // Both the index into the message and the shifted meter channel must stay below MAXNC;
    // channels beyond it are dropped.
    for (int c = 0; c < d.nChans && c + d.chanOffset < MAXNC && c < MAXNC; ++c) {
        const int ch = c + d.chanOffset;
        if (ch < 0) continue;
        const float avg = norm(d.vals[size_t(c)].average);
        // On a range of -60 to 12 dB, an average of 1.0 is 0 dB and gives 60 / 72, about 0.83.
        // Silence gives minus infinity from the logarithm and is shown as 0.
        this->SetValue(std::isfinite(avg) ? std::clamp(double(avg), 0.0, 1.0) : 0.0, ch);
        // Unlike the average, the peak is stored unclamped: it can lie outside 0..1 and is minus
        // infinity for silence, so code that draws it must allow for that.
        this->mPeakValues[size_t(ch)] = norm(d.vals[size_t(c)].peak);
    }
    // Redraws only; meter data must not run the control's action as a user change would.
    this->SetDirty(false);
}

// The member templates are defined in this source file, so other sources can link only the channel
// counts instantiated here. A meter with more channels needs its own pair of lines.
template class IVMeterControl<1>;
template class IVPeakAvgMeterControl<1>;

} // namespace iplug::igraphics
