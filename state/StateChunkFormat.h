// The state chunk (tag MWS1): its versions and blocks, and the one writer that serves both the
// plug-in's state save and the factory presets, which hold chunks of an older version. The
// framework's byte chunk stores every value little-endian; texts are an int32 byte count and the
// UTF-8 bytes. UI thread (any thread but the audio thread); allocates.
#pragma once

#include "BandTables.h"
#include "Config.h"
#include "IByteChunk.h"
#include "Parameters.h"

#include <cstdint>
#include <string>

namespace alvemorne::plugin {

inline constexpr int32_t kStateTag = iplug::FourCC("MWS1");
inline constexpr int32_t kStateVersion = 7;

// Parameters 0..23 come in every version; from version 4 on a count and the parameters from
// index 24 on follow.
inline constexpr int kFirstParamBlockEnd = kParamUnusedAutoGain;
inline constexpr int kLaterParamCount = kNumParams - kFirstParamBlockEnd; // 32

// What each version adds to the one before.
inline constexpr int32_t kFirstVersionWithSource = 2;
inline constexpr int32_t kFirstVersionWithSecondCurve = 3;
inline constexpr int32_t kFirstVersionWithLaterParams = 4;
inline constexpr int32_t kFirstVersionWithPresetName = 5;
inline constexpr int32_t kFirstVersionWithFactoryFlag = 6;
// Version 7 adds no field: the per-band limits (parameters 46..53) hold percent of the global
// limit; versions 4 to 6 held them in dB.
inline constexpr int32_t kFirstVersionWithPercentLimits = 7;

// Everything a chunk holds besides the parameter values.
struct StateChunkFields {
    int32_t version = kStateVersion;
    int32_t accent = 0;
    int32_t editorWidth = 0, editorHeight = 0; // the window's size in unscaled units
    bool hasTarget = false;
    double firstCurve[kBandCount] = {};  // the target minus the user curve
    double secondCurve[kBandCount] = {}; // the target balance
    std::string source;                  // what the target was learned from
    int32_t hostBypass = 0;
    // How many parameters from index 24 on version 4 and later hold (a chunk of an older
    // layout holds fewer; they take their defaults when read).
    int32_t laterParamCount = kLaterParamCount;
    std::string presetName;
    bool presetModified = false;
    bool presetIsFactory = false;
};

// Appends values[start .. end-1] as doubles; false when an append fails.
bool SerializeParamRange(iplug::IByteChunk& chunk, const double* values, int start, int end);

// Appends the chunk from the tag to the end of the parameters from index 24 on (or to the last
// field of an older version before that): header, first curve, source, parameters 0..23, second
// curve, host bypass, count and the later parameters. values holds the plain value of every
// parameter. False when appending a parameter value fails; nothing after it is written then.
bool WriteStateBody(iplug::IByteChunk& chunk, const StateChunkFields& fields, const double (&values)[kNumParams]);

// The whole chunk of fields.version: the body, then the preset name and modified mark (version
// 5 on) and the factory flag (version 6 on), each block led by the host bypass. False as
// WriteStateBody.
bool WriteStateChunk(iplug::IByteChunk& chunk, const StateChunkFields& fields, const double (&values)[kNumParams]);

} // namespace alvemorne::plugin
