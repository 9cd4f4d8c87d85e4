// The editor's layout on the real plug-in, drawn offscreen at scales 1 and 2: what the layout
// fixes (background, main panel, separators, title, logo, tags, attach order), the idle work's
// texts reaching their tags, the rebuild, the message box, and the screenshot tool message.
#include "Alvemorne.h"
#include "EditorHooks.h"
#include "EditorLayout.h"
#include "IControls.h"
#include "IGraphics.h"
#include "OffscreenPlatform.h"
#include "TempFolder.h"
#include "ToolProtocol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <vector>

using namespace iplug::igraphics;
using namespace alvemorne::plugin;

namespace {

// The plug-in with its editor drawn offscreen, as the module makes it.
struct LayoutFixture {
    explicit LayoutFixture(float scale) {
        data.TurnUpdatesOff();
        plugin = std::make_unique<Alvemorne>(iplug::InstanceInfo{});
        InstallEditor(*plugin);
        ui = std::make_unique<IGraphics>(*plugin, kEditorBaseWidth, kEditorBaseHeight, 60, scale);
        auto p = std::make_unique<OffscreenPlatform>(ui->WindowWidth(), ui->WindowHeight());
        surface = p.get();
        ui->SetPlatform(std::move(p));
        plugin->LayoutUI(ui.get());
        ui->DrawFrame();
        pixels = surface->ReadPixels(width, height);
    }
    // The pixel under a base-unit position.
    std::array<int, 3> Probe(float x, float y) const {
        const int ix = int(std::floor(x * ui->GetDrawScale())), iy = int(std::floor(y * ui->GetDrawScale()));
        const uint8_t* q = &pixels[(size_t(iy) * size_t(width) + size_t(ix)) * 4];
        return {q[0], q[1], q[2]};
    }
    // The brightest red value inside a base-unit rectangle.
    int Brightest(const IRECT& r) const {
        int best = 0;
        for (float y = r.T; y < r.B; y += 0.5f)
            for (float x = r.L; x < r.R; x += 0.5f) best = std::max(best, Probe(x, y)[0]);
        return best;
    }

    alvemorne::test::TempDataHome data;
    std::unique_ptr<Alvemorne> plugin;
    std::unique_ptr<IGraphics> ui;
    OffscreenPlatform* surface = nullptr;
    std::vector<uint8_t> pixels; // the frame drawn by the layout
    int width = 0, height = 0;
};

} // namespace

TEST(EditorLayout, WhatTheLayoutFixesIsWhereItPutsItAtScalesOneAndTwo) {
    for (float scale : {1.f, 2.f}) {
        LayoutFixture f(scale);
        EXPECT_EQ(f.Probe(5, 40), (std::array<int, 3>{10, 10, 10})) << "background, " << scale;
        EXPECT_EQ(f.Probe(20, 200), (std::array<int, 3>{20, 20, 20})) << "main panel, " << scale;
        EXPECT_EQ(f.Probe(13, 200), (std::array<int, 3>{10, 10, 10})) << "left of the panel, " << scale;
        EXPECT_EQ(f.Probe(20, 457), (std::array<int, 3>{10, 10, 10})) << "below the panel, " << scale;
        // The separators: (18; 250, 250, 250) over the panel, one unit wide.
        for (float x : {106.f, 576.f}) {
            EXPECT_NEAR(f.Probe(x + 0.25f, 400)[0], 36, 1) << "separator at " << x << ", " << scale;
            EXPECT_EQ(f.Probe(x + 1.25f, 400)[0], 20) << "right of the separator at " << x << ", " << scale;
        }
        // The title "ALVEMORNE" in near-white, the logo, both inside their rectangles.
        EXPECT_GT(f.Brightest(IRECT(28, 48, 160, 82)), 200) << "title, " << scale;
        EXPECT_EQ(f.Brightest(IRECT(200, 52, 290, 78)), 10) << "nothing right of the title, " << scale;
        EXPECT_GT(f.Brightest(IRECT(300, 496, 420, 514)), 80) << "logo, " << scale;
    }
}

