// Delivery from the delegate to the controls of an open editor.
#include "EditorLink.h"

#include "IGraphics.h"

namespace iplug::vst3 {

namespace {

// Controls take normalized values, so a plain one is converted through its parameter first; if
// that parameter does not exist, the update is dropped.
void ParamValueToControls(igraphics::IGraphics& ui, int paramIdx, double value, bool normalized) {
    if (!normalized) {
        const IParam* p = ui.GetDelegate().GetParam(paramIdx);
        if (!p) return;
        value = p->ToNormalized(value);
    }
    ui.SetParameterValueFromDelegate(paramIdx, value);
}

void MsgToControls(igraphics::IGraphics& ui, int ctrlTag, int msgTag, int dataSize, const void* data) {
    ui.SendControlMsgFromDelegate(ctrlTag, msgTag, dataSize, data);
}

} // namespace

// The link keeps the address of ui, so it must not be used after that context is destroyed.
EditorLink MakeEditorLink(igraphics::IGraphics& ui) { return EditorLink{&ui, &ParamValueToControls, &MsgToControls}; }

} // namespace iplug::vst3
