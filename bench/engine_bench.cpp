// Cost of the engine on input that behaves like real audio (BenchSignals.h): the whole signal
// path per 1024-frame stereo block as a host sends it, the plain reference algorithm beside it,
// the control tick measured in place while the gains really move, UpdateDerived and Prepare.
// The "rtf" counter is the real-time factor: seconds of audio per second of CPU on one core.
#include "BenchSignals.h"
#include "MatchEngine.h"
#include "Parameters.h"
#include "PlainAlgorithm.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

using namespace alvemorne;
using alvemorne::bench::BlockFeed;
using alvemorne::bench::Signal;

constexpr int kBlock = 1024;
constexpr double kFs = 48000;

// Idle: every section off. Default: the plug-in's parameter defaults (HP and LP at 12 dB/oct,
// Amount 50). Amount 100. Worst: HP and LP at 48 dB/oct, every pre-EQ band on, Amount 100.
enum class Config { kIdle, kDefault, kAmount100, kWorst };

EngineSettings DefaultParameterSettings() {
    double values[plugin::kNumParams];
    for (int i = 0; i < plugin::kNumParams; ++i) values[i] = plugin::ParamTable()[i].defaultValue;
    return plugin::MakeEngineSettings(values);
}

EngineSettings SettingsFor(Config config) {
    EngineSettings s;
    if (config == Config::kIdle) return s;
    s = DefaultParameterSettings();
    if (config == Config::kDefault) return s;
    s.amount = 1;
    if (config == Config::kAmount100) return s;
    s.hpSlope = s.lpSlope = 48;
    for (int k = 0; k < 4; ++k) s.preEqBands[k].gainDb = k % 2 ? -3 : 3;
    return s;
}

struct Fixture {
    std::unique_ptr<MatchEngine> engine = std::make_unique<MatchEngine>();
    BlockFeed feed;
    std::vector<double> out[2] = {std::vector<double>(kBlock), std::vector<double>(kBlock)};
    double* o[2] = {out[0].data(), out[1].data()};

    Fixture(Config config, Signal signal, int64_t seed = 1) : feed(signal, seed, kFs, kBlock) {
        engine->ApplySettings(SettingsFor(config));
        engine->Prepare(kFs);
        // About eight seconds: the gate has opened and the gains have found their level.
        for (int i = 0; i < 400; ++i) engine->Process(NextBlock(), o, 2, kBlock);
    }
    double** NextBlock() {
        if (feed.BatchDone()) feed.Refill();
        return feed.Next();
    }
    // The next block, making a new batch with the clock stopped when one is used up.
    double** NextBlock(benchmark::State& state) {
        if (feed.BatchDone()) {
            state.PauseTiming();
            feed.Refill();
            state.ResumeTiming();
        }
        return feed.Next();
    }
};

