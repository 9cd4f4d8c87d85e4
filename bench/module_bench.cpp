// The whole VST3 process call of the real module at 48 kHz stereo, 32- and 64-bit, with
// default parameters: compare its "rtf" with BM_ProcessStereo's default-settings case to see
// what the framework adds over the engine.
#include "Vst3Host.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

using namespace alvemorne::vst3host;

constexpr int kBlock = 512;

template <typename T>
void BM_ModuleProcess(benchmark::State& state) {
    std::string error;
    const auto module = Module::Load(ALVEMORNE_BUNDLE, error);
    auto plug = module ? module->CreateEffect(HostOptions{}, error) : nullptr;
    if (!plug || !plug->SetChannels(2) || !plug->Prepare(48000, kBlock, std::is_same_v<T, double>)) {
        state.SkipWithError(("could not load the module: " + error).c_str());
        return;
    }
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0.0, 0.1);
    std::vector<T> in[2], out[2];
    for (int c = 0; c < 2; ++c) {
        in[c].resize(kBlock);
        out[c].resize(kBlock);
        for (T& x : in[c]) x = static_cast<T>(noise(rng));
    }
    T* inPtr[2] = {in[0].data(), in[1].data()};
    T* outPtr[2] = {out[0].data(), out[1].data()};
    for (int i = 0; i < 400; ++i) plug->Process(inPtr, outPtr, kBlock); // gate open, gains settled
    for (auto _ : state) {
        plug->Process(inPtr, outPtr, kBlock);
        benchmark::DoNotOptimize(out[0].data());
    }
    const double frames = static_cast<double>(state.iterations()) * kBlock;
    state.counters["rtf"] = benchmark::Counter(frames / 48000.0, benchmark::Counter::kIsRate);
}
BENCHMARK_TEMPLATE(BM_ModuleProcess, float);
BENCHMARK_TEMPLATE(BM_ModuleProcess, double);

} // namespace
