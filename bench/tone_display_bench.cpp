// One frame of the tone display alone, drawn offscreen by Mesa's software renderer at scales 1
// and 2: the display redraws at every tick, so this is what it costs an open editor. Beside it
// an empty frame (what the graphics context costs without the display) and a frame whose
// response must be recomputed (the band gains moved since the last frame). CPU time is the
// process's, so llvmpipe's rasteriser threads count.
#include "IEditorDelegate.h"
#include "IGraphics.h"
#include "OffscreenPlatform.h"
#include "Parameters.h"
#include "ToneDisplayControl.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace iplug::igraphics;
namespace ap = alvemorne::plugin;

class ToneBenchDelegate : public iplug::IEditorDelegate {
public:
    ToneBenchDelegate() : iplug::IEditorDelegate(ap::kNumParams) {
        for (int i = 0; i < ap::kNumParams; ++i) ap::InitParam(*GetParam(i), ap::ParamTable()[size_t(i)]);
        // A working session: targets, tilt, a range window and pre-EQ in use.
        const struct {
            int p;
            double v;
        } set[] = {{ap::kParamLowTarget, 3},     {ap::kParamPresenceTarget, -2}, {ap::kParamTilt, 0.5},
                   {ap::kParamRangeLow, 40},     {ap::kParamRangeHigh, 14000},  {ap::kParamPreEQ2Gain, 2},
                   {ap::kParamPreEQ4Gain, -1.5}, {ap::kParamHPOn, 1},           {ap::kParamLPOn, 1}};
        for (const auto& s : set) GetParam(s.p)->Set(s.v);
    }
};

ToneDisplayControl::Reading BusyReading() {
    ToneDisplayControl::Reading r;
    const float levels[12] = {-38, -36, -35, -36, -37, -38, -40, -41, -43, -46, -50, -58};
    const float gains[12] = {2.5f, 3.1f, 1.2f, -0.8f, -2.4f, -3.0f, -1.1f, 0.6f, 2.2f, 3.4f, 1.5f, 0.2f};
    for (int b = 0; b < 12; ++b) {
        r.bandLevelDb[b] = levels[b];
        r.bandGainDb[b] = gains[b];
    }
    r.adapting = true;
    r.hasLearnedTarget = true;
    r.targetName = "a learned reference mix.wav"; // longer than a short string keeps in place
    r.hpOn = r.lpOn = true;
    r.hpHz = 30;
    r.hpSlopeDb = 24;
    r.lpHz = 18000;
    return r;
}

// An empty control, so the empty frame draws the same context with nothing of the display.
class Nothing : public IControl {
public:
    using IControl::IControl;
    void Draw(IGraphics&) override {}
    bool IsDirty() override { return true; }
};

struct ToneScene {
    ToneBenchDelegate delegate;
    std::unique_ptr<IGraphics> ui;
    ToneDisplayControl::Reading reading = BusyReading();
    int frame = 0;

    ToneScene(float scale, bool display, bool movingGains, bool preEqView) {
        ui = std::make_unique<IGraphics>(delegate, 720, 532, 60, scale);
        ui->SetPlatform(std::make_unique<OffscreenPlatform>(ui->WindowWidth(), ui->WindowHeight()));
        ui->LoadFont("Roboto-Regular", "Roboto-Regular.ttf");
        const IRECT bounds(30, 112, 690, 308);
        if (!display) {
            ui->AttachControl(new Nothing(bounds));
        } else {
            auto* d = new ToneDisplayControl(
                bounds, ap::kParamLowTarget, ap::kParamTilt, ap::kParamRangeLow, ap::kParamRangeHigh, ap::kParamPreEQ1Gain,
                ap::kParamPreEQ1Shelf, ap::kParamPreEQ4Shelf, ap::kParamLowMaxBoost, IColor(255, 21, 232, 121),
                IText(11.5f, {107, 250, 250, 250}, "Roboto-Regular", EAlign::Near),
                IText(11.5f, {255, 250, 250, 250}, "Roboto-Regular", EAlign::Center),
                [this, movingGains](ToneDisplayControl::Reading& r) {
                    r = reading;
                    if (movingGains) r.bandGainDb[5] += 0.001f * float(++frame % 100); // every frame a new key
                });
            ui->AttachControl(d);
            ui->EnableMouseOver(true);
            if (preEqView) ui->OnMouseDown(360 * scale + 20 * scale, 125 * scale, IMouseMod(true), 1000);
            if (preEqView) ui->OnMouseUp(380 * scale, 125 * scale, IMouseMod(true));
            // Hover the Presence node so its card is drawn too.
            ui->OnMouseMove(scale * (30 + 220 * 2.1760913f), scale * (210 + 0.4f), IMouseMod());
        }
        ui->DrawFrame(); // glyphs are made once, not per frame
    }
};

void Run(benchmark::State& state, bool display, bool movingGains, bool preEqView) {
    const float scale = float(state.range(0)) / 100.f;
    ToneScene scene(scale, display, movingGains, preEqView);
    for (auto _ : state) scene.ui->OnDisplayTick(); // the display is always dirty: one frame per tick
    state.SetLabel(state.range(0) == 100 ? "scale 1" : "scale 2");
}

void BM_ToneDisplayFrame(benchmark::State& state) { Run(state, true, false, false); }
void BM_ToneDisplayFramePreEqView(benchmark::State& state) { Run(state, true, false, true); }
void BM_ToneDisplayFrameNewResponse(benchmark::State& state) { Run(state, true, true, false); }
void BM_EmptyFrame(benchmark::State& state) { Run(state, false, false, false); }

BENCHMARK(BM_ToneDisplayFrame)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_ToneDisplayFramePreEqView)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_ToneDisplayFrameNewResponse)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_EmptyFrame)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace
