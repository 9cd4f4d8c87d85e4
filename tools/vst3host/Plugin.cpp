// One hosted instance: buses, processing, parameters, state and channel context.
#include "Vst3Host.h"

#include "Utf16.h"

#include "public.sdk/source/common/memorystream.h"
#include "pluginterfaces/vst/ivstchannelcontextinfo.h"

#include <type_traits>

namespace alvemorne::vst3host {

using namespace Steinberg;

// Drives one plug-in instance through its component, processor and controller interfaces. Prepare
// configures and activates it, QueueParameterChange fills mChanges, and both Process overloads go
// through ProcessT, which hands over that queue with the caller's buffers and then empties it.
// Parameter calls go straight to the controller, while state is exchanged with the component
// first. Destruction keeps a fixed order: stop, terminate, then release the three interfaces,
// because the earlier steps still call through them.
Plugin::~Plugin() {
    // Both calls cope with an instance that was never fully set up: Stop acts only on flags that
    // Prepare sets, and Terminate returns when there is no component.
    Stop();
    Terminate();
    if (mController) mController->release();
    if (mProcessor) mProcessor->release();
    if (mComponent) mComponent->release();
}

void Plugin::Terminate() {
    if (mTerminated || !mComponent) return;
    // Set before the calls below, so an explicit Terminate followed by the destructor reaches the
    // plug-in once.
    mTerminated = true;
    // The controller lets go of the handler first, while the handler object still exists.
    if (mController) mController->setComponentHandler(nullptr);
    mComponent->terminate();
}

// --- Buses ---

bool Plugin::SetChannels(int channels) {
    if (channels != 1 && channels != 2) return false;
    const Vst::SpeakerArrangement a = channels == 1 ? Vst::SpeakerArr::kMono : Vst::SpeakerArr::kStereo;
    return SetBusArrangements({a}, {a});
}

bool Plugin::SetBusArrangements(std::vector<Vst::SpeakerArrangement> inputs,
                                std::vector<Vst::SpeakerArrangement> outputs) {
    return mProcessor->setBusArrangements(inputs.data(), int32(inputs.size()), outputs.data(),
                                          int32(outputs.size())) == kResultTrue;
}

// Asks about bus 0 only. If the plug-in leaves a untouched, the result is 0, the empty
// arrangement, and Channels then gives 0.
Vst::SpeakerArrangement Plugin::BusArrangement(Vst::BusDirection dir) const {
    Vst::SpeakerArrangement a = 0;
    mProcessor->getBusArrangement(dir, 0, a);
    return a;
}

int Plugin::Channels(Vst::BusDirection dir) const { return Vst::SpeakerArr::getChannelCount(BusArrangement(dir)); }

// --- Processing ---

bool Plugin::Prepare(double sampleRate, int maxBlock, bool doublePrecision, bool offline) {
    // VST3 allows setupProcessing only while the component is inactive, so a repeated Prepare
    // first takes the instance down.
    Stop();
    Vst::ProcessSetup setup{};
    setup.processMode = offline ? Vst::kOffline : Vst::kRealtime;
    setup.symbolicSampleSize = doublePrecision ? Vst::kSample64 : Vst::kSample32;
    setup.maxSamplesPerBlock = maxBlock;
    setup.sampleRate = sampleRate;
    if (mProcessor->setupProcessing(setup) != kResultOk) return false;
    if (mComponent->setActive(true) != kResultOk) return false;
    // Noted before setProcessing is tried, so that Stop deactivates the component even if that
    // call fails.
    mActive = true;
    const tresult r = mProcessor->setProcessing(true);
    // A plug-in may leave setProcessing unimplemented, so kNotImplemented counts as success.
    mProcessing = r == kResultOk || r == kNotImplemented;
    // Puts the project position back to sample 0; ProcessT moves it on, so two blocks of 512
    // frames leave it at 1024.
    mContext = {};
    mContext.state = Vst::ProcessContext::kPlaying;
    mContext.sampleRate = sampleRate;
    return mProcessing;
}

// Undoes Prepare in reverse order. The two flags make a second call do nothing.
void Plugin::Stop() {
    if (mProcessing) mProcessor->setProcessing(false);
    mProcessing = false;
    if (mActive) mComponent->setActive(false);
    mActive = false;
}

void Plugin::QueueParameterChange(uint32_t id, double normalized, int32_t sampleOffset) {
    int32 index = 0;
    // A null queue means all are in use, and the change is dropped. index first receives the
    // queue's position, then the point's.
    if (Vst::IParamValueQueue* q = mChanges.addParameterData(id, index)) q->addPoint(sampleOffset, normalized, index);
}

// Describes one block in structures on the stack: one output bus, and one input bus unless inputs
// is null. T selects the 32 or 64 bit buffers and must match the precision given to Prepare.
template <typename T>
bool Plugin::ProcessT(T* const* inputs, T* const* outputs, int frames) {
    if (frames < 0 || !outputs) return false;
    Vst::AudioBusBuffers in{}, out{};
    in.numChannels = mProcessInputChannels >= 0 ? mProcessInputChannels : Channels(Vst::kInput);
    in.silenceFlags = mInputSilence;
    out.numChannels = Channels(Vst::kOutput);
    // With every bit set beforehand, a plug-in that never writes the flags shows up in
    // OutputSilenceFlags as all ones.
    out.silenceFlags = ~uint64_t(0); // what the plug-in must overwrite
    if constexpr (std::is_same_v<T, double>) {
        in.channelBuffers64 = const_cast<double**>(inputs);
        out.channelBuffers64 = const_cast<double**>(outputs);
    } else {
        in.channelBuffers32 = const_cast<float**>(inputs);
        out.channelBuffers32 = const_cast<float**>(outputs);
    }
    Vst::ProcessData data{};
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = std::is_same_v<T, double> ? Vst::kSample64 : Vst::kSample32;
    data.numSamples = frames;
    data.numInputs = inputs ? 1 : 0;
    data.numOutputs = 1;
    data.inputs = inputs ? &in : nullptr;
    data.outputs = &out;
    data.inputParameterChanges = &mChanges;
    data.processContext = &mContext;
    const tresult r = mProcessor->process(data);
    mOutputSilence = out.silenceFlags;
    // Cleared whatever process returned, so a queued change is offered to one block only.
    mChanges.Clear();
    mContext.projectTimeSamples += frames;
    return r == kResultOk;
}

bool Plugin::Process(float* const* inputs, float* const* outputs, int frames) {
    return ProcessT(inputs, outputs, frames);
}

bool Plugin::Process(double* const* inputs, double* const* outputs, int frames) {
    return ProcessT(inputs, outputs, frames);
}

// --- Parameters ---

int Plugin::ParameterCount() const { return mController->getParameterCount(); }

ParameterInfo Plugin::GetParameterInfo(int index) const {
    Vst::ParameterInfo info{};
    ParameterInfo out;
    // An index the controller refuses yields the defaults: id 0 and empty texts.
    if (mController->getParameterInfo(index, info) != kResultOk) return out;
    out.id = info.id;
    out.title = iplug::Utf16ToUtf8(info.title, 128);
    out.shortTitle = iplug::Utf16ToUtf8(info.shortTitle, 128);
    out.units = iplug::Utf16ToUtf8(info.units, 128);
    out.stepCount = info.stepCount;
    out.defaultNormalized = info.defaultNormalizedValue;
    out.unitId = info.unitId;
    out.flags = info.flags;
    return out;
}

std::optional<ParameterInfo> Plugin::FindParameter(const std::string& title) const {
    for (int i = 0; i < ParameterCount(); ++i) {
        ParameterInfo p = GetParameterInfo(i);
        if (p.title == title) return p;
    }
    return std::nullopt;
}

double Plugin::GetNormalized(uint32_t id) const { return mController->getParamNormalized(id); }

bool Plugin::SetNormalized(uint32_t id, double normalized) {
    return mController->setParamNormalized(id, normalized) == kResultOk;
}

// Formats the value passed in, not the parameter's current one; empty when the controller refuses.
std::string Plugin::ValueText(uint32_t id, double normalized) const {
    Vst::String128 text{};
    if (mController->getParamStringByValue(id, normalized, text) != kResultOk) return {};
    return iplug::Utf16ToUtf8(text, 128);
}

std::optional<double> Plugin::NormalizedFromText(uint32_t id, const std::string& text) const {
    Vst::String128 wide{};
    iplug::CopyToUtf16(text, wide, 128);
    Vst::ParamValue v = 0;
    if (mController->getParamValueByString(id, wide, v) != kResultOk) return std::nullopt;
    return v;
}

double Plugin::ToPlain(uint32_t id, double normalized) const { return mController->normalizedParamToPlain(id, normalized); }

double Plugin::ToNormalized(uint32_t id, double plain) const { return mController->plainParamToNormalized(id, plain); }

// --- State ---

bool Plugin::GetState(std::vector<uint8_t>& state) {
    MemoryStream stream;
    // On failure the caller's vector keeps its old contents.
    if (mComponent->getState(&stream) != kResultOk) return false;
    const auto* p = reinterpret_cast<const uint8_t*>(stream.getData());
    state.assign(p, p + stream.getSize());
    return true;
}

bool Plugin::SetState(const std::vector<uint8_t>& state) {
    // The stream works directly on the memory it is given and wants it writable, hence the copy.
    // It is declared before the stream so that it outlives it.
    std::vector<uint8_t> bytes = state;
    MemoryStream stream(bytes.data(), TSize(bytes.size()));
    if (mComponent->setState(&stream) != kResultOk) return false;
    // As a DAW does: the controller hears of the component's state next.
    int64 pos = 0;
    // The component's read left the position where it stopped; without the rewind the controller
    // would start from there.
    stream.seek(0, IBStream::kIBSeekSet, &pos);
    mController->setComponentState(&stream);
    return true;
}

// --- Host ---

bool Plugin::SendChannelContext(const ChannelContext& context) {
    // An optional interface: a controller without it makes the call return false. A successful
    // query adds a reference, which the release below gives back.
    Vst::ChannelContext::IInfoListener* listener = nullptr;
    if (mController->queryInterface(Vst::ChannelContext::IInfoListener::iid, reinterpret_cast<void**>(&listener)) !=
            kResultOk ||
        !listener)
        return false;
    // Lives only for this call, and its reference counting does not keep it alive, so the listener
    // must read what it needs before returning.
    AttributeList list;
    if (context.name) {
        const std::u16string wide = iplug::Utf8ToUtf16(*context.name);
        list.setString(Vst::ChannelContext::kChannelNameKey, wide.c_str());
        // Counts UTF-16 units, not bytes or characters: an emoji outside the basic plane counts as
        // 2.
        list.setInt(Vst::ChannelContext::kChannelNameLengthKey, int64(wide.size()));
    }
    if (context.index) list.setInt(Vst::ChannelContext::kChannelIndexKey, *context.index);
    if (context.colour) list.setInt(Vst::ChannelContext::kChannelColorKey, int64(*context.colour));
    const bool ok = listener->setChannelContextInfos(&list) == kResultTrue;
    listener->release();
    return ok;
}

} // namespace alvemorne::vst3host
