// A writer of state chunks of every version, written from the layouts apart from the product's
// writer, and parameter values away from the defaults. Used by the tests and the fuzz seeds.
#pragma once

#include "BandTables.h"
#include "IByteChunk.h"
#include "Parameters.h"

#include <cstdint>
#include <string>
#include <vector>

namespace statetest {

using alvemorne::kBandCount;
using alvemorne::plugin::kNumParams;

// The fields of a state chunk of any version; a writer of version v writes the fields of every
// version up to v, in the order of the layouts.
struct ChunkFields {
    int32_t version = 7;
    int32_t accent = 2;
    int32_t width = 1080, height = 798;
    int32_t hasTarget = 1;
    double first[kBandCount] = {};
    std::string source = "Mix \xE2\x80\x93 bus.wav"; // an en dash: three bytes
    int32_t sourceLength = -2;                         // -2: the source's own length
    double params[kNumParams] = {};
    double second[kBandCount] = {};
    int32_t bypass = 0;
    int32_t count = 32;
    std::vector<double> extraParams; // written after the 32 (count must include them)
    std::string presetName = "Air \xC3\xA9l\xC3\xA9gant";
    int32_t presetNameLength = -2;
    int32_t modified = 1;
    int32_t factory = 0;
};

// Values that every parameter holds exactly after its constrain, none of them its default.
void AwayFromDefaults(double (&params)[kNumParams]);
// Fields with distinct curves and every parameter away from its default.
ChunkFields TypicalFields(int version);

// Little-endian bytes as the layouts give them; independent of IByteChunk's own Put.
std::vector<uint8_t> WriteChunkBytes(const ChunkFields& f);
iplug::IByteChunk ToChunk(const std::vector<uint8_t>& bytes);

} // namespace statetest
