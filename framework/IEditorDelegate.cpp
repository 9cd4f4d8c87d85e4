// Parameter ownership and the editor-side defaults of the delegate.
#include "IEditorDelegate.h"

namespace iplug {

IEditorDelegate::IEditorDelegate(int nParams) {
    // A negative count is taken as zero before the cast, because size_t(-1) would ask for an
    // enormous reservation.
    mParams.reserve(size_t(nParams > 0 ? nParams : 0));
    for (int i = 0; i < nParams; ++i) mParams.push_back(std::make_unique<IParam>());
    // Sized from mParams, so an index that GetParam accepts is also valid in mGestureOpen.
    mGestureOpen.assign(mParams.size(), false);
}

IEditorDelegate::~IEditorDelegate() = default;

IParam* IEditorDelegate::GetParam(int paramIdx) {
    return paramIdx >= 0 && paramIdx < NParams() ? mParams[size_t(paramIdx)].get() : nullptr;
}

const IParam* IEditorDelegate::GetParam(int paramIdx) const {
    return paramIdx >= 0 && paramIdx < NParams() ? mParams[size_t(paramIdx)].get() : nullptr;
}

// An index out of range is ignored. The value is stored before OnParamChangeUI runs, so an
// override that reads the parameter finds the new, constrained value.
void IEditorDelegate::SendParameterValueFromUI(int paramIdx, double normalizedValue) {
    if (IParam* p = GetParam(paramIdx)) {
        p->SetNormalized(normalizedValue);
        OnParamChangeUI(paramIdx, kUI);
    }
}

void IEditorDelegate::BeginInformHostOfParamChangeFromUI(int paramIdx) {
    // The GetParam test must come first: it keeps a bad index from reaching mGestureOpen.
    if (!GetParam(paramIdx) || mGestureOpen[size_t(paramIdx)]) return;
    // Set before the virtual call, so a repeated begin made from inside an override returns at
    // once.
    mGestureOpen[size_t(paramIdx)] = true;
    BeginInformHostOfParamChange(paramIdx);
}

void IEditorDelegate::EndInformHostOfParamChangeFromUI(int paramIdx) {
    if (!GetParam(paramIdx) || !mGestureOpen[size_t(paramIdx)]) return;
    mGestureOpen[size_t(paramIdx)] = false;
    EndInformHostOfParamChange(paramIdx);
}

bool IEditorDelegate::IsParamGestureOpen(int paramIdx) const {
    return GetParam(paramIdx) && mGestureOpen[size_t(paramIdx)];
}

void IEditorDelegate::EndAllParamGesturesFromUI() {
    // Going through the checked end call skips parameters without an open gesture and clears the
    // flag of each one it ends.
    for (int i = 0; i < NParams(); ++i) EndInformHostOfParamChangeFromUI(i);
}

void IEditorDelegate::SendParameterValueFromDelegate(int paramIdx, double value, bool normalized) {
    if (mEditor.ui && mEditor.paramValueToUI) mEditor.paramValueToUI(*mEditor.ui, paramIdx, value, normalized);
}

void IEditorDelegate::SendControlMsgFromDelegate(int ctrlTag, int msgTag, int dataSize, const void* pData) {
    if (mEditor.ui && mEditor.controlMsgToUI) mEditor.controlMsgToUI(*mEditor.ui, ctrlTag, msgTag, dataSize, pData);
}

void IEditorDelegate::SendCurrentParamValuesFromDelegate() {
    for (int i = 0; i < NParams(); ++i) SendParameterValueFromDelegate(i, mParams[size_t(i)]->GetNormalized(), true);
}

} // namespace iplug
