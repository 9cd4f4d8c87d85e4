// The tone display's reading while the audio thread runs: the plug-in processes noise on one
// thread while the "UI thread" builds readings and sends learning requests, for the
// ThreadSanitizer build to check the hand-over.
#include "PluginTestKit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>

namespace statetest {
namespace {

using alvemorne::plugin::AlvemorneTestAccess;
using alvemorne::plugin::DisplayReading;

TEST(DisplayReadingHandover, ReadingsWhileTheAudioThreadPublishes) {
    std::unique_ptr<Alvemorne> plug = MakePlug();
    plug->GetParam(alvemorne::plugin::kParamAmount)->Set(100);
    plug->OnReset();
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::thread audio([&] {
        std::mt19937 rng(5);
        std::normal_distribution<double> noise(0.0, 0.1);
        double in[2][256], out[2][256];
        double* ins[2] = {in[0], in[1]};
        double* outs[2] = {out[0], out[1]};
        while (!stop.load()) {
            for (int i = 0; i < 256; ++i) in[0][i] = in[1][i] = noise(rng);
            plug->ProcessBlock(ins, outs, 256);
            blocks.fetch_add(1);
        }
    });
    DisplayReading r;
    const auto factory = plug->FactoryTargets();
    for (int frame = 0; frame < 3000 || blocks.load() < 200; ++frame) {
        plug->MakeDisplayReading(r);
        for (int b = 0; b < alvemorne::kBandCount; ++b) ASSERT_TRUE(std::isfinite(r.bandGainDb[b])) << b;
        if (frame % 300 == 0) plug->RequestLearnFromInput();
        if (frame % 300 == 100) AlvemorneTestAccess::FailReference(*plug, "the file is silent");
        if (frame % 300 == 150 && !factory.empty()) plug->LoadTarget(factory[frame / 300 % factory.size()]);
        if (frame % 300 == 250) plug->RequestClearTarget();
        if (frame % 50 == 0) std::this_thread::yield();
    }
    stop = true;
    audio.join();
    EXPECT_GT(blocks.load(), 0);
}

} // namespace
} // namespace statetest