TEST(EditorLayout, TagsAndTheAttachOrderAreTheLayouts) {
    LayoutFixture f(1.f);
    IGraphics& g = *f.ui;
    struct Tagged {
        int tag;
        IRECT rect;
    };
    for (const Tagged& t : {Tagged{kCtrlTagTitle, kTitleRect}, Tagged{kCtrlTagStatus, kStatusRect},
                            Tagged{kCtrlTagInputMeter, IRECT(18, 328, 92, 436)},
                            Tagged{kCtrlTagOutputMeter, IRECT(640, 328, 704, 436)},
                            Tagged{kCtrlTagPresetBar, IRECT(0, 0, 720, 32)}}) {
        IControl* c = g.GetControlWithTag(t.tag);
        ASSERT_NE(c, nullptr) << t.tag;
        EXPECT_EQ(c->GetRECT(), t.rect) << t.tag;
    }
    // The background first, the corner scale last; the status line is empty until the idle tick.
    EXPECT_EQ(g.GetControl(0)->GetRECT(), IRECT(0, 0, 720, 532));
    EXPECT_EQ(g.GetControl(1)->GetRECT(), kMainPanelRect);
    EXPECT_EQ(g.GetControl(g.NControls() - 1)->GetRECT(), IRECT(706, 518, 718, 530));
    EXPECT_STREQ(g.GetControlWithTag(kCtrlTagStatus)->As<ITextControl>()->GetStr(), "");
    EXPECT_STREQ(g.GetControlWithTag(kCtrlTagTitle)->As<ITextControl>()->GetStr(), "ALVEMORNE");
    // The knobs bound in the table's order, each followed by its label and caption.
    std::vector<int> knobs;
    for (int i = 0; i < g.NControls(); ++i)
        if (auto* k = g.GetControl(i)->As<IVKnobControl>()) knobs.push_back(k->GetParamIdx());
    EXPECT_EQ(knobs, (std::vector<int>{kParamAmount, kParamTilt, kParamSpeed, kParamMaxBoost, kParamMaxCut, kParamOutput}));
}

TEST(EditorLayout, TheBridgeDoesWhatTheIdleWorkAsks) {
    LayoutFixture f(1.f);
    EditorBridge* bridge = f.plugin->GetEditorBridge();
    ASSERT_NE(bridge, nullptr);
    EXPECT_TRUE(bridge->SetControlText(*f.ui, kCtrlTagStatus, "target: balanced"));
    EXPECT_STREQ(f.ui->GetControlWithTag(kCtrlTagStatus)->As<ITextControl>()->GetStr(), "target: balanced");
    EXPECT_FALSE(bridge->SetControlText(*f.ui, kCtrlTagInputMeter, "no text here"));
    const int before = f.ui->NControls();
    bridge->Rebuild(*f.ui);
    EXPECT_EQ(f.ui->NControls(), before);
    EXPECT_STREQ(f.ui->GetControlWithTag(kCtrlTagStatus)->As<ITextControl>()->GetStr(), "");
    // The window-scale arithmetic divides as floating point.
    bridge->Resize(*f.ui, kEditorBaseWidth, kEditorBaseHeight, 1.25f, true);
    EXPECT_FLOAT_EQ(bridge->DrawScale(*f.ui), 1.25f);
    EXPECT_EQ(f.ui->WindowWidth(), 900);
    // A question answered by a click.
    f.surface->QueueModalStep([&] {
        const IRECT yes = f.ui->GetMessageBoxButtonRect(kMessageBoxYes);
        const float s = f.ui->GetTotalScale();
        f.ui->OnMouseDown(yes.MW() * s, yes.MH() * s, IMouseMod(true), 1000);
        f.ui->OnMouseUp(yes.MW() * s, yes.MH() * s, IMouseMod(true));
    });
    EXPECT_TRUE(bridge->IsModal(*f.ui) == false);
    EXPECT_EQ(bridge->ShowMessageBox(*f.ui, "Replace?", "Save preset", kMessageBoxYesNo), kMessageBoxYes);
}

