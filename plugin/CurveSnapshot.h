// Lock-free hand-over of a target curve between threads: a seqlocked box and a byte flag.
#pragma once

#include "BandTables.h"

#include <atomic>
#include <cstdint>
#include <thread>

namespace alvemorne::plugin {

// Seqlocked box: the sequence is odd while a writer is inside. Payloads are atomics stored with
// release and loaded with acquire (rather than fences, which ThreadSanitizer does not model): a
// reader that sees any value of a newer write then sees its odd sequence, so it never keeps a
// torn curve, and ThreadSanitizer can check the protocol.
// Two threads may write one box (the audio thread and a state restore); a writer flag keeps
// them from overlapping: the audio thread only tries, the UI thread waits its turn.
class CurveSnapshot {
public:
    struct Curves {
        double first[kBandCount] = {};
        double second[kBandCount] = {};
        bool present = false;
    };

    // Any thread but the audio thread: waits for a concurrent writer, never allocates.
    void Write(const Curves& c) {
        while (mWriting.exchange(true, std::memory_order_acquire)) std::this_thread::yield();
        WriteLocked(c);
        mWriting.store(false, std::memory_order_release);
    }

    // Audio thread: false when another writer is inside (the caller retries on a later block).
    bool TryWrite(const Curves& c) {
        if (mWriting.exchange(true, std::memory_order_acquire)) return false;
        WriteLocked(c);
        mWriting.store(false, std::memory_order_release);
        return true;
    }

    // Any thread, wait-free: one try; false when a writer was inside or came in meanwhile.
    bool TryRead(Curves& out) const {
        const int32_t before = mSequence.load(std::memory_order_acquire);
        if (before & 1) return false;
        for (int i = 0; i < kBandCount; ++i) {
            out.first[i] = mFirst[i].load(std::memory_order_acquire);
            out.second[i] = mSecond[i].load(std::memory_order_acquire);
        }
        out.present = mPresent.load(std::memory_order_acquire);
        return mSequence.load(std::memory_order_relaxed) == before;
    }

    // UI thread: up to `tries` reads, yielding between them.
    bool Read(Curves& out, int tries) const {
        for (int t = 0; t < tries; ++t) {
            if (TryRead(out)) return true;
            std::this_thread::yield();
        }
        return false;
    }

private:
    void WriteLocked(const Curves& c) {
        mSequence.fetch_add(1, std::memory_order_relaxed);
        for (int i = 0; i < kBandCount; ++i) {
            mFirst[i].store(c.first[i], std::memory_order_release);
            mSecond[i].store(c.second[i], std::memory_order_release);
        }
        mPresent.store(c.present, std::memory_order_release);
        mSequence.fetch_add(1, std::memory_order_release);
    }

    std::atomic<int32_t> mSequence{0};
    std::atomic<double> mFirst[kBandCount] = {};
    std::atomic<double> mSecond[kBandCount] = {};
    std::atomic<bool> mPresent{false};
    std::atomic<bool> mWriting{false};
};

// A request or "news" byte: raised after the writer's other writes, taken with an exchange.
class Flag {
public:
    void Raise() { mValue.store(1, std::memory_order_release); }
    // True when it was raised; it is down afterwards.
    bool Take() { return mValue.exchange(0, std::memory_order_acq_rel) != 0; }
    bool IsRaised() const { return mValue.load(std::memory_order_acquire) != 0; }

private:
    std::atomic<uint8_t> mValue{0};
};

} // namespace alvemorne::plugin
