// The whole VST3 process call of the real module at 48 kHz stereo, 1024-frame blocks, 32- and
// 64-bit, default parameters, on the same music-like input as the engine benchmarks: its
// "us_per_block" beside BM_Process's default case (config:1/signal:1) is what the framework
// adds over the engine.
#include "BenchSignals.h"
#include "Vst3Host.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using namespace alvemorne::vst3host;
using alvemorne::bench::BlockFeed;
using alvemorne::bench::Signal;

constexpr int kBlock = 1024;

template <typename T>
void BM_ModuleProcess(benchmark::State& state) {
    std::string error;
    const auto module = Module::Load(ALVEMORNE_BUNDLE, error);
    auto plug = module ? module->CreateEffect(HostOptions{}, error) : nullptr;
    if (!plug || !plug->SetChannels(2) || !plug->Prepare(48000, kBlock, std::is_same_v<T, double>)) {
        state.SkipWithError(("could not load the module: " + error).c_str());
        return;
    }
    BlockFeed feed(Signal::kMusic, 1, 48000, kBlock);
    // The batch in the host's sample type, converted with the clock stopped.
    std::vector<T> batch[2] = {std::vector<T>(size_t(BlockFeed::kBatchBlocks) * kBlock),
                               std::vector<T>(size_t(BlockFeed::kBatchBlocks) * kBlock)};
    int next = BlockFeed::kBatchBlocks;
    auto refill = [&] {
        for (int b = 0; b < BlockFeed::kBatchBlocks; ++b) {
            if (feed.BatchDone()) feed.Refill();
            double** block = feed.Next();
            for (int c = 0; c < 2; ++c)
                for (int n = 0; n < kBlock; ++n) batch[c][size_t(b) * kBlock + n] = static_cast<T>(block[c][n]);
        }
        next = 0;
    };
    std::vector<T> out[2] = {std::vector<T>(kBlock), std::vector<T>(kBlock)};
    T* outPtr[2] = {out[0].data(), out[1].data()};
    auto run = [&] {
        T* inPtr[2] = {batch[0].data() + size_t(next) * kBlock, batch[1].data() + size_t(next) * kBlock};
        ++next;
        plug->Process(inPtr, outPtr, kBlock);
    };
    for (int i = 0; i < 400; ++i) { // gate open, gains settled
        if (next == BlockFeed::kBatchBlocks) refill();
        run();
    }
    for (auto _ : state) {
        if (next == BlockFeed::kBatchBlocks) {
            state.PauseTiming();
            refill();
            state.ResumeTiming();
        }
        run();
        benchmark::DoNotOptimize(out[0].data());
    }
    const double frames = static_cast<double>(state.iterations()) * kBlock;
    state.counters["rtf"] = benchmark::Counter(frames / 48000.0, benchmark::Counter::kIsRate);
    state.counters["us_per_block"] =
        benchmark::Counter(frames / (1e6 * kBlock), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK_TEMPLATE(BM_ModuleProcess, float);
BENCHMARK_TEMPLATE(BM_ModuleProcess, double);

} // namespace