void SetRate(benchmark::State& state, int frames) {
    const double total = static_cast<double>(state.iterations()) * frames;
    state.counters["rtf"] = benchmark::Counter(total / kFs, benchmark::Counter::kIsRate);
    state.counters["us_per_block"] =
        benchmark::Counter(total / (1e6 * kBlock), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Process(benchmark::State& state) {
    Fixture f(static_cast<Config>(state.range(0)), static_cast<Signal>(state.range(1)));
    for (auto _ : state) {
        f.engine->Process(f.NextBlock(state), f.o, 2, kBlock);
        benchmark::DoNotOptimize(f.out[0].data());
    }
    SetRate(state, kBlock);
}
BENCHMARK(BM_Process)
    ->ArgNames({"config", "signal"})
    ->ArgsProduct({{int(Config::kIdle), int(Config::kDefault), int(Config::kAmount100), int(Config::kWorst)},
                   {int(Signal::kPink), int(Signal::kMusic)}});

// Each block after the caches were filled with other work, as in a host that runs many
// plug-ins between two blocks of this one: what the code's and the state's size cost there.
void BM_ProcessColdCaches(benchmark::State& state) {
    Fixture f(static_cast<Config>(state.range(0)), Signal::kMusic);
    std::vector<char> other(8 << 20, 1); // larger than this machine's L2 and its share of L3
    for (auto _ : state) {
        state.PauseTiming();
        for (size_t i = 0; i < other.size(); i += 64) other[i] = static_cast<char>(other[i] + 1);
        benchmark::ClobberMemory();
        double** block = f.NextBlock();
        state.ResumeTiming();
        f.engine->Process(block, f.o, 2, kBlock);
        benchmark::DoNotOptimize(f.out[0].data());
    }
    SetRate(state, kBlock);
}
BENCHMARK(BM_ProcessColdCaches)->ArgName("config")->Arg(int(Config::kDefault))->Arg(int(Config::kWorst));

// The plain algorithm on the same input: what the packed path saves.
void BM_PlainProcess(benchmark::State& state) {
    Fixture f(static_cast<Config>(state.range(0)), Signal::kMusic);
    for (auto _ : state) {
        plain::Process(*f.engine, f.NextBlock(state), f.o, 2, kBlock);
        benchmark::DoNotOptimize(f.out[0].data());
    }
    SetRate(state, kBlock);
}
BENCHMARK(BM_PlainProcess)->ArgName("config")->Arg(int(Config::kDefault))->Arg(int(Config::kWorst));

// Default settings on music with each kernel set the CPU runs (a set it lacks is skipped): what
// AVX2 and AVX-512 bring over the SSE2 baseline.
void BM_ProcessKernels(benchmark::State& state) {
    const auto kernels = static_cast<MatchEngine::Kernels>(state.range(0));
    if (kernels > MatchEngine::BestKernels()) {
        state.SkipWithError("this CPU lacks these kernels");
        return;
    }
    Fixture f(Config::kDefault, Signal::kMusic);
    f.engine->UseKernels(kernels);
    for (auto _ : state) {
        f.engine->Process(f.NextBlock(state), f.o, 2, kBlock);
        benchmark::DoNotOptimize(f.out[0].data());
    }
    SetRate(state, kBlock);
}
BENCHMARK(BM_ProcessKernels)
    ->ArgName("kernels")
    ->Arg(int(MatchEngine::Kernels::kSse2))
    ->Arg(int(MatchEngine::Kernels::kAvx2))
    ->Arg(int(MatchEngine::Kernels::kAvx512));

// The tick in place: the engine runs on the signal through its own signal path, and at each
// tick's sample the tick alone is timed, so it works on the moving levels and gains of real
// audio. (The timed tick is called one sample early, which moves the ticks to every 31
// samples: the same work on the same kind of state.) "redesigns" counts the peaking sections
// redesigned per tick.
void BM_TickInPlace(benchmark::State& state) {
    Fixture f(static_cast<Config>(state.range(0)), static_cast<Signal>(state.range(1)));
    MatchEngine& e = *f.engine;
    int64_t redesigns = 0;
    double** block = f.NextBlock();
    int offset = 0;
    constexpr int kRun = kTickSamples - 1;
    for (auto _ : state) {
        if (offset + kRun > kBlock) {
            block = f.NextBlock();
            offset = 0;
        }
        double* in[2] = {block[0] + offset, block[1] + offset};
        double* out[2] = {f.o[0] + offset, f.o[1] + offset};
        e.Process(in, out, 2, kRun); // ends one sample before the tick would run
        double before[kBandCount];
        std::copy(e.mAppliedGainDb, e.mAppliedGainDb + kBandCount, before);
        e.mSampleCounter = 0;
        const auto t0 = std::chrono::steady_clock::now();
        e.Tick();
        const auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        for (int i = 0; i < kBandCount; ++i) redesigns += before[i] != e.mAppliedGainDb[i];
        offset += kRun;
    }
    state.counters["redesigns"] = benchmark::Counter(double(redesigns), benchmark::Counter::kAvgIterations);
    // 32 ticks make a 1024-frame block.
    state.counters["us_per_block"] = benchmark::Counter(double(state.iterations()) * kTickSamples / (1e6 * kBlock),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TickInPlace)
    ->ArgNames({"config", "signal"})
    ->ArgsProduct({{int(Config::kIdle), int(Config::kDefault), int(Config::kWorst)}, {int(Signal::kPink), int(Signal::kMusic)}})
    ->UseManualTime();

// UpdateDerived runs inside a block whenever a parameter moved: with default settings, with every
// pre-EQ band active, and with the HP frequency moving on every call (its loss terms redone).
void BM_UpdateDerived(benchmark::State& state) {
    const int scenario = static_cast<int>(state.range(0));
    auto e = std::make_unique<MatchEngine>();
    EngineSettings s = DefaultParameterSettings();
    if (scenario >= 1)
        for (int k = 0; k < 4; ++k) s.preEqBands[k].gainDb = 2;
    e->ApplySettings(s);
    e->Prepare(kFs);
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
        e->Prepare(kFs);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Prepare)->ArgName("cold")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
