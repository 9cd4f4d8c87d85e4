// The whole editor drawn offscreen by Mesa's software renderer at scales 1 and 2: the real
// plug-in as the module makes it, its real layout, after coloured noise has run through it so
// the display shows a published analysis. Two figures: a full frame (every control drawn), and
// a display tick of the open editor while audio runs (what the always-live controls cost).
// CPU time is the process's, so llvmpipe's rasteriser threads count.
#include "AudioBuffers.h"
#include "BenchSignals.h"
#include "EditorLink.h"
#include "IGraphics.h"
#include "IPlugVST3.h"
#include "OffscreenPlatform.h"
#include "Parameters.h"
#include "PlugEntry.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

using namespace iplug::igraphics;
namespace ap = alvemorne::plugin;
namespace fs = std::filesystem;

constexpr int kBlockFrames = 512;        // about one display tick of audio at 44.1 kHz
constexpr double kWarmUpSeconds = 4.0;   // long enough for the levels and gains to settle

// The user's data folder for the run: a fresh one, with the update check off, so the bench
// neither reads the user's presets nor goes to the network.
class BenchDataHome {
public:
    BenchDataHome() {
        std::string tmpl = (fs::temp_directory_path() / "alvemorne-bench-XXXXXX").string();
        if (mkdtemp(tmpl.data())) mPath = tmpl;
        if (mPath.empty()) return;
        fs::create_directories(mPath / "Ostravelle" / "Shared");
        std::ofstream(mPath / "Ostravelle" / "Shared" / "updates-off");
        setenv("XDG_DATA_HOME", mPath.c_str(), 1);
    }
    ~BenchDataHome() {
        std::error_code ec;
        if (!mPath.empty()) fs::remove_all(mPath, ec);
    }

private:
    fs::path mPath;
};

// The plug-in fed through the framework's audio path, as a host's stereo blocks reach it.
class Feeder {
public:
    explicit Feeder(iplug::IPlugVST3& plug) : mPlug(plug), mFeed(alvemorne::bench::Signal::kPink, 7, 44100, kBlockFrames) {
        mBuffers.Prepare(2, 2, kBlockFrames);
    }
    void Block() {
        if (mFeed.BatchDone()) mFeed.Refill();
        double** in = mFeed.Next();
        // A bass-heavy mix: the low band runs hot, so the display has boosts and cuts to draw.
        for (int i = 0; i < kBlockFrames; ++i) {
            mLow[0] += 0.02 * (in[0][i] - mLow[0]);
            mLow[1] += 0.02 * (in[1][i] - mLow[1]);
            mIn[0][i] = in[0][i] + 3.0 * mLow[0];
            mIn[1][i] = in[1][i] + 3.0 * mLow[1];
        }
        Steinberg::Vst::AudioBusBuffers inBus{}, outBus{};
        inBus.numChannels = outBus.numChannels = 2;
        inBus.channelBuffers64 = mInPtr;
        outBus.channelBuffers64 = mOutPtr;
        Steinberg::Vst::ProcessData data{};
        data.symbolicSampleSize = Steinberg::Vst::kSample64;
        data.numSamples = kBlockFrames;
        data.numInputs = data.numOutputs = 1;
        data.inputs = &inBus;
        data.outputs = &outBus;
        mBuffers.Process<double>(mPlug, data);
    }

private:
    iplug::IPlugVST3& mPlug;
    alvemorne::bench::BlockFeed mFeed;
    iplug::vst3::AudioBuffers mBuffers;
    double mLow[2] = {};
    double mIn[2][kBlockFrames] = {}, mOut[2][kBlockFrames] = {};
    double* mInPtr[2] = {mIn[0], mIn[1]};
    double* mOutPtr[2] = {mOut[0], mOut[1]};
};

struct Editor {
    BenchDataHome home;
    std::unique_ptr<iplug::IPlugVST3> plug{iplug::MakePlug(iplug::InstanceInfo{})};
    Feeder feeder{*plug};
    std::unique_ptr<IGraphics> ui;

    explicit Editor(float scale) {
        // A working session: adapting at full amount, targets, tilt, a range window, pre-EQ and
        // both filters in use, so every layer of the display has something to draw.
        const struct {
            int p;
            double v;
        } set[] = {{ap::kParamAmount, 100},         {ap::kParamSpeed, 100},         {ap::kParamAnalysisThreshold, -70},
                   {ap::kParamLowTarget, 3},        {ap::kParamPresenceTarget, -2}, {ap::kParamTilt, 0.5},
                   {ap::kParamRangeLow, 40},        {ap::kParamRangeHigh, 14000},   {ap::kParamPreEQ2Gain, 2},
                   {ap::kParamPreEQ4Gain, -1.5},    {ap::kParamHPOn, 1},            {ap::kParamLPOn, 1}};
        for (const auto& s : set) plug->GetParam(s.p)->Set(s.v);
        plug->OnReset();
        for (int n = 0; n < int(kWarmUpSeconds * 44100 / kBlockFrames); ++n) feeder.Block();

        // Opened as the view opens it, on the offscreen surface instead of a window.
        ui = std::make_unique<IGraphics>(*plug, 720, 532, 60, scale);
        ui->SetPlatform(std::make_unique<OffscreenPlatform>(ui->WindowWidth(), ui->WindowHeight()));
        plug->AttachEditor(iplug::vst3::MakeEditorLink(*ui));
        plug->mLayoutFunc(ui.get());
        plug->SendCurrentParamValuesFromDelegate();
        // Glyphs, the logo raster and the renderer's compiled shaders are made once, not per frame.
        for (int i = 0; i < 5; ++i) Tick();
    }
    ~Editor() {
        ui->CloseWindow();
        plug->DetachEditor();
        ui.reset();
    }
    // What happens between two display ticks: a block of audio and the idle timer's work
    // (meters, status line).
    void Between() {
        feeder.Block();
        plug->OnIdle();
    }
    void Tick() {
        Between();
        ui->OnDisplayTick();
    }
};

const char* ScaleLabel(const benchmark::State& state) { return state.range(0) == 100 ? "scale 1" : "scale 2"; }

void BM_EditorFrame(benchmark::State& state) {
    Editor e(float(state.range(0)) / 100.f);
    for (auto _ : state) {
        e.ui->SetAllControlsDirty();
        e.ui->DrawFrame();
    }
    state.SetLabel(ScaleLabel(state));
}
BENCHMARK(BM_EditorFrame)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// A display tick of the open editor while audio runs and nobody touches it: the tone display,
// the learn pill and the two meters are dirty. Only the tick is timed.
void BM_EditorTick(benchmark::State& state) {
    Editor e(float(state.range(0)) / 100.f);
    for (auto _ : state) {
        state.PauseTiming();
        e.Between();
        state.ResumeTiming();
        e.ui->OnDisplayTick();
    }
    state.SetLabel(ScaleLabel(state));
}
BENCHMARK(BM_EditorTick)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace
