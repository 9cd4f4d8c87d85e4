// Cost of the engine's signal path per stereo frame, of UpdateDerived and of Prepare.
// The "rtf" counter is the real-time factor: seconds of audio per second of CPU on one core.
#include "MatchEngine.h"
#include "Parameters.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {

using namespace alvemorne;

constexpr int kBlock = 512;

enum class Config { Idle, DefaultAdapting, WorstCase };

EngineSettings DefaultParameterSettings() {
    double values[plugin::kNumParams];
    for (int i = 0; i < plugin::kNumParams; ++i) values[i] = plugin::ParamTable()[i].defaultValue;
    return plugin::MakeEngineSettings(values);
}

struct Fixture {
    std::unique_ptr<MatchEngine> engine = std::make_unique<MatchEngine>();
    std::vector<double> buffers[2];
    double* ch[2] = {};

    Fixture(Config config, double fs) {
        EngineSettings s;
        switch (config) {
        case Config::Idle:
            break;
        case Config::DefaultAdapting:
            s = DefaultParameterSettings();
            break;
        case Config::WorstCase:
            s = DefaultParameterSettings();
            s.amount = 1;
            s.hpFreqHz = 40;
            s.lpFreqHz = 15000;
            s.hpSlope = s.lpSlope = 48;
            for (int k = 0; k < 4; ++k) s.preEqBands[k].gainDb = k % 2 ? 3 : -3;
            break;
        }
        engine->ApplySettings(s);
        engine->Prepare(fs);
        if (config == Config::WorstCase) {
            // A target far from the input keeps all twelve sections busy.
            BalanceCurve target;
            for (int i = 0; i < kBandCount; ++i) target[i] = i % 2 ? 8 : -8;
            engine->ApplyTarget(target);
            // A slope crossfade that never ends: both old cascades run on every sample.
            engine->mHighPass.StartCrossfade();
            engine->mLowPass.StartCrossfade();
            engine->mHighPass.mOldCount = engine->mHighPass.mNewCount;
            engine->mHighPass.mFadeStep = engine->mLowPass.mFadeStep = 0;
        }
        std::mt19937 rng(7);
        std::normal_distribution<double> noise(0.0, 0.1);
        for (auto& b : buffers) {
            b.resize(kBlock);
            for (double& x : b) x = noise(rng);
        }
        ch[0] = buffers[0].data();
        ch[1] = buffers[1].data();
        // Let the gate open and the gains settle in before measuring.
        std::vector<double> scratch[2] = {buffers[0], buffers[1]};
        double* sc[2] = {scratch[0].data(), scratch[1].data()};
        for (int i = 0; i < 400; ++i) {
            scratch[0] = buffers[0];
            scratch[1] = buffers[1];
            engine->Process(sc, sc, 2, kBlock);
        }
    }
};

void BM_ProcessStereo(benchmark::State& state) {
    const auto config = static_cast<Config>(state.range(0));
    const double fs = static_cast<double>(state.range(1));
    Fixture f(config, fs);
    std::vector<double> out[2] = {std::vector<double>(kBlock), std::vector<double>(kBlock)};
    double* o[2] = {out[0].data(), out[1].data()};
    for (auto _ : state) {
        f.engine->Process(f.ch, o, 2, kBlock);
        benchmark::DoNotOptimize(out[0].data());
    }
    if (config == Config::WorstCase && !(f.engine->mEqActive && f.engine->mPreEqActive && f.engine->mHighPass.mFade > 0))
        state.SkipWithError("worst case did not engage every section");
    const double frames = static_cast<double>(state.iterations()) * kBlock;
    state.counters["rtf"] = benchmark::Counter(frames / fs, benchmark::Counter::kIsRate);
    state.counters["ns_per_frame"] = benchmark::Counter(frames / 1e9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ProcessStereo)
    ->ArgNames({"config", "fs"})
    ->ArgsProduct({{int(Config::Idle), int(Config::DefaultAdapting), int(Config::WorstCase)}, {48000, 96000}});

// Default settings adapting at 48 kHz with each kernel set the CPU runs (a set it lacks is
// skipped): what AVX2 and AVX-512 bring over the SSE2 baseline.
void BM_ProcessKernels(benchmark::State& state) {
    const auto kernels = static_cast<MatchEngine::Kernels>(state.range(0));
    if (kernels > MatchEngine::BestKernels()) {
        state.SkipWithError("this CPU lacks these kernels");
        return;
    }
    Fixture f(Config::DefaultAdapting, 48000);
    f.engine->UseKernels(kernels);
    std::vector<double> out[2] = {std::vector<double>(kBlock), std::vector<double>(kBlock)};
    double* o[2] = {out[0].data(), out[1].data()};
    for (auto _ : state) {
        f.engine->Process(f.ch, o, 2, kBlock);
        benchmark::DoNotOptimize(out[0].data());
    }
    const double frames = static_cast<double>(state.iterations()) * kBlock;
    state.counters["rtf"] = benchmark::Counter(frames / 48000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ProcessKernels)
    ->ArgName("kernels")
    ->Arg(int(MatchEngine::Kernels::kSse2))
    ->Arg(int(MatchEngine::Kernels::kAvx2))
    ->Arg(int(MatchEngine::Kernels::kAvx512));

// The control tick alone, as it runs every 32 samples inside the cases above (the signal path
// itself is left out): its "rtf" is that of a signal path that would cost nothing.
void BM_Tick(benchmark::State& state) {
    const auto config = static_cast<Config>(state.range(0));
    Fixture f(config, 48000);
    for (auto _ : state) {
        f.engine->Tick();
        benchmark::ClobberMemory();
    }
    const double frames = static_cast<double>(state.iterations()) * kTickSamples;
    state.counters["rtf"] = benchmark::Counter(frames / 48000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Tick)->ArgName("config")->Arg(int(Config::Idle))->Arg(int(Config::DefaultAdapting))->Arg(int(Config::WorstCase));

// UpdateDerived runs inside a block whenever a parameter moved: with default settings, with every
// pre-EQ band active, and with the HP frequency moving on every call (its loss terms redone).
void BM_UpdateDerived(benchmark::State& state) {
    const int scenario = static_cast<int>(state.range(0));
    auto e = std::make_unique<MatchEngine>();
    EngineSettings s = DefaultParameterSettings();
    if (scenario >= 1)
        for (int k = 0; k < 4; ++k) s.preEqBands[k].gainDb = 2;
    e->ApplySettings(s);
    e->Prepare(48000);
    int n = 0;
    for (auto _ : state) {
        if (scenario == 2) {
            s.hpFreqHz = (++n & 1) ? 80 : 90;
            e->ApplySettings(s);
        } else {
            e->UpdateDerived();
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_UpdateDerived)->ArgName("case")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_Prepare(benchmark::State& state) {
    const bool cold = state.range(0) != 0;
    auto e = std::make_unique<MatchEngine>();
    e->ApplySettings(DefaultParameterSettings());
    for (auto _ : state) {
        if (cold) e->mNormSampleRate = 0; // forget the per-rate normalisation cache
        e->Prepare(48000);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Prepare)->ArgName("cold")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
