// What our own tools (alvemorne-render, the integration tests) can ask of a loaded Alvemorne
// through tool messages: start learning, and read back what the engine published.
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
};

// Copied as bytes within one process.
struct ToolAnalysis {
    double appliedGainDb[kBandCount];
    double balanceDb[kBandCount];      // the gated, smoothed balance; -1000 until measured
    double targetBalanceDb[kBandCount]; // the published target's balance (second curve)
    int32_t targetPresent;
    int32_t learning;
    double learnProgress;
};

} // namespace alvemorne::plugin
