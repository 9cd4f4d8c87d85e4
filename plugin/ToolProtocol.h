// What our own tools (alvemorne-render, the integration tests) can ask of a loaded Alvemorne
// through tool messages: start learning, load targets and presets, save presets, and read back
// what the engine published.
#pragma once

#include "BandTables.h"
#include "ReferenceStatus.h"

#include <cstdint>

namespace alvemorne::plugin {

enum EToolMessage {
    kToolLearnFromInput = 1,   // no data
    kToolReadAnalysis = 2,     // reply: ToolAnalysis
    kToolLearnReference = 3,   // data: UTF-8 path of the reference file
    kToolReferenceStatus = 4,  // reply: int32 EReferenceStatus, then the error text's UTF-8 bytes
    kToolTargetSource = 5,     // reply: what the target was learned from, UTF-8 (may be empty)
    kToolLoadTarget = 6,       // data: a factory target's name or a .mwtarget path, UTF-8;
                               // reply: why it could not be loaded, empty when it was
    kToolSavePreset = 7,       // data: the preset name, UTF-8; saved as the preset bar saves it
    kToolLoadUserPreset = 8,   // data: the user preset's name, UTF-8; loaded as the preset bar loads it
    kToolPresetStatus = 9,     // reply: int32 modified mark, then the current preset's name
    kToolScreenshot = 10,      // data: float draw scale, then the PNG file's UTF-8 path; the editor as
                               // it looks now, drawn offscreen; reply: why it failed, empty when written
};

// Copied as bytes within one process.
struct ToolAnalysis {
    double appliedGainDb[kBandCount];
    double balanceDb[kBandCount];      // the gated, smoothed balance; -1000 until measured
    double targetBalanceDb[kBandCount]; // the published target's balance (second curve)
    int32_t targetPresent;
    int32_t learning;
    double learnProgress;
    double bandLevelDb[kBandCount]; // the measured band levels as the editor draws them
};

} // namespace alvemorne::plugin
