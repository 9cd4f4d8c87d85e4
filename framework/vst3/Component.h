// The one VST3 object per instance: processor and controller together (simple mode). It owns
// the plug-in instance and translates the host's calls into the plug-in's hooks. Each group of
// interfaces is implemented in its own file: Component.cpp (identity, start-up, buses),
// ComponentProcess.cpp (processing), ComponentController.cpp (parameters, units, MIDI mapping),
// ComponentState.cpp (state streams), ChannelContext.cpp (host track).
#pragma once

#include "AudioBuffers.h"
#include "IdleDriver.h"

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstchannelcontextinfo.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/ivstunits.h"

#include <atomic>
#include <memory>

namespace iplug {
class IParam;
class IPlugVST3;
} // namespace iplug

namespace iplug::vst3 {

using namespace Steinberg;

// IComponent and IEditController declare setState and getState with one signature; these shims
// give each role its own implementation (the controller keeps no state of its own).
class ComponentStateShim : public Vst::IComponent {
public:
    tresult PLUGIN_API setState(IBStream* state) final { return ReadComponentState(state); }
    tresult PLUGIN_API getState(IBStream* state) final { return WriteComponentState(state); }

protected:
    virtual tresult ReadComponentState(IBStream* state) = 0;
    virtual tresult WriteComponentState(IBStream* state) = 0;
};

class ControllerStateShim : public Vst::IEditController {
public:
    tresult PLUGIN_API setState(IBStream* state) final { return ReadControllerState(state); }
    tresult PLUGIN_API getState(IBStream* state) final { return WriteControllerState(state); }

protected:
    virtual tresult ReadControllerState(IBStream* state) = 0;
    virtual tresult WriteControllerState(IBStream* state) = 0;
};

// The host bypass parameter's ID; the plug-in's parameters use their indices as IDs.
inline constexpr Vst::ParamID kBypassParamId = 0x62706173; // 'bpas'
// A state stream larger than this is refused rather than read.
inline constexpr int kMaxStateBytes = 16 * 1024 * 1024;

class Component final : public ComponentStateShim,
                        public Vst::IAudioProcessor,
                        public Vst::IProcessContextRequirements,
                        public Vst::IEditController2,
                        public ControllerStateShim,
                        public Vst::IConnectionPoint,
                        public Vst::IUnitInfo,
                        public Vst::IMidiMapping,
                        public Vst::ChannelContext::IInfoListener {
public:
    // Takes ownership of the plug-in instance. UI thread.
    explicit Component(std::unique_ptr<IPlugVST3> plug);
    ~Component();

    // --- FUnknown ---
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
    uint32 PLUGIN_API addRef() override;
    uint32 PLUGIN_API release() override;

    // --- IPluginBase ---
    tresult PLUGIN_API initialize(FUnknown* context) override;
    tresult PLUGIN_API terminate() override;

    // --- IComponent ---
    tresult PLUGIN_API getControllerClassId(TUID classId) override;
    tresult PLUGIN_API setIoMode(Vst::IoMode mode) override;
    int32 PLUGIN_API getBusCount(Vst::MediaType type, Vst::BusDirection dir) override;
    tresult PLUGIN_API getBusInfo(Vst::MediaType type, Vst::BusDirection dir, int32 index, Vst::BusInfo& bus) override;
    tresult PLUGIN_API getRoutingInfo(Vst::RoutingInfo& inInfo, Vst::RoutingInfo& outInfo) override;
    tresult PLUGIN_API activateBus(Vst::MediaType type, Vst::BusDirection dir, int32 index, TBool state) override;
    tresult PLUGIN_API setActive(TBool state) override;

    // --- IAudioProcessor ---
    tresult PLUGIN_API setBusArrangements(Vst::SpeakerArrangement* inputs, int32 numIns,
                                          Vst::SpeakerArrangement* outputs, int32 numOuts) override;
    tresult PLUGIN_API getBusArrangement(Vst::BusDirection dir, int32 index, Vst::SpeakerArrangement& arr) override;
    tresult PLUGIN_API canProcessSampleSize(int32 symbolicSampleSize) override;
    uint32 PLUGIN_API getLatencySamples() override;
    tresult PLUGIN_API setupProcessing(Vst::ProcessSetup& setup) override;
    tresult PLUGIN_API setProcessing(TBool state) override;
    tresult PLUGIN_API process(Vst::ProcessData& data) override;
    uint32 PLUGIN_API getTailSamples() override;

    // --- IProcessContextRequirements ---
    uint32 PLUGIN_API getProcessContextRequirements() override;

    // --- IEditController ---
    tresult PLUGIN_API setComponentState(IBStream* state) override;
    int32 PLUGIN_API getParameterCount() override;
    tresult PLUGIN_API getParameterInfo(int32 paramIndex, Vst::ParameterInfo& info) override;
    tresult PLUGIN_API getParamStringByValue(Vst::ParamID id, Vst::ParamValue valueNormalized,
                                             Vst::String128 string) override;
    tresult PLUGIN_API getParamValueByString(Vst::ParamID id, Vst::TChar* string,
                                             Vst::ParamValue& valueNormalized) override;
    Vst::ParamValue PLUGIN_API normalizedParamToPlain(Vst::ParamID id, Vst::ParamValue valueNormalized) override;
    Vst::ParamValue PLUGIN_API plainParamToNormalized(Vst::ParamID id, Vst::ParamValue plainValue) override;
    Vst::ParamValue PLUGIN_API getParamNormalized(Vst::ParamID id) override;
    tresult PLUGIN_API setParamNormalized(Vst::ParamID id, Vst::ParamValue value) override;
    tresult PLUGIN_API setComponentHandler(Vst::IComponentHandler* handler) override;
    IPlugView* PLUGIN_API createView(FIDString name) override;

    // --- IEditController2 ---
    tresult PLUGIN_API setKnobMode(Vst::KnobMode mode) override;
    tresult PLUGIN_API openHelp(TBool onlyCheck) override;
    tresult PLUGIN_API openAboutBox(TBool onlyCheck) override;

    // --- IConnectionPoint (nothing to connect: one object plays both roles) ---
    tresult PLUGIN_API connect(Vst::IConnectionPoint* other) override;
    tresult PLUGIN_API disconnect(Vst::IConnectionPoint* other) override;
    tresult PLUGIN_API notify(Vst::IMessage* message) override;

    // --- IUnitInfo (the root unit only, no programs) ---
    int32 PLUGIN_API getUnitCount() override;
    tresult PLUGIN_API getUnitInfo(int32 unitIndex, Vst::UnitInfo& info) override;
    int32 PLUGIN_API getProgramListCount() override;
    tresult PLUGIN_API getProgramListInfo(int32 listIndex, Vst::ProgramListInfo& info) override;
    tresult PLUGIN_API getProgramName(Vst::ProgramListID listId, int32 programIndex, Vst::String128 name) override;
    tresult PLUGIN_API getProgramInfo(Vst::ProgramListID listId, int32 programIndex, Vst::CString attributeId,
                                      Vst::String128 attributeValue) override;
    tresult PLUGIN_API hasProgramPitchNames(Vst::ProgramListID listId, int32 programIndex) override;
    tresult PLUGIN_API getProgramPitchName(Vst::ProgramListID listId, int32 programIndex, int16 midiPitch,
                                           Vst::String128 name) override;
    Vst::UnitID PLUGIN_API getSelectedUnit() override;
    tresult PLUGIN_API selectUnit(Vst::UnitID unitId) override;
    tresult PLUGIN_API getUnitByBus(Vst::MediaType type, Vst::BusDirection dir, int32 busIndex, int32 channel,
                                    Vst::UnitID& unitId) override;
    tresult PLUGIN_API setUnitProgramData(int32 listOrUnitId, int32 programIndex, IBStream* data) override;

    // --- IMidiMapping (no MIDI) ---
    tresult PLUGIN_API getMidiControllerAssignment(int32 busIndex, int16 channel, Vst::CtrlNumber midiControllerNumber,
                                                   Vst::ParamID& id) override;

    // --- ChannelContext::IInfoListener ---
    tresult PLUGIN_API setChannelContextInfos(Vst::IAttributeList* list) override;

    // --- Used by the plug-in base (UI thread) ---

    // The framework's part of initialize: keeps the host context and starts the idle timer.
    tresult Start(FUnknown* context);
    // The host's context menu for a parameter (IComponentHandler3), at a position relative to
    // the view; false when the host offers none. UI thread.
    bool PopupParamContextMenu(IPlugView* view, int paramIdx, int x, int y);
    void BeginEdit(int paramIdx);
    void PerformEdit(int paramIdx, double normalized);
    void EndEdit(int paramIdx);

    // --- Used by the editor's view (UI thread) ---

    IPlugVST3& Plugin() { return *mPlug; }
    IdleDriver& Idle() { return mIdle; }
    // The context of the host's start-up call; null before it.
    FUnknown* HostContext() const { return mHostContext; }
    // The view this object made is going away; the next createView may make another.
    void ViewClosed(IPlugView* view);

private:
    // Component state: the plug-in's state chunk and the trailing host bypass.
    tresult ReadComponentState(IBStream* state) override;
    tresult WriteComponentState(IBStream* state) override;
    // Controller state: empty.
    tresult ReadControllerState(IBStream* state) override;
    tresult WriteControllerState(IBStream* state) override;

    IPlugVST3& Plug() { return *mPlug; }
    // The parameter with this ID, or null (also for the bypass ID).
    IParam* ParamOf(Vst::ParamID id);
    Vst::SpeakerArrangement ArrangementFor(int channels) const;
    // Prepares the plug-in and the buffers for a stream; false for an unusable setup.
    bool Prepare(double sampleRate, int maxFrames, bool offline);
    void ReadParameterChanges(Vst::IParameterChanges* changes);

    std::atomic<uint32> mRefCount{1};
    std::unique_ptr<IPlugVST3> mPlug;
    AudioBuffers mBuffers;
    IdleDriver mIdle;
    FUnknown* mHostContext = nullptr;
    Vst::IComponentHandler* mHandler = nullptr;
    IPlugView* mView = nullptr; // the live editor view, not owned (the host holds it)
    Vst::SpeakerArrangement mArrangement[2] = {0, 0}; // [input, output]
    std::atomic<bool> mResetDone{false};
};

} // namespace iplug::vst3
