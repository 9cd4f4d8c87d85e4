// What the framework test plug-in records about the calls it received, written at the head of
// its state chunk so a test host can read it back through getState like any other state.
#pragma once

#include "IByteChunk.h"

#include <cstdint>
#include <string>

namespace alvemorne::testplug {

enum EParams { kGain = 0, kFreq, kMode, kActive, kLocked, kPing, kQ, kNumParams };

inline constexpr int32_t kStatsTag = 0x54504C31; // 'TPL1'

struct Stats {
    int32_t idleCalls = 0;
    int32_t resets = 0;
    int32_t processCalls = 0;
    int32_t paramChanges = 0; // OnParamChange calls of any source
    int32_t lastParamChange = -1;
    int32_t maxFrames = 0;        // the longest ProcessBlock call
    int32_t blockSize = 0;        // GetBlockSize at the last reset
    int32_t connectedIn = -1;     // NChannelsConnected in the last ProcessBlock
    int32_t connectedOut = -1;
    int32_t maxChannelsIn = 0;    // MaxNChannels(kInput) at the last reset
    int32_t channelIndex = 0;
    uint32_t channelColour = 0;
    double sampleRate = 0;        // GetSampleRate at the last reset
    double reaperValue = -1;      // what REAPER's track function gave in initialize, -1 without REAPER
    std::string channelName;

    void Write(iplug::IByteChunk& chunk) const {
        chunk.Put(&kStatsTag);
        for (int32_t v : {idleCalls, resets, processCalls, paramChanges, lastParamChange, maxFrames, blockSize,
                          connectedIn, connectedOut, maxChannelsIn, channelIndex})
            chunk.Put(&v);
        chunk.Put(&channelColour);
        chunk.Put(&sampleRate);
        chunk.Put(&reaperValue);
        chunk.PutStr(channelName);
    }

    // The position after the stats, or -1 when the chunk does not start with them.
    int Read(const iplug::IByteChunk& chunk, int pos) {
        int32_t tag = 0;
        pos = chunk.Get(&tag, pos);
        if (pos < 0 || tag != kStatsTag) return -1;
        for (int32_t* v : {&idleCalls, &resets, &processCalls, &paramChanges, &lastParamChange, &maxFrames,
                           &blockSize, &connectedIn, &connectedOut, &maxChannelsIn, &channelIndex})
            pos = chunk.Get(v, pos);
        pos = chunk.Get(&channelColour, pos);
        pos = chunk.Get(&sampleRate, pos);
        pos = chunk.Get(&reaperValue, pos);
        return chunk.GetStr(channelName, pos);
    }
};

} // namespace alvemorne::testplug
