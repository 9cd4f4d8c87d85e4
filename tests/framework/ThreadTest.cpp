// The audio thread and the UI thread on one instance at once; run under ThreadSanitizer with
// -DALVEMORNE_TSAN=ON to check the shared values.
#include "TestPlugHost.h"

#include <atomic>
#include <thread>

namespace {

using namespace alvemorne;

TEST(Threads, ProcessingWhileTheUiReadsWritesAndSaves) {
    auto p = test::MakePlugin();
    ASSERT_TRUE(p && p->Prepare(48000, 128, true));
    const uint32_t bypass = p->FindParameter("Host Bypass")->id;
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        std::vector<double> l(128, 0.25), r(128, -0.25);
        double* io[] = {l.data(), r.data()};
        for (int i = 0; i < 3000 && !stop.load(); ++i) {
            p->QueueParameterChange(testplug::kGain, (i % 50) / 50.0);
            if (i % 100 == 0) p->QueueParameterChange(bypass, (i / 100) % 2);
            p->Process(io, io, 128);
        }
    });
    std::vector<uint8_t> state;
    for (int i = 0; i < 300; ++i) {
        p->SetNormalized(testplug::kFreq, (i % 10) / 10.0);
        p->GetNormalized(testplug::kGain);
        p->ValueText(testplug::kGain, 0.3);
        p->GetState(state);
        if (i % 30 == 0) p->Host().GetRunLoop()->FireTimers();
    }
    stop = true;
    audio.join();
    EXPECT_TRUE(p->SetState(state));
}

} // namespace
