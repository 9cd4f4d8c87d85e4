// IPeakAvgSender and its queue: levels per window, the floor, peak hold, dropping when full,
// draining without an editor, and a producer and consumer on two threads.
#include "IPeakAvgSender.h"
#include "SpscQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <thread>
#include <vector>

namespace {

using Sender = iplug::IPeakAvgSender<1, 64>;
using Data = Sender::Data;

// Feeds signals of known level through the sender and checks the messages that reach the editor
// side. ProcessBlock puts finished windows in a queue, and nothing arrives at a delegate until
// TransmitData drains it. The queue holds 64 entries, so a test that needs more windows in a row
// has to drain between feeds. The queue is also tested alone, first for its order and capacity and
// then with two threads.
constexpr double kRate = 48000;
constexpr int kWindow = 240; // 5 ms at 48 kHz

// Records what the sender delivers to the editor side.
struct RecordingDelegate : iplug::IEditorDelegate {
    RecordingDelegate() : IEditorDelegate(0) {}
    void SendControlMsgFromDelegate(int ctrlTag, int msgTag, int dataSize, const void* pData) override {
        // A fatal check returns from this callback only, so a message of the wrong size is
        // reported and left out of received while the test itself goes on.
        ASSERT_EQ(dataSize, int(sizeof(Data)));
        ASSERT_EQ(msgTag, iplug::kUpdateMessage);
        Data d;
        // The payload arrives as untyped bytes, so it is copied into a Data rather than read
        // through a cast pointer that might be misaligned.
        std::memcpy(&d, pData, sizeof d);
        EXPECT_EQ(d.ctrlTag, ctrlTag);
        received.push_back(d);
    }
    std::vector<Data> received;
};

// Each call starts the sine at phase 0. At 1 kHz one period is 48 frames, so a 240-frame window
// holds five whole periods: consecutive calls join without a jump and each window has the same
// peak and RMS. With sine set to false the signal is a constant, which may be negative.
void Feed(Sender& s, double amplitude, int frames, int tag = 2, bool sine = true) {
    std::vector<double> x(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        x[size_t(i)] = sine ? amplitude * std::sin(2 * std::numbers::pi * 1000 * i / kRate) : amplitude;
    // ProcessBlock takes an array of channel pointers, and the address of this one pointer serves
    // as an array of one channel.
    const double* data = x.data();
    s.ProcessBlock(&data, frames, tag, 1, 0);
}

// The plug-in's meter settings at 48 kHz.
struct MeterSender : Sender {
    // Reset supplies the sample rate that turns the millisecond settings into frames, so it has to
    // come before the first block. The 5 ms window becomes 48000 * 0.005 = 240 frames.
    MeterSender() : Sender(-90., true, 5.f, 1.f, 100.f, 500.f) { Reset(kRate); }
};

TEST(PeakAvgSender, OneMessagePerWindowWithPeakAndRms) {
    MeterSender s;
    RecordingDelegate dlg;
    Feed(s, 0.5, kWindow * 10, 3);
    s.TransmitData(dlg);
    ASSERT_EQ(dlg.received.size(), 10u);
    const Data& last = dlg.received.back();
    EXPECT_EQ(last.ctrlTag, 3);
    EXPECT_EQ(last.nChans, 1);
    EXPECT_NEAR(last.vals[0].peak, 0.5, 1e-3) << "held peak of a 0.5 sine";
    EXPECT_NEAR(last.vals[0].average, 0.5 / std::sqrt(2.0), 1e-3) << "RMS of a 0.5 sine after the 1 ms attack";
}

TEST(PeakAvgSender, MagnitudeModeAveragesAbsoluteValues) {
    Sender s(-90., false, 5.f, 1.f, 100.f, 500.f);
    s.Reset(kRate);
    RecordingDelegate dlg;
    // A negative constant separates the magnitude from a signed mean, which would come out as
    // -0.25.
    Feed(s, -0.25, kWindow * 4, 2, false);
    s.TransmitData(dlg);
    ASSERT_FALSE(dlg.received.empty());
    EXPECT_NEAR(dlg.received.back().vals[0].average, 0.25, 1e-4);
}

TEST(PeakAvgSender, NothingAtOrBelowTheFloor) {
    MeterSender s;
    RecordingDelegate dlg;
    Feed(s, 0.0, kWindow * 20);
    // -95 dB is an amplitude of about 1.8e-5, under the -90 dB floor of about 3.2e-5, so this
    // covers a signal that is present but too quiet, next to the pure zeros above.
    Feed(s, std::pow(10.0, -95 / 20.0), kWindow * 20);
    s.TransmitData(dlg);
    EXPECT_TRUE(dlg.received.empty());
}

TEST(PeakAvgSender, PeakHoldsThenFallsAndTheAverageDecays) {
    MeterSender s;
    RecordingDelegate dlg;
    Feed(s, 1.0, kWindow * 4);
    s.TransmitData(dlg);
    dlg.received.clear();
    // 400 ms of a much quieter signal: inside the 500 ms hold.
    for (int w = 0; w < 80; ++w) {
        // Draining after each window keeps the 64-entry queue from overflowing. Fed in one go, 80
        // windows would lose 16 messages and the count below would fail.
        Feed(s, 0.01, kWindow);
        s.TransmitData(dlg);
    }
    ASSERT_EQ(dlg.received.size(), 80u);
    EXPECT_NEAR(dlg.received.back().vals[0].peak, 1.0, 1e-3) << "still held at 400 ms";
    EXPECT_LT(dlg.received.back().vals[0].average, 0.02) << "the average has decayed";
    dlg.received.clear();
    // 300 ms more: past the hold, the peak falls at the decay rate.
    for (int w = 0; w < 60; ++w) {
        Feed(s, 0.01, kWindow);
        s.TransmitData(dlg);
    }
    // The quiet signal has now lasted 700 ms, about 200 ms longer than the hold. The lower bound
    // is the current signal's own peak, below which the held value must not fall.
    EXPECT_LT(dlg.received.back().vals[0].peak, 0.5);
    EXPECT_GE(dlg.received.back().vals[0].peak, 0.01);
}

TEST(PeakAvgSender, FullQueueDropsAndTheDrainEmptiesIt) {
    MeterSender s;
    // 100 windows are offered to 64 places, so 36 are dropped without blocking the producer.
    Feed(s, 0.5, kWindow * 100);
    iplug::IEditorDelegate noEditor(0);
    s.TransmitData(noEditor); // drained although nothing shows it
    RecordingDelegate dlg;
    s.TransmitData(dlg);
    EXPECT_TRUE(dlg.received.empty()) << "the drain without an editor emptied the queue";
    Feed(s, 0.5, kWindow * 100);
    s.TransmitData(dlg);
    EXPECT_EQ(dlg.received.size(), 64u) << "a 64-entry queue keeps 64 windows and drops the rest";
}

TEST(PeakAvgSender, NonFiniteInputDoesNotStick) {
    MeterSender s;
    RecordingDelegate dlg;
    std::vector<double> x(kWindow, 0.5);
    // Both bad samples lie in the first window. A running average that took in a NaN would stay
    // NaN in all later windows, and an infinite peak would still be held 20 ms later, so the last
    // message shows whether either got in.
    x[10] = std::numeric_limits<double>::quiet_NaN();
    x[11] = std::numeric_limits<double>::infinity();
    const double* data = x.data();
    s.ProcessBlock(&data, kWindow, 2, 1, 0);
    Feed(s, 0.5, kWindow * 4, 2, false);
    s.TransmitData(dlg);
    ASSERT_FALSE(dlg.received.empty());
    EXPECT_TRUE(std::isfinite(dlg.received.back().vals[0].average));
    EXPECT_NEAR(dlg.received.back().vals[0].peak, 0.5, 1e-6);
}

TEST(SpscQueue, CapacityAndOrder) {
    iplug::SpscQueue<int, 3> q;
    EXPECT_TRUE(q.Push(1));
    EXPECT_TRUE(q.Push(2));
    EXPECT_TRUE(q.Push(3));
    EXPECT_FALSE(q.Push(4)) << "full";
    EXPECT_EQ(q.ElementsAvailable(), 3u);
    int v = 0;
    EXPECT_TRUE(q.Pop(v));
    EXPECT_EQ(v, 1);
    // The pop freed one place, so this push has to reuse a slot of the full ring, and the value
    // must still come out after 2 and 3.
    EXPECT_TRUE(q.Push(5));
    for (int expected : {2, 3, 5}) {
        ASSERT_TRUE(q.Pop(v));
        EXPECT_EQ(v, expected);
    }
    EXPECT_FALSE(q.Pop(v)) << "empty";
}

TEST(SpscQueue, ProducerAndConsumerThreadsKeepOrderAndLoseNothingAccepted) {
    iplug::SpscQueue<int, 16> q;
    constexpr int kCount = 20000;
    std::atomic<bool> done{false};
    std::vector<int> got;
    std::thread consumer([&] {
        int v = 0;
        // The flag is read before the count. Once it is seen as true, the acquire load makes all
        // earlier pushes visible, so a count of 0 then really means the end. Checked the other way
        // round, a value pushed between the two reads could be left behind.
        while (!done.load(std::memory_order_acquire) || q.ElementsAvailable() > 0)
            if (q.Pop(v)) got.push_back(v);
    });
    std::vector<int> sent;
    // The producer does not wait for room, so a push may be refused when 16 values are pending.
    // Only accepted values are expected at the other end.
    for (int i = 0; i < kCount; ++i)
        if (q.Push(i)) sent.push_back(i);
    done.store(true, std::memory_order_release);
    // The join must come before got is read, as the consumer writes to it without a lock.
    consumer.join();
    EXPECT_EQ(got, sent);
}

} // namespace
