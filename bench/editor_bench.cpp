// One full editor frame drawn offscreen by Mesa's software renderer, at scales 1 and 2: what an
// open editor pays at every display tick when something is live. The scene stands in for the
// layout: background, panel, a 660-unit response curve with its fill, six knobs with captions,
// two meters, the pills, about thirty texts and the logo.
#include "IControls.h"
#include "IEditorDelegate.h"
#include "IGraphics.h"
#include "OffscreenPlatform.h"
#include "Parameters.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace {

using namespace iplug::igraphics;
namespace ap = alvemorne::plugin;

class BenchDelegate : public iplug::IEditorDelegate {
public:
    BenchDelegate() : iplug::IEditorDelegate(ap::kNumParams) {
        for (int i = 0; i < ap::kNumParams; ++i) ap::InitParam(*GetParam(i), ap::ParamTable()[size_t(i)]);
    }
};

const IColor kFg{255, 250, 250, 250};
const IColor kAccent{255, 255, 140, 60};

// A stand-in for the tone display as it draws: background and frame, the grid, the measured
// spectrum, boost and cut areas, two curves, twelve nodes and their labels.
class CurveScene : public IControl {
public:
    explicit CurveScene(const IRECT& r) : IControl(r) {}
    bool IsDirty() override { return true; }
    void Draw(IGraphics& g) override {
        const IRECT r = mRECT;
        g.FillRect({255, 14, 14, 14}, r);
        g.DrawRect({26, 250, 250, 250}, r);
        for (int i = 1; i < 10; ++i) g.DrawDottedLine({20, 250, 250, 250}, r.L + r.W() * i / 10, r.T, r.L + r.W() * i / 10, r.B, 1, 3);
        for (int i = 1; i < 6; ++i) g.DrawLine({18, 250, 250, 250}, r.L, r.T + r.H() * i / 6, r.R, r.T + r.H() * i / 6);
        auto area = [&](float amp, float phase, float base, const IColor& c) {
            g.PathClear();
            g.PathMoveTo(r.L, base);
            for (int i = 0; i <= 120; ++i) {
                const float x = r.L + r.W() * float(i) / 120.f;
                g.PathLineTo(x, base + amp * std::sin(float(i) * 0.09f + phase));
            }
            g.PathLineTo(r.R, base);
            g.PathClose();
            g.PathFill(c);
        };
        area(-60.f, 0.f, r.B, IColor{9, 250, 250, 250});     // spectrum
        area(-25.f, 1.f, r.MH(), IColor{71, 255, 140, 60});  // boost
        area(20.f, 2.f, r.MH(), IColor{41, 250, 250, 250});  // cut
        for (int curve = 0; curve < 2; ++curve) {
            g.PathClear();
            for (int i = 0; i <= 330; ++i) {
                const float x = r.L + r.W() * float(i) / 330.f;
                const float y = r.MH() + 30.f * std::sin(float(i) * 0.03f + float(curve)) + 10.f * std::sin(float(i) * 0.11f);
                if (i == 0) g.PathMoveTo(x, y);
                else g.PathLineTo(x, y);
            }
            g.PathStroke(curve ? IColor{255, 250, 250, 250} : kAccent, 1.5f);
        }
        const IText label(11.5f, {107, 250, 250, 250}, "Roboto-Regular", EAlign::Near);
        for (int b = 0; b < 12; ++b) {
            const float x = r.L + 30 + b * 52.f;
            char text[16];
            std::snprintf(text, sizeof text, "+%d.0", b);
            g.FillEllipse(kAccent, IRECT::MakeMidXYWH(x, r.MH() + 20.f * std::sin(float(b)), 14, 14));
            g.DrawEllipse({255, 250, 250, 250}, IRECT::MakeMidXYWH(x, r.MH() + 20.f * std::sin(float(b)), 14, 14), 2);
            g.DrawText(label, text, IRECT(x - 14, r.B - 18, x + 20, r.B - 4));
        }
    }
};

struct Scene {
    BenchDelegate delegate;
    std::unique_ptr<IGraphics> ui;

