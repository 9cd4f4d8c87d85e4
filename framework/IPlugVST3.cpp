// The plug-in side of the VST3 object: start-up and the editor's gestures towards the host.
#include "IPlugVST3.h"

#include "vst3/Component.h"

namespace iplug {

// A gesture runs begin, value, end, and each of the three steps does nothing for an index without
// a parameter. The component pointer is set only after construction, so every use tests it;
// without one a value from the editor still reaches the parameter and its hooks.
IPlugVST3::IPlugVST3(const InstanceInfo& /*info*/, const Config& config) : IPluginBase(config), IPlugProcessor(config) {}

IPlugVST3::~IPlugVST3() = default;

Steinberg::tresult IPlugVST3::initialize(Steinberg::FUnknown* context) {
    return mComponent ? mComponent->Start(context) : Steinberg::kResultOk;
}

void IPlugVST3::BeginInformHostOfParamChange(int paramIdx) {
    if (mComponent && GetParam(paramIdx)) mComponent->BeginEdit(paramIdx);
}

void IPlugVST3::SendParameterValueFromUI(int paramIdx, double normalizedValue) {
    IParam* p = GetParam(paramIdx);
    if (!p) return;
    p->SetNormalized(normalizedValue);
    // The value is read back after SetNormalized, so the host is told what the parameter holds,
    // not what was asked for.
    if (mComponent) mComponent->PerformEdit(paramIdx, p->GetNormalized());
    OnParamChange(paramIdx, kUI);
    OnParamChangeUI(paramIdx, kUI);
}

bool IPlugVST3::PopupHostContextMenuForParam(int paramIdx, int x, int y) {
    return mComponent && mComponent->PopupParamContextMenu(mEditorView, paramIdx, x, y);
}

void IPlugVST3::EndInformHostOfParamChange(int paramIdx) {
    if (mComponent && GetParam(paramIdx)) mComponent->EndEdit(paramIdx);
}

} // namespace iplug
