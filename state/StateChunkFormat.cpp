/*
 * Writes a state chunk in the layout of whichever version the fields ask for. WriteStateChunk lets
 * WriteStateBody append the common part first, then adds the blocks of later versions; the order
 * of the writes is the format itself.
 */
#include "StateChunkFormat.h"

#include <algorithm>

namespace alvemorne::plugin {

namespace {

// The int32_t parameter fixes the stored width at four bytes, for flags too.
void PutInt(iplug::IByteChunk& chunk, int32_t value) { chunk.Put(&value); }

void PutCurve(iplug::IByteChunk& chunk, const double (&curve)[kBandCount]) {
    for (const double& v : curve) chunk.Put(&v);
}

} // namespace

// An empty range appends nothing and succeeds.
bool SerializeParamRange(iplug::IByteChunk& chunk, const double* values, int start, int end) {
    for (int i = start; i < end; ++i)
        if (chunk.Put(&values[i]) <= 0) return false;
    return true;
}

bool WriteStateBody(iplug::IByteChunk& chunk, const StateChunkFields& f, const double (&values)[kNumParams]) {
    PutInt(chunk, kStateTag);
    PutInt(chunk, f.version);
    PutInt(chunk, f.accent);
    PutInt(chunk, f.editorWidth);
    PutInt(chunk, f.editorHeight);
    PutInt(chunk, f.hasTarget ? 1 : 0);
    PutCurve(chunk, f.firstCurve);
    if (f.version >= kFirstVersionWithSource) chunk.PutStr(f.source);
    if (!SerializeParamRange(chunk, values, 0, kFirstParamBlockEnd)) return false;
    if (f.version >= kFirstVersionWithSecondCurve) PutCurve(chunk, f.secondCurve);
    if (f.version < kFirstVersionWithLaterParams) return true;
    // The count says what follows: never more than there are parameters.
    const int32_t count = std::clamp(f.laterParamCount, 0, kLaterParamCount);
    PutInt(chunk, f.hostBypass);
    // A laterParamCount of 40 is stored as 32 and a negative one as 0; 22 stores parameters 24 to
    // 45.
    PutInt(chunk, count);
    return SerializeParamRange(chunk, values, kFirstParamBlockEnd, kFirstParamBlockEnd + count);
}

bool WriteStateChunk(iplug::IByteChunk& chunk, const StateChunkFields& f, const double (&values)[kNumParams]) {
    // On failure the bytes appended so far stay in the chunk.
    if (!WriteStateBody(chunk, f, values)) return false;
    if (f.version >= kFirstVersionWithPresetName) {
        PutInt(chunk, f.hostBypass);
        chunk.PutStr(f.presetName);
        PutInt(chunk, f.presetModified ? 1 : 0);
    }
    if (f.version >= kFirstVersionWithFactoryFlag) {
        PutInt(chunk, f.hostBypass);
        PutInt(chunk, f.presetIsFactory ? 1 : 0);
    }
    return true;
}

} // namespace alvemorne::plugin
