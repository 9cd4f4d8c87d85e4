// The real module under concurrent use: one thread processes audio as a host's audio thread
// does while the UI thread restores states, requests learning, reads the published analysis
// and a reference worker hands over a learned target. Run under ThreadSanitizer in CI.
#include "ModuleTestKit.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace alvemorne;
using namespace alvemorne::test;
using namespace alvemorne::plugin;

TEST(HandOverModule, AudioAndUiThreadsShareTheInstanceCleanly) {
    TempFolder dir;
    WriteNoiseWav(dir.File("ref.wav"), 3, 8);

    auto p = MakeAlvemorne();
    ASSERT_TRUE(p);
    SetPlain(*p, kParamAmount, 100);
    ASSERT_TRUE(p->Prepare(48000, 256, true));
    std::vector<uint8_t> state;
    ASSERT_TRUE(p->GetState(state));

    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        std::mt19937 r(1);
        Blocks<double> b(2, 256);
        while (!stop.load()) {
            b.Noise(r, 0.1);
            if (!b.Run(*p)) ADD_FAILURE() << "process failed";
            blocks.fetch_add(1);
        }
    });

    const std::string path = dir.File("ref.wav");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int rounds = 0;
    while (std::chrono::steady_clock::now() < until || rounds < 20) {
        EXPECT_TRUE(p->SendToolMessage(kToolLearnFromInput));
        const ToolAnalysis a = ReadAnalysis(*p);
        for (double g : a.appliedGainDb) EXPECT_LE(std::abs(g), 24.0);
        if (rounds % 5 == 0) {
            EXPECT_TRUE(p->SendToolMessage(kToolLearnReference, {path.begin(), path.end()}));
        }
        EXPECT_TRUE(p->SetState(state));
        std::vector<uint8_t> saved;
        EXPECT_TRUE(p->GetState(saved));
        ++rounds;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    stop = true;
    audio.join();
    EXPECT_GT(blocks.load(), 10);
}

} // namespace