TEST(EditorLayout, TheScreenshotToolMessageWritesTheEditor) {
    LayoutFixture f(1.f);
    alvemorne::test::TempFolder dir;
    struct Case {
        float scale;
        std::string file;
        bool ok;
    };
    for (const Case& c : {Case{1.f, dir.File("one.png"), true}, Case{2.f, dir.File("two.png"), true},
                          Case{5.f, dir.File("five.png"), false}, Case{1.f, dir.File("missing/x.png"), false}}) {
        std::vector<uint8_t> data(sizeof c.scale + c.file.size());
        std::memcpy(data.data(), &c.scale, sizeof c.scale);
        std::memcpy(data.data() + sizeof c.scale, c.file.data(), c.file.size());
        std::vector<uint8_t> reply;
        ASSERT_TRUE(f.plugin->OnToolMessage(kToolScreenshot, data.data(), int(data.size()), reply)) << c.file;
        EXPECT_EQ(reply.empty(), c.ok) << c.file << ": " << std::string(reply.begin(), reply.end());
        EXPECT_EQ(std::ifstream(c.file).good(), c.ok) << c.file;
    }
    std::vector<uint8_t> reply;
    EXPECT_FALSE(f.plugin->OnToolMessage(kToolScreenshot, nullptr, 0, reply));
}

// A display tick draws only the dirty areas again (on a surface that keeps its pixels, and
// through the context's own framebuffer on one whose swap drops them, as a window's does); what
// it leaves must be what a whole frame draws: the same pixels, at every window scale.
TEST(EditorLayout, TicksLeaveWhatAWholeFrameDraws) {
    for (float scale : {0.75f, 1.f, 1.5f, 2.f}) {
        for (bool drops : {false, true}) {
            const std::string name = std::to_string(scale) + (drops ? ", swap drops the pixels" : "");
            LayoutFixture f(scale);
            f.surface->SetDropsFrame(drops);
            IGraphics& g = *f.ui;
            const float s = g.GetTotalScale();
            ASSERT_TRUE(g.OnDisplayTick()) << name; // the live controls are always dirty
            // Host changes to a knob and a band of the display, the pointer over a band node
            // (its card opens), a new status text: each tick draws a few areas.
            const auto set = [&](int p, double plain) {
                f.plugin->GetParam(p)->Set(plain);
                g.SetParameterValueFromDelegate(p, f.plugin->GetParam(p)->GetNormalized());
            };
            set(kParamAmount, 80);
            ASSERT_TRUE(g.OnDisplayTick()) << name;
            set(kParamLowTarget, 4);
            g.OnMouseMove(200 * s, 120 * s, IMouseMod());
            ASSERT_TRUE(g.OnDisplayTick()) << name;
            EditorBridge* bridge = f.plugin->GetEditorBridge();
            ASSERT_TRUE(bridge->SetControlText(g, kCtrlTagStatus, "target: balanced"));
            bridge->MarkControlDirty(g, kCtrlTagStatus);
            set(kParamOutput, -3);
            ASSERT_TRUE(g.OnDisplayTick()) << name;
            int w = 0, h = 0;
            const std::vector<uint8_t> ticked = f.surface->ReadPixels(w, h);
            g.SetAllControlsDirty();
            g.DrawFrame();
            const std::vector<uint8_t> whole = f.surface->ReadPixels(w, h);
            ASSERT_EQ(ticked.size(), whole.size()) << name;
            size_t differ = 0;
            for (size_t i = 0; i < whole.size(); ++i) differ += ticked[i] != whole[i];
            EXPECT_EQ(differ, 0u) << name;
        }
    }
}
