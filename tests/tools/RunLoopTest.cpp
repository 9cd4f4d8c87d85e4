// The test host's run loop in real time: descriptor handlers when their descriptor is readable,
// timers at their intervals, and handlers that come and go while the loop runs.
#include "HostContext.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <functional>

namespace {

using namespace Steinberg;
using alvemorne::vst3host::RunLoop;

// A reference count without ownership: release never deletes, so handlers can live on the test's
// stack. The count starts at 1 for the test itself, and anything above that is a reference the
// loop holds.
template <class I>
class Counted : public I {
public:
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return ++refs; }
    uint32 PLUGIN_API release() override { return --refs; }
    int refs = 1;
};

// Empties its descriptor on each call. The descriptor must be non-blocking: read then returns -1
// once the pipe is empty and ends the loop, where a blocking one would hang the test.
struct Reader : Counted<Linux::IEventHandler> {
    void PLUGIN_API onFDIsSet(Linux::FileDescriptor fd) override {
        char c;
        while (read(fd, &c, 1) == 1) ++bytes;
        ++calls;
        // Runs after the counts are updated, so a callback that unregisters this handler still
        // leaves the call counted.
        if (onCall) onCall();
    }
    int calls = 0, bytes = 0;
    std::function<void()> onCall;
};

struct Ticker : Counted<Linux::ITimerHandler> {
    void PLUGIN_API onTimer() override {
        ++ticks;
        if (onTick) onTick();
    }
    int ticks = 0;
    std::function<void()> onTick;
};

TEST(RunLoopRealTime, HandlersRunWhenTheirDescriptorIsReadableAndTimersAtTheirInterval) {
    RunLoop loop;
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_NONBLOCK), 0);
    Reader reader;
    Ticker ticker;
    ASSERT_EQ(loop.registerEventHandler(&reader, fds[0]), kResultOk);
    ASSERT_EQ(loop.registerTimer(&ticker, 20), kResultOk);
    EXPECT_EQ(reader.refs, 2) << "the loop holds a reference while registered";

    loop.RunFor(30);
    EXPECT_EQ(reader.calls, 0) << "nothing to read, no call";
    ASSERT_EQ(write(fds[1], "abc", 3), 3);
    // The 2000 ms is an upper limit; the wait ends as soon as the handler has been called.
    EXPECT_TRUE(loop.RunUntil([&] { return reader.calls > 0; }, 2000));
    EXPECT_EQ(reader.bytes, 3);

    const int before = ticker.ticks;
    const auto start = std::chrono::steady_clock::now();
    loop.RunFor(200);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(ms, 200.0);
    // About ten ticks in 200 ms; the loop never runs a 20 ms timer faster than its interval.
    EXPECT_GE(ticker.ticks - before, 5);
    // 200 / 20 gives ten ticks, and one more may already be nearly due when the measurement
    // starts.
    EXPECT_LE(ticker.ticks - before, 11);

    EXPECT_EQ(loop.unregisterEventHandler(&reader), kResultOk);
    // The second removal finds nothing registered and must not release the reader again, which the
    // count of 1 below confirms.
    EXPECT_EQ(loop.unregisterEventHandler(&reader), kResultFalse);
    EXPECT_EQ(reader.refs, 1);
    EXPECT_EQ(loop.registerEventHandler(nullptr, fds[0]), kInvalidArgument);
    EXPECT_EQ(loop.registerEventHandler(&reader, -1), kInvalidArgument);
    // The ticker is declared after the loop and so is destroyed before it; unregistering keeps the
    // loop from holding a dead handler.
    loop.unregisterTimer(&ticker);
    close(fds[0]);
    close(fds[1]);
}

TEST(RunLoopRealTime, AHandlerMayUnregisterItselfAndOthersWhileTheLoopRuns) {
    RunLoop loop;
    int a[2], b[2];
    ASSERT_EQ(pipe2(a, O_NONBLOCK), 0);
    ASSERT_EQ(pipe2(b, O_NONBLOCK), 0);
    Reader first, second;
    Ticker ticker;
    loop.registerEventHandler(&first, a[0]);
    loop.registerEventHandler(&second, b[0]);
    loop.registerTimer(&ticker, 5);
    // Both pipes are readable before the loop starts, so both handlers can be due in the same
    // pass. The first one removes the second, which must then be skipped although its data is
    // waiting.
    first.onCall = [&] {
        loop.unregisterEventHandler(&first);
        loop.unregisterEventHandler(&second);
        loop.unregisterTimer(&ticker);
    };
    ASSERT_EQ(write(a[1], "x", 1), 1);
    ASSERT_EQ(write(b[1], "y", 1), 1);
    loop.RunFor(50);
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 0) << "unregistered before its turn came";
    // A 5 ms timer could tick about ten times in 50 ms; zero shows that it was removed before it
    // first fell due.
    EXPECT_EQ(ticker.ticks, 0);
    EXPECT_EQ(loop.EventHandlerCount(), 0);
    EXPECT_EQ(loop.TimerCount(), 0);
    for (int fd : {a[0], a[1], b[0], b[1]}) close(fd);
}

} // namespace
