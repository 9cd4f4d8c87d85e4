// A small VST3 host for tools and tests: loads a .vst3 bundle as a DAW does (dlopen,
// ModuleEntry, GetPluginFactory), creates its audio effect, sets buses and processing up,
// processes blocks with parameter changes through real queues, saves and restores state, reads
// parameter information, reports the track, and drives the plug-in's idle timer.
//
// Everything here runs on the caller's thread, which plays the host's UI thread; Process may
// run on another thread (the audio thread) while the UI side is not reconfiguring processing.
#pragma once

#include "HostContext.h"
#include "ParameterChanges.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace alvemorne::vst3host {

struct FactoryInfo {
    std::string vendor, url, email;
    int32_t flags = 0;
};

struct ClassInfo {
    std::array<uint8_t, 16> cid{};
    std::string category, name, subCategories, vendor, version, sdkVersion;
    int32_t cardinality = 0;
    uint32_t classFlags = 0;
};

struct ParameterInfo {
    uint32_t id = 0;
    std::string title, shortTitle, units;
    int32_t stepCount = 0;
    double defaultNormalized = 0;
    int32_t unitId = 0;
    int32_t flags = 0;

    bool CanAutomate() const { return flags & Steinberg::Vst::ParameterInfo::kCanAutomate; }
    bool IsBypass() const { return flags & Steinberg::Vst::ParameterInfo::kIsBypass; }
    bool IsList() const { return flags & Steinberg::Vst::ParameterInfo::kIsList; }
};

// Track information sent through the channel context; unset fields are not sent.
struct ChannelContext {
    std::optional<std::string> name;
    std::optional<int64_t> index;
    std::optional<uint32_t> colour; // 0xAARRGGBB
};

class Plugin;

// A loaded module. Plugins keep their module loaded while they live.
class Module : public std::enable_shared_from_this<Module> {
public:
    // bundlePath: a .vst3 bundle folder (its Contents/x86_64-linux/<name>.so is loaded) or a .so
    // file. Null with the reason in error.
    static std::shared_ptr<Module> Load(const std::string& bundlePath, std::string& error);
    ~Module();
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    FactoryInfo GetFactoryInfo() const;
    std::vector<ClassInfo> Classes() const;
    // A new, initialised instance of the first "Audio Module Class"; null with the reason in error.
    std::unique_ptr<Plugin> CreateEffect(const HostOptions& options, std::string& error);

    Steinberg::IPluginFactory* Factory() const { return mFactory; }

private:
    Module() = default;

    void* mLibrary = nullptr;
    bool (*mExit)() = nullptr;
    Steinberg::IPluginFactory* mFactory = nullptr;
};

// One instance of the effect with its host context, component handler and parameter queues.
class Plugin {
public:
    ~Plugin(); // stops processing, terminates and releases the instance
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    // --- Buses ---

    // One input and one output bus of this many channels (1 mono, 2 stereo; others fail).
    bool SetChannels(int channels);
    // The raw call: true when the plug-in accepted exactly these arrangements.
    bool SetBusArrangements(std::vector<Steinberg::Vst::SpeakerArrangement> inputs,
                            std::vector<Steinberg::Vst::SpeakerArrangement> outputs);
    Steinberg::Vst::SpeakerArrangement BusArrangement(Steinberg::Vst::BusDirection dir) const;
    int Channels(Steinberg::Vst::BusDirection dir) const;

    // --- Processing ---

    // setupProcessing, setActive(true), setProcessing(true).
    bool Prepare(double sampleRate, int maxBlock, bool doublePrecision, bool offline = false);
    // setProcessing(false), setActive(false); Prepare may follow again.
    void Stop();
    // A change for the next Process call; several points per parameter are kept in order.
    // Call it from the thread that calls Process.
    void QueueParameterChange(uint32_t id, double normalized, int32_t sampleOffset = 0);
    // One block of frames on Channels(kInput) inputs and Channels(kOutput) outputs, with the
    // queued changes. Never allocates. In and out may be the same buffers.
    bool Process(float* const* inputs, float* const* outputs, int frames);
    bool Process(double* const* inputs, double* const* outputs, int frames);
    // The input bus's silence flags sent with every following block (bit c: channel c is silent).
    void SetInputSilenceFlags(uint64_t flags) { mInputSilence = flags; }
    // The output bus's silence flags as the last block left them.
    uint64_t OutputSilenceFlags() const { return mOutputSilence; }
    // The input channels sent with every following block, as a host that connects fewer than
    // the bus holds; -1: as many as the bus's arrangement has.
    void SetProcessInputChannels(int channels) { mProcessInputChannels = channels; }

    // --- Parameters ---

    int ParameterCount() const;
    ParameterInfo GetParameterInfo(int index) const;
    // The first parameter with this title.
    std::optional<ParameterInfo> FindParameter(const std::string& title) const;
    double GetNormalized(uint32_t id) const;
    bool SetNormalized(uint32_t id, double normalized);
    std::string ValueText(uint32_t id, double normalized) const;
    std::optional<double> NormalizedFromText(uint32_t id, const std::string& text) const;
    double ToPlain(uint32_t id, double normalized) const;
    double ToNormalized(uint32_t id, double plain) const;

    // --- State ---

    bool GetState(std::vector<uint8_t>& state);
    bool SetState(const std::vector<uint8_t>& state);

    // --- Host ---

    bool SendChannelContext(const ChannelContext& context);
    // A message of our own tools (see framework/ToolMessage.h); false when the plug-in did
    // not handle it. The plug-in's reply, if any, lands in reply.
    bool SendToolMessage(int tag, const std::vector<uint8_t>& data = {}, std::vector<uint8_t>* reply = nullptr);
    HostContext& Host() { return *mHost; }
    ComponentHandler& Handler() { return *mHandler; }
    // Calls terminate now (the destructor would); the instance stays allocated until destroyed.
    void Terminate();

    Steinberg::Vst::IComponent* Component() const { return mComponent; }
    Steinberg::Vst::IAudioProcessor* Processor() const { return mProcessor; }
    Steinberg::Vst::IEditController* Controller() const { return mController; }

private:
    friend class Module;
    Plugin() = default;

    template <typename T>
    bool ProcessT(T* const* inputs, T* const* outputs, int frames);

    std::shared_ptr<Module> mModule;
    std::unique_ptr<HostContext> mHost;
    std::unique_ptr<ComponentHandler> mHandler;
    Steinberg::Vst::IComponent* mComponent = nullptr;
    Steinberg::Vst::IAudioProcessor* mProcessor = nullptr;
    Steinberg::Vst::IEditController* mController = nullptr;
    ParameterChanges mChanges;
    Steinberg::Vst::ProcessContext mContext{};
    bool mActive = false;
    bool mProcessing = false;
    bool mTerminated = false;
    uint64_t mInputSilence = 0;
    uint64_t mOutputSilence = 0;
    int mProcessInputChannels = -1;
};

} // namespace alvemorne::vst3host
