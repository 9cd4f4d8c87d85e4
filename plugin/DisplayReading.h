// What the tone display draws of the core's state in one frame: published analysis, learning
// and reference state, target name, sample rate and the HP/LP settings. Plain data, any thread.
#pragma once

#include "BandTables.h"

#include <cstdint>
#include <string>

namespace alvemorne::plugin {

struct DisplayReading {
    float bandGainDb[kBandCount] = {};  // gains the twelve EQ sections apply
    float bandLevelDb[kBandCount] = {}; // measured analysis band levels
    bool adapting = false;              // the input is above the analysis threshold
    bool idle = false;                  // Amount is 0
    bool bypassed = false;
    bool learning = false;
    bool hasLearnedTarget = false;
    bool analysingFile = false;
    float progress = 0.f; // learning progress 0..1
    std::string targetName;
    std::string errorText; // the whole line, empty unless a failure is to be shown
    double sampleRate = 48000;
    bool hpOn = false;
    bool lpOn = false;
    double hpHz = 20;
    double lpHz = 20000;
    int32_t hpSlopeDb = 12;
    int32_t lpSlopeDb = 12;
};

} // namespace alvemorne::plugin
