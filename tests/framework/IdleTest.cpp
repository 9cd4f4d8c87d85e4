// OnIdle every 20 ms through the host's run loop, the fall-back inside host calls without one,
// and editor gestures made from idle work reaching the host.
#include "TestPlugHost.h"

#include "public.sdk/source/common/memorystream.h"

namespace {

using namespace alvemorne;
using test::MakePlugin;
using test::ReadStats;

TEST(IdleTimer, RegisteredAt20msOnTheHostsRunLoop) {
    auto p = MakePlugin();
    ASSERT_TRUE(p);
    vst3host::RunLoop* loop = p->Host().GetRunLoop();
    ASSERT_TRUE(loop);
    ASSERT_EQ(loop->TimerCount(), 1);
    EXPECT_EQ(loop->IntervalMs(0), 20u);
    const int before = ReadStats(*p).idleCalls;
    loop->Advance(100);
    EXPECT_EQ(ReadStats(*p).idleCalls - before, 5) << "100 ms of run loop time";
    loop->FireTimers();
    EXPECT_EQ(ReadStats(*p).idleCalls - before, 6);
}

TEST(IdleTimer, HostCallsDoNotRunIdleWorkWhileATimerRuns) {
    auto p = MakePlugin();
    ASSERT_TRUE(p);
    const int before = ReadStats(*p).idleCalls;
    p->SetNormalized(testplug::kGain, 0.2);
    EXPECT_EQ(ReadStats(*p).idleCalls, before);
}

TEST(IdleTimer, StoppedWhenTheInstanceIsTerminated) {
    auto p = MakePlugin();
    ASSERT_TRUE(p);
    p->Terminate();
    EXPECT_EQ(p->Host().GetRunLoop()->TimerCount(), 0);
}

TEST(IdleTimer, SecondInitializeKeepsOneTimer) {
    auto p = MakePlugin();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Component()->initialize(&p->Host()), Steinberg::kResultOk);
    EXPECT_EQ(p->Host().GetRunLoop()->TimerCount(), 1);
}

TEST(IdleFallback, StateSaveAndLoadRunTheIdleWorkFirst) {
    vst3host::HostOptions options;
    options.offerRunLoop = false;
    auto p = MakePlugin(options);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->Host().GetRunLoop(), nullptr);
    const int first = ReadStats(*p).idleCalls;
    EXPECT_GE(first, 1) << "the save ran the idle work before it wrote the state";
    EXPECT_EQ(ReadStats(*p).idleCalls, first + 1) << "every save does";
    std::vector<uint8_t> state;
    ASSERT_TRUE(p->GetState(state));
    // The component's own load (a DAW's setComponentState after it may or may not run the
    // rate-limited idle work, so it is left out here).
    Steinberg::MemoryStream stream(state.data(), Steinberg::TSize(state.size()));
    ASSERT_EQ(p->Component()->setState(&stream), Steinberg::kResultOk);
    EXPECT_EQ(ReadStats(*p).idleCalls, first + 4) << "the save, the load and this save";
}

TEST(IdleFallback, IdleWorkQueuedBeforeASaveIsDoneBeforeIt) {
    vst3host::HostOptions options;
    options.offerRunLoop = false;
    auto p = MakePlugin(options);
    ASSERT_TRUE(p);
    // The first UI call runs the idle work (before Ping is set); Ping asks the next idle work
    // for an editor gesture, and the save runs that work before writing.
    ASSERT_TRUE(p->SetNormalized(testplug::kPing, 1.0));
    EXPECT_EQ(ReadStats(*p).idleCalls, 2) << "once in the set, once in the save";
    int performed = 0;
    for (const vst3host::Edit& e : p->Handler().Edits())
        performed += e.kind == vst3host::Edit::kPerform && e.id == uint32_t(testplug::kGain);
    EXPECT_EQ(performed, 1);
}

TEST(EditorGesture, BeginPerformEndReachTheComponentHandler) {
    auto p = MakePlugin();
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->SetNormalized(testplug::kPing, 1.0));
    p->Handler().ClearEdits();
    p->Host().GetRunLoop()->FireTimers();
    const auto edits = p->Handler().Edits();
    ASSERT_EQ(edits.size(), 3u);
    EXPECT_EQ(edits[0].kind, vst3host::Edit::kBegin);
    EXPECT_EQ(edits[1].kind, vst3host::Edit::kPerform);
    EXPECT_EQ(edits[2].kind, vst3host::Edit::kEnd);
    for (const vst3host::Edit& e : edits) EXPECT_EQ(e.id, uint32_t(testplug::kGain));
    const double six = p->ToNormalized(testplug::kGain, 6);
    EXPECT_NEAR(edits[1].value, six, 1e-12);
    EXPECT_NEAR(p->GetNormalized(testplug::kGain), six, 1e-12) << "the parameter is set too";
    const auto s = ReadStats(*p);
    EXPECT_EQ(s.lastParamChange, testplug::kGain) << "the plug-in is informed";
    p->Handler().ClearEdits();
    p->Host().GetRunLoop()->FireTimers();
    EXPECT_TRUE(p->Handler().Edits().empty()) << "once per rising Ping";
}

} // namespace
