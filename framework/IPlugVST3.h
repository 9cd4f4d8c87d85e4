// The base class of a VST3 plug-in. A plug-in derives from it, hands it the configuration,
// initialises its parameters and overrides the processing, state and idle hooks; the VST3
// object that the host talks to (vst3/Component.h) owns the instance and drives those hooks.
#pragma once

#include "IPlugProcessor.h"
#include "IPluginBase.h"

#include "pluginterfaces/base/funknown.h"

namespace Steinberg {
class IPlugView;
}

#include <cstdint>
#include <string>

namespace iplug {

class IPlugVST3 : public IPluginBase, public IPlugProcessor {
public:
    IPlugVST3(const InstanceInfo& info, const Config& config);
    ~IPlugVST3() override;

    // The host's start-up call with its context (UI thread; may come more than once). An
    // override must call this one and return its result.
    virtual Steinberg::tresult initialize(Steinberg::FUnknown* context);

    // --- Editor gestures, reported to the host's component handler (UI thread) ---

    void BeginInformHostOfParamChange(int paramIdx) override;
    // Sets the parameter, performs the host edit, calls OnParamChange and OnParamChangeUI.
    void SendParameterValueFromUI(int paramIdx, double normalizedValue) override;
    void EndInformHostOfParamChange(int paramIdx) override;
    // The host's context menu for the parameter (IComponentHandler3), relative to the editor view.
    bool PopupHostContextMenuForParam(int paramIdx, int x, int y) override;
    // The open editor's view, which the host's context menu belongs to; null when closed.
    void SetEditorView(Steinberg::IPlugView* view) { mEditorView = view; }

    // --- The host track, as its channel context last reported it (UI thread) ---

    // UTF-8; empty until the host names the track.
    const std::string& GetChannelName() const { return mChannelName; }
    int GetChannelIndex() const { return mChannelIndex; }
    // 0xAARRGGBB; 0 until the host reports a colour.
    uint32_t GetChannelColour() const { return mChannelColour; }

private:
    friend class vst3::Component;

    vst3::Component* mComponent = nullptr; // set by the component right after construction
    Steinberg::IPlugView* mEditorView = nullptr;
    std::string mChannelName;
    int mChannelIndex = 0;
    uint32_t mChannelColour = 0;
};

} // namespace iplug
