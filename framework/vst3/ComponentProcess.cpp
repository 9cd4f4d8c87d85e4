// IAudioProcessor: bus layouts, processing set-up, and the audio callback with the host's
// parameter queues and bypass.
#include "Component.h"

#include "IPlugVST3.h"

#include <algorithm>
#include <cmath>

namespace iplug::vst3 {

namespace {

// Scratch beyond this many frames is not kept; longer host blocks are processed in pieces.
constexpr int kMaxBlockFrames = 65536;

} // namespace

// Accepts exactly one input and one output bus, and only a pair of layouts that one of the
// plug-in's configurations offers; the first match wins. On kResultFalse the previous arrangement
// and channel connections stay as they were.
tresult PLUGIN_API Component::setBusArrangements(Vst::SpeakerArrangement* inputs, int32 numIns,
                                                 Vst::SpeakerArrangement* outputs, int32 numOuts) {
    if (numIns != 1 || numOuts != 1 || !inputs || !outputs) return kResultFalse;
    for (const IOConfig& c : Plug().GetIOConfigs()) {
        const Vst::SpeakerArrangement in = ArrangementFor(c.nIn), out = ArrangementFor(c.nOut);
        // A configuration with a side that maps to kEmpty is passed over, even if the host asks
        // for kEmpty there.
        if (in != Vst::SpeakerArr::kEmpty && out != Vst::SpeakerArr::kEmpty && inputs[0] == in && outputs[0] == out) {
            mArrangement[0] = in;
            mArrangement[1] = out;
            Plug().SetChannelsConnected(kInput, c.nIn);
            Plug().SetChannelsConnected(kOutput, c.nOut);
            return kResultTrue;
        }
    }
    return kResultFalse;
}

// Reports what setBusArrangements last stored, input at index 0 and output at index 1.
tresult PLUGIN_API Component::getBusArrangement(Vst::BusDirection dir, int32 index, Vst::SpeakerArrangement& arr) {
    if (index != 0 || (dir != Vst::kInput && dir != Vst::kOutput)) return kInvalidArgument;
    arr = mArrangement[dir == Vst::kInput ? 0 : 1];
    return kResultOk;
}

// These are the two sizes process has a branch for; the two must stay in step.
tresult PLUGIN_API Component::canProcessSampleSize(int32 symbolicSampleSize) {
    return symbolicSampleSize == Vst::kSample32 || symbolicSampleSize == Vst::kSample64 ? kResultTrue : kResultFalse;
}

// Clamped before the cast, since -1 would otherwise become 4294967295 samples.
uint32 PLUGIN_API Component::getLatencySamples() { return uint32(std::max(0, Plug().GetLatency())); }

uint32 PLUGIN_API Component::getTailSamples() { return Vst::kNoTail; }

bool Component::Prepare(double sampleRate, int maxFrames, bool offline) {
    // The negated comparison also rejects NaN, which fails every comparison; infinity needs the
    // second test.
    if (!(sampleRate > 0) || !std::isfinite(sampleRate)) return false;
    // A host that gives no usable size gets 1024 frames, and a request for 100000 is cut to 65536.
    const int frames = std::clamp(maxFrames > 0 ? maxFrames : 1024, 1, kMaxBlockFrames);
    // Sized for the largest channel counts the plug-in has, not the current arrangement, so a
    // change of layout does not call for larger buffers.
    mBuffers.Prepare(Plug().MaxNChannels(kInput), Plug().MaxNChannels(kOutput), frames);
    Plug().SetSampleRate(sampleRate);
    Plug().SetBlockSize(frames);
    Plug().SetRenderingOffline(offline);
    // Comes after the rate, block size and offline flag, so the plug-in resets with the new
    // settings in place.
    Plug().OnReset();
    // Tells process that its own fallback reset is not needed. The release pairs with the acquire
    // there, so a thread that sees true also sees the preparation above.
    mResetDone.store(true, std::memory_order_release);
    return true;
}

tresult PLUGIN_API Component::setupProcessing(Vst::ProcessSetup& setup) {
    if (setup.symbolicSampleSize != Vst::kSample32 && setup.symbolicSampleSize != Vst::kSample64) return kResultFalse;
    try {
        return Prepare(setup.sampleRate, setup.maxSamplesPerBlock, setup.processMode == Vst::kOffline) ? kResultOk
                                                                                                        : kResultFalse;
    } catch (...) {
        // Any exception from Prepare ends here, so none reaches the host; mResetDone is not set in
        // that case.
        return kOutOfMemory;
    }
}

tresult PLUGIN_API Component::setProcessing(TBool state) {
    // May come on the processing thread; OnReset is written for that.
    if (!state) Plug().OnReset();
    return kResultOk;
}

// Applies the host's queued changes before the block is rendered. Points at offsets 0, 64 and 127
// reduce to the one at 127, and that offset goes on to OnParamChange. IDs that match no parameter
// are ignored.
void Component::ReadParameterChanges(Vst::IParameterChanges* changes) {
    const int32 count = changes->getParameterCount();
    for (int32 i = 0; i < count; ++i) {
        Vst::IParamValueQueue* queue = changes->getParameterData(i);
        if (!queue) continue;
        const int32 points = queue->getPointCount();
        int32 offset = 0;
        Vst::ParamValue value = 0;
        // Only the block's last point counts: the plug-in reads its parameters once per block.
        if (points <= 0 || queue->getPoint(points - 1, offset, value) != kResultTrue) continue;
        const Vst::ParamID id = queue->getParameterId();
        // Tested before ParamOf, which knows only the plug-in's own parameters.
        if (id == kBypassParamId) {
            Plug().SetBypassed(value >= 0.5);
        } else if (IParam* p = ParamOf(id)) {
            p->SetNormalized(value);
            Plug().OnParamChange(int(id), kHost, offset);
        }
    }
}

// Parameter changes come first, so both the fallback reset and the audio see the new values.
tresult PLUGIN_API Component::process(Vst::ProcessData& data) {
    if (data.inputParameterChanges) ReadParameterChanges(data.inputParameterChanges);
    if (!mResetDone.load(std::memory_order_acquire)) {
        // A host that never set up processing: the buffers already hold the defaults, and the
        // plug-in prepares for them once (this one block may allocate).
        Plug().OnReset();
        mResetDone.store(true, std::memory_order_release);
    }
    // A host may call with no samples or no outputs just to deliver parameter changes; those are
    // already applied, so the audio step is skipped and the call still succeeds.
    if (data.numSamples > 0 && data.numOutputs > 0 && data.outputs) {
        // One bit per output channel. It stays 0, meaning no channel is declared silent, when the
        // sample size matches neither branch.
        uint64 silent = 0;
        if (data.symbolicSampleSize == Vst::kSample64)
            silent = mBuffers.Process<double>(Plug(), data);
        else if (data.symbolicSampleSize == Vst::kSample32)
            silent = mBuffers.Process<float>(Plug(), data);
        data.outputs[0].silenceFlags = silent;
    }
    return kResultOk;
}

} // namespace iplug::vst3
