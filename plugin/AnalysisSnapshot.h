// The analysis the audio thread publishes at the end of every block, in a seqlocked box: a
// reader takes one block's values whole or nothing, never a curve mixed from two blocks.
#pragma once

#include "BandTables.h"

#include <atomic>
#include <cstdint>

namespace alvemorne::plugin {

// What the audio thread published at the end of a block.
struct PublishedAnalysis {
    float bandGainDb[kBandCount];  // the applied band gains
    float bandLevelDb[kBandCount]; // the measured band levels
    float learnProgress;           // 0..1 of an input learning
    bool gateOpen;                 // the analysis gate: the engine is adapting
    bool learning;
};

// One writer (the audio thread), any number of readers. As in CurveSnapshot, payloads are
// atomics stored with release and loaded with acquire instead of fences, which ThreadSanitizer
// does not model: a reader that sees any value of a newer write then sees its odd sequence.
class AnalysisSnapshot {
public:
    // Audio thread (the only writer): wait-free, never allocates.
    void Write(const PublishedAnalysis& a) {
        mSequence.fetch_add(1, std::memory_order_relaxed);
        for (int i = 0; i < kBandCount; ++i) {
            mGainDb[i].store(a.bandGainDb[i], std::memory_order_release);
            mLevelDb[i].store(a.bandLevelDb[i], std::memory_order_release);
        }
        mLearnProgress.store(a.learnProgress, std::memory_order_release);
        mGateOpen.store(a.gateOpen, std::memory_order_release);
        mLearning.store(a.learning, std::memory_order_release);
        mSequence.fetch_add(1, std::memory_order_release);
    }

    // Any thread, wait-free: one try; false when the writer was inside or came in meanwhile
    // (out may then hold a mix, which the caller must not use).
    bool TryRead(PublishedAnalysis& out) const {
        const uint32_t before = mSequence.load(std::memory_order_acquire);
        if (before & 1u) return false;
        for (int i = 0; i < kBandCount; ++i) {
            out.bandGainDb[i] = mGainDb[i].load(std::memory_order_acquire);
            out.bandLevelDb[i] = mLevelDb[i].load(std::memory_order_acquire);
        }
        out.learnProgress = mLearnProgress.load(std::memory_order_acquire);
        out.gateOpen = mGateOpen.load(std::memory_order_acquire);
        out.learning = mLearning.load(std::memory_order_acquire);
        return mSequence.load(std::memory_order_relaxed) == before;
    }

private:
    std::atomic<uint32_t> mSequence{0};
    std::atomic<float> mGainDb[kBandCount] = {};
    std::atomic<float> mLevelDb[kBandCount] = {};
    std::atomic<float> mLearnProgress{0};
    std::atomic<bool> mGateOpen{false};
    std::atomic<bool> mLearning{false};
};

} // namespace alvemorne::plugin