    explicit Scene(float scale) {
        ui = std::make_unique<IGraphics>(delegate, 720, 532, 60, scale);
        ui->SetPlatform(std::make_unique<OffscreenPlatform>(ui->WindowWidth(), ui->WindowHeight()));
        IGraphics& g = *ui;
        g.LoadFont("Roboto-Regular", "Roboto-Regular.ttf");
        g.LoadFont("RobotoCondensed-Bold", "RobotoCondensed-Bold.ttf");
        g.AttachPanelBackground(IColor(255, 10, 10, 10));
        g.AttachControl(new IPanelControl(IRECT(14, 96, 706, 456), IColor(255, 20, 20, 20)));
        g.AttachControl(new ITextControl(IRECT(28, 48, 428, 82), "ALVEMORNE", IText(25, kFg, "RobotoCondensed-Bold", EAlign::Near)));
        g.AttachControl(new CurveScene(IRECT(30, 112, 690, 308)));
        const IVStyle knob = DEFAULT_STYLE.WithColor(kBG, COLOR_TRANSPARENT).WithDrawFrame(false).WithDrawShadows(false)
                                 .WithShowLabel(false).WithShowValue(false).WithColor(kX1, kAccent).WithColor(kFR, kFg);
        const struct { int p; float x, d; } knobs[] = {{ap::kParamAmount, 172, 76}, {ap::kParamTilt, 272, 56}, {ap::kParamSpeed, 360, 56},
                                                       {ap::kParamMaxBoost, 448, 56}, {ap::kParamMaxCut, 536, 56}, {ap::kParamOutput, 618, 56}};
        for (const auto& k : knobs) {
            g.AttachControl(new IVKnobControl(IRECT::MakeMidXYWH(k.x, 374, k.d, k.d), k.p, "", knob));
            g.AttachControl(new ITextControl(IRECT(k.x - 55, 406, k.x + 55, 421), "LABEL", IText(13.5f, kFg)));
            g.AttachControl(new ICaptionControl(IRECT(k.x - 55, 423, k.x + 55, 437), k.p, IText(12.5f, {107, 250, 250, 250})));
        }
        const IVStyle meter = DEFAULT_STYLE.WithColor(kBG, COLOR_TRANSPARENT).WithDrawFrame(false).WithShowLabel(false)
                                  .WithShowValue(false).WithColor(kFG, kAccent);
        g.AttachControl(new IVPeakAvgMeterControl<1>(IRECT(58, 344, 72, 436), "", meter, EDirection::Vertical, {""}));
        g.AttachControl(new IVPeakAvgMeterControl<1>(IRECT(655, 344, 669, 436), "", meter, EDirection::Vertical, {""}));
        for (float x : {28.f, 592.f, 630.f}) {
            struct Pill : IControl {
                using IControl::IControl;
                void Draw(IGraphics& g) override {
                    g.FillRoundRect({255, 20, 20, 20}, mRECT, mRECT.H() / 2);
                    g.DrawRoundRect({56, 250, 250, 250}, mRECT, mRECT.H() / 2);
                    g.FillEllipse(kAccent, IRECT::MakeMidXYWH(mRECT.L + 10, mRECT.MH(), 5, 5));
                    g.DrawText(IText(11.5f, kFg), "ACTIVE", mRECT);
                }
            };
            g.AttachControl(new Pill(IRECT(x, 468, x + 62, 494)));
        }
        for (int i = 0; i < 12; ++i)
            g.AttachControl(new ITextControl(IRECT(112 + i * 41.f, 447, 153 + i * 41.f, 471), "1.2k", IText(11.5f, kFg)));
        const ISVG logo = g.LoadSVG("alvemorne-lockup.svg");
        if (logo.IsValid()) {
            const float w = logo.W() * 18 / logo.H();
            g.AttachControl(new ISVGControl(IRECT(360 - w / 2, 496, 360 + w / 2, 514), logo));
        }
        g.AttachControl(new ITextControl(IRECT(14, 516, 706, 530), "Target: balanced · adapting", IText(12, {77, 250, 250, 250})));
        // Glyphs, the logo raster and the renderer's compiled shaders are made once, not per frame.
        for (int i = 0; i < 5; ++i) g.DrawFrame();
    }
};

void BM_EditorFrame(benchmark::State& state) {
    Scene scene(float(state.range(0)) / 100.f);
    for (auto _ : state) {
        scene.ui->SetAllControlsDirty();
        scene.ui->DrawFrame();
    }
    state.SetLabel(state.range(0) == 100 ? "scale 1" : "scale 2");
}
BENCHMARK(BM_EditorFrame)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

// A display tick of the open editor at rest: only the live display is dirty, and the surface
// keeps its pixels, so only its area is drawn again.
void BM_EditorLiveTick(benchmark::State& state) {
    Scene scene(float(state.range(0)) / 100.f);
    for (auto _ : state) scene.ui->OnDisplayTick();
    state.SetLabel(state.range(0) == 100 ? "scale 1" : "scale 2");
}
BENCHMARK(BM_EditorLiveTick)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace
