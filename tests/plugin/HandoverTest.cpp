// The lock-free hand-over between the audio thread and the other threads: a reader never
// accepts a torn curve, two writers never interleave, and flags carry their box's content.
#include "AnalysisSnapshot.h"
#include "CurveSnapshot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using alvemorne::kBandCount;
using alvemorne::plugin::CurveSnapshot;
using alvemorne::plugin::Flag;

// Every value of a written curve is one number, so a torn copy shows mixed numbers.
CurveSnapshot::Curves Uniform(double v) {
    CurveSnapshot::Curves c;
    for (int i = 0; i < kBandCount; ++i) {
        c.first[i] = v;
        c.second[i] = -v;
    }
    c.present = static_cast<long long>(v) % 2 == 0;
    return c;
}

bool Consistent(const CurveSnapshot::Curves& c) {
    if (c.first[0] == 0 && !c.present) { // the box as constructed, before any write
        for (int i = 0; i < kBandCount; ++i)
            if (c.first[i] != 0 || c.second[i] != 0) return false;
        return true;
    }
    for (int i = 0; i < kBandCount; ++i)
        if (c.first[i] != c.first[0] || c.second[i] != -c.first[0]) return false;
    return c.present == (static_cast<long long>(c.first[0]) % 2 == 0);
}

TEST(CurveSnapshot, StartsEmptyAndDeliversTheLastWrite) {
    CurveSnapshot box;
    CurveSnapshot::Curves c;
    ASSERT_TRUE(box.TryRead(c));
    EXPECT_FALSE(c.present);
    EXPECT_EQ(c.first[0], 0.0);
    box.Write(Uniform(3));
    box.Write(Uniform(4));
    ASSERT_TRUE(box.TryRead(c));
    EXPECT_EQ(c.first[5], 4.0);
    EXPECT_TRUE(c.present);
}

TEST(CurveSnapshot, ReadersNeverAcceptATornCurveUnderTwoWriters) {
    CurveSnapshot box;
    std::atomic<bool> stop{false};
    std::atomic<long> accepted{0}, torn{0}, tryWriteRefused{0};
    // The "audio thread" only tries; the "UI thread" waits its turn.
    std::thread audio([&] {
        for (long v = 1; !stop.load(); v += 2) {
            if (!box.TryWrite(Uniform(double(v)))) tryWriteRefused.fetch_add(1);
            std::this_thread::yield(); // leave readers a window now and then
        }
    });
    std::thread ui([&] {
        for (long v = 2; !stop.load(); v += 2) {
            box.Write(Uniform(double(v)));
            std::this_thread::yield();
        }
    });
    std::thread reader([&] {
        CurveSnapshot::Curves c;
        for (int i = 0; i < 2000000 && accepted.load() < 20000; ++i) {
            if (box.TryRead(c)) {
                accepted.fetch_add(1);
                if (!Consistent(c)) torn.fetch_add(1);
            }
        }
    });
    reader.join();
    stop = true;
    audio.join();
    ui.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_GT(accepted.load(), 0);
}

TEST(Flag, ConsumerSeesTheBoxWrittenBeforeTheRaise) {
    CurveSnapshot box;
    Flag pending;
    constexpr int kRounds = 20000;
    std::atomic<int> seen{0};
    std::thread consumer([&] {
        int last = 0;
        while (last < kRounds) {
            if (!pending.Take()) continue;
            CurveSnapshot::Curves c;
            if (!box.TryRead(c)) {
                pending.Raise(); // a busy box is retried on the next block
                continue;
            }
            EXPECT_TRUE(Consistent(c));
            EXPECT_GE(c.first[0], last) << "a box never goes back in time";
            last = static_cast<int>(c.first[0]);
            seen.fetch_add(1);
        }
    });
    for (int v = 1; v <= kRounds; ++v) {
        box.Write(Uniform(double(v)));
        pending.Raise();
    }
    consumer.join();
    EXPECT_GT(seen.load(), 0);
}

// Every field of a block's analysis carries the block's number, so a mixed read shows.
alvemorne::plugin::PublishedAnalysis Block(int n) {
    alvemorne::plugin::PublishedAnalysis a{};
    for (int i = 0; i < kBandCount; ++i) {
        a.bandGainDb[i] = float(n);
        a.bandLevelDb[i] = -float(n);
    }
    a.learnProgress = float(n);
    a.gateOpen = a.learning = n % 2 == 1;
    return a;
}

TEST(AnalysisSnapshot, TheDisplayNeverTakesAnAnalysisMixedFromTwoBlocks) {
    alvemorne::plugin::AnalysisSnapshot box;
    box.Write(Block(0));
    std::atomic<bool> stop{false};
    std::atomic<long> accepted{0}, mixed{0}, wentBack{0};
    std::thread audio([&] {
        for (int n = 1; !stop.load(); ++n) {
            box.Write(Block(n));
            if (n % 64 == 0) std::this_thread::yield();
        }
    });
    std::thread display([&] {
        alvemorne::plugin::PublishedAnalysis a;
        float last = 0;
        for (int i = 0; i < 2000000 && accepted.load() < 20000; ++i) {
            if (!box.TryRead(a)) continue;
            accepted.fetch_add(1);
            const float n = a.bandGainDb[0];
            bool whole = a.learnProgress == n && a.gateOpen == (long(n) % 2 == 1) && a.learning == a.gateOpen;
            for (int b = 0; b < kBandCount; ++b) whole = whole && a.bandGainDb[b] == n && a.bandLevelDb[b] == -n;
            if (!whole) mixed.fetch_add(1);
            if (n < last) wentBack.fetch_add(1);
            last = n;
        }
    });
    display.join();
    stop = true;
    audio.join();
    EXPECT_EQ(mixed.load(), 0);
    EXPECT_EQ(wentBack.load(), 0);
    EXPECT_GT(accepted.load(), 0);
}

} // namespace
