// The base control: values and their bindings, dirtiness and the default event handling.
#include "IControl.h"

#include "IEditorDelegate.h"
#include "IGraphics.h"

#include <algorithm>

namespace iplug::igraphics {

// Holds the values of a control, each with an optional parameter index, and keeps them in step
// with the parameters. A change by the user goes through SetDirty with triggerAction, which tells
// the delegate, then the other controls, then the action. A change from the delegate is only
// stored and redrawn, so it is not sent back. Until a delegate is set, GetParam gives null and
// nothing is sent.
IControl::IControl(const IRECT& bounds, int paramIdx, IActionFunction action)
    : mRECT(bounds), mTargetRECT(bounds), mActionFunc(std::move(action)) {
    mVals.push_back({paramIdx, 0.0});
}

IControl::IControl(const IRECT& bounds, std::initializer_list<int> params, IActionFunction action)
    : mRECT(bounds), mTargetRECT(bounds), mActionFunc(std::move(action)) {
    for (int p : params) mVals.push_back({p, 0.0});
    // An empty list still gets one unbound value, since value 0 is the default index throughout.
    if (mVals.empty()) mVals.push_back({kNoParameter, 0.0});
}

IControl::~IControl() = default;

void IControl::OnMouseDown(float, float, const IMouseMod&) {}
void IControl::OnMouseUp(float, float, const IMouseMod&) {}
void IControl::OnMouseDrag(float, float, float, float, const IMouseMod&) {}

void IControl::OnMouseDblClick(float x, float y, const IMouseMod&) {
    const int valIdx = GetValIdxForPos(x, y);
    // The test matters: SetValueToDefault would take kNoValIdx as all values, so a double click
    // that addresses none would reset the whole control.
    if (valIdx > kNoValIdx) SetValueToDefault(valIdx);
}

void IControl::OnMouseWheel(float, float, const IMouseMod&, float) {}

void IControl::OnMouseOver(float, float, const IMouseMod&) {
    if (!mMouseIsOver) {
        mMouseIsOver = true;
        SetDirty(false);
    }
}

void IControl::OnMouseOut() {
    if (mMouseIsOver) {
        mMouseIsOver = false;
        SetDirty(false);
    }
}

void IControl::OnPopupMenuSelection(IPopupMenu*, int) {}
void IControl::OnTextEntryCompletion(const char*, int) {}
void IControl::OnMsgFromDelegate(int, int, const void*) {}

bool IControl::IsHit(float x, float y) const { return mTargetRECT.Contains(x, y); }

bool IControl::IsDirty() { return mDirty; }

int IControl::GetValIdxForPos(float, float) const { return NVals() == 1 ? 0 : kNoValIdx; }

void IControl::SetNVals(int nVals) {
    // A control always has at least one value.
    mVals.resize(size_t(std::max(1, nVals)), Val{});
}

double IControl::GetValue(int valIdx) const {
    return valIdx >= 0 && valIdx < NVals() ? mVals[size_t(valIdx)].value : 0.0;
}

void IControl::SetValue(double value, int valIdx) {
    if (valIdx >= 0 && valIdx < NVals()) mVals[size_t(valIdx)].value = std::clamp(value, 0.0, 1.0);
}

int IControl::GetParamIdx(int valIdx) const {
    return valIdx >= 0 && valIdx < NVals() ? mVals[size_t(valIdx)].paramIdx : kNoParameter;
}

void IControl::SetParamIdx(int paramIdx, int valIdx) {
    if (valIdx >= 0 && valIdx < NVals()) {
        mVals[size_t(valIdx)].paramIdx = paramIdx;
        // Takes over the parameter's present value at once; before a delegate is set the old value
        // stays.
        if (const IParam* p = GetParam(valIdx)) mVals[size_t(valIdx)].value = p->GetNormalized();
    }
}

const IParam* IControl::GetParam(int valIdx) const {
    const int idx = GetParamIdx(valIdx);
    return mDelegate && idx > kNoParameter ? mDelegate->GetParam(idx) : nullptr;
}

void IControl::SetValueFromDelegate(double value, int valIdx) {
    if (GetValue(valIdx) != value) {
        SetValue(value, valIdx);
        SetDirty(false);
    }
}

void IControl::SetValueFromUserInput(double value, int valIdx) {
    SetValue(value, valIdx);
    SetDirty(true, valIdx);
}

void IControl::SetDirty(bool triggerAction, int valIdx) {
    mDirty = true;
    if (!triggerAction) return;
    for (int v = 0; v < NVals(); ++v) {
        // With kNoValIdx every value passes; otherwise only the chosen one does.
        if (valIdx != kNoValIdx && v != valIdx) continue;
        const int idx = GetParamIdx(v);
        if (!mDelegate || idx <= kNoParameter || !mDelegate->GetParam(idx)) continue;
        // Sent before the other controls are updated, because they are given the value read back
        // from the parameter.
        mDelegate->SendParameterValueFromUI(idx, GetValue(v));
        // Other controls showing the same parameter follow.
        if (mGraphics) mGraphics->SetParameterValueFromDelegate(idx, mDelegate->GetParam(idx)->GetNormalized(), this);
    }
    // Runs once per call, however many values were sent, and also for a control with no parameter.
    if (mActionFunc) mActionFunc(this);
}

void IControl::SetValueToDefault(int valIdx) {
    for (int v = 0; v < NVals(); ++v) {
        if (valIdx != kNoValIdx && v != valIdx) continue;
        // Unbound values have no default and keep what they hold.
        if (const IParam* p = GetParam(v)) mVals[size_t(v)].value = p->GetDefault(true);
    }
    SetDirty(true, valIdx);
}

void IControl::SetTargetAndDrawRECTs(const IRECT& r) {
    const bool moved = !(r == mRECT);
    // Both rectangles are in place before OnResize, because overrides compute their layout from
    // them.
    mRECT = mTargetRECT = r;
    OnResize();
    SetDirty(false);
    // The area it leaves must be drawn again too.
    if (moved && mGraphics) mGraphics->SetAllControlsDirty();
}

void IControl::Hide(bool hide) {
    if (mHide == hide) return;
    mHide = hide;
    SetDirty(false);
    // Otherwise the control could come back still highlighted when shown again.
    if (hide) mMouseIsOver = false;
}

} // namespace iplug::igraphics
