// State streams: the plug-in's chunk followed by the host-bypass flag.
#include "Component.h"

#include "IPlugVST3.h"

namespace iplug::vst3 {

namespace {

// Reads the rest of the stream; false when reading fails or the stream exceeds the cap.
bool ReadWhole(IBStream* stream, IByteChunk& chunk) {
    char buffer[4096];
    for (;;) {
        int32 got = 0;
        const tresult r = stream->read(buffer, int32(sizeof buffer), &got);
        if (got > 0) {
            if (chunk.Size() + int64_t(got) > kMaxStateBytes) return false;
            chunk.PutBytes(buffer, got);
        }
        if (r != kResultOk || got <= 0) return r == kResultOk || r == kResultFalse;
    }
}

bool WriteWhole(IBStream* stream, const IByteChunk& chunk) {
    int32 done = 0;
    while (done < chunk.Size()) {
        int32 wrote = 0;
        auto* bytes = const_cast<uint8_t*>(chunk.GetData()) + done;
        if (stream->write(bytes, chunk.Size() - done, &wrote) != kResultOk || wrote <= 0) return false;
        done += wrote;
    }
    return true;
}

} // namespace

tresult Component::WriteComponentState(IBStream* state) {
    if (!state) return kInvalidArgument;
    try {
        // Idle work finished before the save (e.g. a completed learning) belongs in it.
        mIdle.OnHostCall(true);
        IByteChunk chunk;
        if (!Plug().SerializeState(chunk)) return kResultFalse;
        const int32 bypass = Plug().GetBypassed() ? 1 : 0;
        if (chunk.Put(&bypass) <= 0) return kResultFalse;
        return WriteWhole(state, chunk) ? kResultOk : kResultFalse;
    } catch (...) {
        return kInternalError;
    }
}

tresult Component::ReadComponentState(IBStream* state) {
    if (!state) return kInvalidArgument;
    try {
        mIdle.OnHostCall(true);
        IByteChunk chunk;
        if (!ReadWhole(state, chunk)) return kResultFalse;
        const int pos = Plug().UnserializeState(chunk, 0);
        if (pos < 0) return kResultFalse;
        // The bypass follows the plug-in's own bytes; older states may end without it.
        int32 bypass = 0;
        if (chunk.Get(&bypass, pos) >= 0) Plug().SetBypassed(bypass != 0);
        Plug().OnRestoreState();
        // The host re-reads every value, so its controls and automation lanes follow.
        if (mHandler) mHandler->restartComponent(Vst::kParamValuesChanged);
        return kResultOk;
    } catch (...) {
        return kInternalError;
    }
}

tresult PLUGIN_API Component::setComponentState(IBStream* /*state*/) {
    // The component's setState has already applied this state to the one shared object.
    mIdle.OnHostCall(false);
    return kResultOk;
}

tresult Component::ReadControllerState(IBStream* /*state*/) { return kResultOk; }

tresult Component::WriteControllerState(IBStream* /*state*/) { return kResultOk; }

} // namespace iplug::vst3
