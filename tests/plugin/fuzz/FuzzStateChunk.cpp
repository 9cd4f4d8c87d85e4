// libFuzzer target: any bytes handed to UnserializeState, tagged or read as the plain parameter
// block. A chunk that is refused leaves the instance as it was; one that is taken saves as a
// state that restores to itself.
#include "Alvemorne.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

using alvemorne::plugin::Alvemorne;

iplug::IByteChunk Save(const Alvemorne& p) {
    iplug::IByteChunk c;
    if (!p.SerializeState(c)) std::abort();
    return c;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    iplug::IByteChunk chunk;
    chunk.PutBytes(data, int(size));

    auto plug = std::make_unique<Alvemorne>(iplug::InstanceInfo{});
    const iplug::IByteChunk before = Save(*plug);
    const int pos = plug->UnserializeState(chunk, 0);
    if (pos > int(size)) std::abort();
    if (pos < 0) {
        if (!Save(*plug).IsEqual(before)) std::abort(); // a refused chunk changed the instance
        return 0;
    }
    const iplug::IByteChunk saved = Save(*plug);
    auto again = std::make_unique<Alvemorne>(iplug::InstanceInfo{});
    if (again->UnserializeState(saved, 0) != saved.Size()) std::abort();
    if (!Save(*again).IsEqual(saved)) std::abort(); // a saved state restores to itself
    return 0;
}
