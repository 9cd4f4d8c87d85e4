// Drawing on the offscreen surface: shapes, text and images land where they are asked to, at
// every scale.
#include "EditorHarness.h"
#include "IControls.h"
#include "IPeakAvgSender.h"
#include "Parameters.h"
#include "EditorScreenshot.h"
#include "PngFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>
#include <string>

using namespace iplug::igraphics;
using alvemorne::testing::EditorHarness;
namespace ap = alvemorne::plugin;

TEST(GraphicsDrawing, BackgroundAndPanelFillTheirRectangles) {
    EditorHarness h(1.f);
    h.LoadFonts();
    h.UI().AttachPanelBackground(IColor(255, 10, 10, 10));
    h.UI().AttachControl(new IPanelControl(IRECT(14, 96, 706, 456), IColor(255, 20, 20, 20)));
    h.UI().AttachControl(new ITextControl(IRECT(28, 48, 428, 82), "ALVEMORNE", IText(25, {255, 250, 250, 250}, "RobotoCondensed-Bold", EAlign::Near)));
    ASSERT_TRUE(h.Tick());
    h.SavePng("/tmp/drawing_smoke.png");
    EXPECT_EQ(h.Probe(5, 5).r, 10);
    EXPECT_EQ(h.Probe(300, 300).r, 20);
}

namespace {

// Writes the frame when ALVEMORNE_EDITOR_SHOTS names a folder (for looking at it).
void MaybeSave(EditorHarness& h, const std::string& name) {
    if (const char* dir = std::getenv("ALVEMORNE_EDITOR_SHOTS")) h.SavePng(std::string(dir) + "/" + name + ".png");
}

} // namespace

TEST(GraphicsDrawing, StockControlsMenusAndABoxAtEveryScale) {
    for (float scale : {0.75f, 1.f, 1.5f, 2.f}) {
        EditorHarness h(scale);
        h.LoadFonts();
        IGraphics& g = h.UI();
        g.AttachPanelBackground(IColor(255, 10, 10, 10));
        g.AttachControl(new IPanelControl(IRECT(14, 96, 706, 456), IColor(255, 20, 20, 20)));
        g.AttachControl(new IPanelControl(IRECT(106, 332, 107, 442), IColor(18, 250, 250, 250)));
        const IVStyle knob = DEFAULT_STYLE.WithColor(kBG, COLOR_TRANSPARENT)
                                 .WithDrawFrame(false)
                                 .WithDrawShadows(false)
                                 .WithShowLabel(false)
                                 .WithShowValue(false)
                                 .WithColor(kFG, {255, 30, 30, 30})
                                 .WithColor(kPR, {255, 34, 34, 34})
                                 .WithColor(kX1, {255, 255, 140, 60})
                                 .WithColor(kFR, {255, 250, 250, 250});
        h.SetParamFromHost(ap::kParamAmount, 70);
        g.AttachControl(new IVKnobControl(IRECT(134, 328, 210, 404), ap::kParamAmount, "", knob, false, false, -135, 135, -135));
        g.AttachControl(new IVKnobControl(IRECT(244, 346, 300, 402), ap::kParamTilt, "", knob, false, false, -135, 135, 0));
        g.AttachControl(new ICaptionControl(IRECT(117, 423, 227, 437), ap::kParamAmount, IText(12.5f, {107, 250, 250, 250})));
        g.AttachControl(new ICaptionControl(IRECT(14, 498, 104, 512), ap::kParamHPFreq, IText(12.5f, {107, 250, 250, 250})));
        auto* meter = new IVPeakAvgMeterControl<1>(IRECT(18, 328, 92, 436), "",
                                                   DEFAULT_STYLE.WithColor(kBG, COLOR_TRANSPARENT).WithDrawFrame(false).WithShowLabel(false).WithShowValue(false).WithColor(kFG, {255, 255, 140, 60}),
                                                   EDirection::Vertical, {""}, 0, EResponse::Log, -54.f, 6.f);
        g.AttachControl(meter, 2);
        iplug::PeakAvgData<1> d;
        d.ctrlTag = 2;
        d.vals[0] = {0.5f, 0.1f};
        g.SendControlMsgFromDelegate(2, iplug::kUpdateMessage, int(sizeof(d)), &d);
        g.AttachControl(new ITextControl(IRECT(28, 48, 428, 82), "ALVEMORNE", IText(25, {255, 250, 250, 250}, "RobotoCondensed-Bold", EAlign::Near)));
        g.AttachControl(new ITextControl(IRECT(14, 516, 706, 530), "Target: balanced · adapting", IText(12, {77, 250, 250, 250})));
        const ISVG logo = g.LoadSVG("alvemorne-lockup.svg");
        ASSERT_TRUE(logo.IsValid());
        const float w = logo.W() * 18 / logo.H();
        g.AttachControl(new ISVGControl(IRECT(360 - w / 2, 496, 360 + w / 2, 514), logo));
        ASSERT_TRUE(h.Tick());
        MaybeSave(h, "stock_" + std::to_string(int(scale * 100)));

        // Background, panel and separator where the rectangles put them.
        EXPECT_EQ(h.Probe(5, 5).r, 10) << scale;
        EXPECT_EQ(h.Probe(300, 200).r, 20) << scale;
        // A 1-unit separator is at least one whole pixel, starting at its left edge's pixel.
        const int sepPx = int(std::lround(106 * scale)), rowPx = int(400 * scale);
        EXPECT_NEAR(h.ProbePx(sepPx, rowPx).r, 36, 1) << scale; // (18; 250) over 20
        EXPECT_EQ(h.ProbePx(sepPx - 1, rowPx).r, 20) << scale;
        // The meter bar (average -20 dB of -54..6) reaches about 57 % of the height.
        EXPECT_GT(h.Probe(55, 430).r, 200) << scale;

        // A menu with a submenu, then a message box over everything.
        struct Opener : IControl {
            Opener() : IControl(IRECT(470, 49, 582, 79)) {}
            void OnMouseDown(float, float, const IMouseMod&) override { GetUI()->CreatePopupMenu(*this, menu, mRECT); }
            void Draw(IGraphics& g) override { g.FillRoundRect({255, 20, 20, 20}, mRECT, 15); g.DrawRoundRect({56, 250, 250, 250}, mRECT, 15); }
            IPopupMenu menu;
        };
        auto* o = new Opener();
        o->menu.AddItem("Learn from input");
        o->menu.AddItem("Learn from reference file…");
        o->menu.AddSeparator();
        auto* sub = new IPopupMenu();
        sub->AddItem("Warm vocal", -1, IPopupMenu::Item::kChecked);
        sub->AddItem("Bright master");
        o->menu.AddItem("Factory targets", sub);
        o->menu.AddItem("Clear learned target", -1, IPopupMenu::Item::kDisabled);
        g.AttachControl(o);
        h.Click(520, 60);
        const IRECT more = g.GetPopupMenuItemRect(0, 3);
        h.MoveTo(more.MW(), more.MH());
        h.Tick();
        MaybeSave(h, "menu_" + std::to_string(int(scale * 100)));
        EXPECT_GT(h.Probe(more.L + 30, more.MH()).r, 40) << scale; // the hovered item's fill
        h.Key(IKeyPress::kEscape);
        h.Key(IKeyPress::kEscape);
        h.Platform().QueueModalStep([&] { MaybeSave(h, "box_" + std::to_string(int(scale * 100))); });
        h.AnswerNextMessageBox(kMessageBoxNo);
        EXPECT_EQ(g.ShowMessageBox("A preset named \"Warm vocal\" exists already. Replace it?", "Save preset", kMessageBoxYesNo), kMessageBoxNo);
    }
}

namespace {

// A flat colour that changes without asking for a redraw, so a test sees which areas a frame
// drew again.
class Swatch : public IControl {
public:
    Swatch(const IRECT& r, IColor c) : IControl(r), mColour(c) {}
    void Draw(IGraphics& g) override { g.FillRoundRect(mColour, mRECT, 2.f); }
    IColor mColour;
};

} // namespace

TEST(GraphicsDrawing, ATickRedrawsOnlyWhatIsDirtyAndWhatLiesUnderIt) {
    for (float scale : {1.f, 1.5f}) {
        EditorHarness h(scale);
        h.UI().AttachPanelBackground(IColor(255, 10, 10, 10));
        auto* left = new Swatch(IRECT(20, 20, 120, 120), {255, 200, 0, 0});
        auto* right = new Swatch(IRECT(300, 20, 400, 120), {255, 0, 200, 0});
        auto* over = new Swatch(IRECT(350, 60, 450, 160), {255, 0, 0, 200}); // overlaps right
        h.UI().AttachControl(left);
        h.UI().AttachControl(right);
        h.UI().AttachControl(over);
        ASSERT_TRUE(h.Tick());
        left->mColour = {255, 255, 255, 0};
        over->mColour = {255, 0, 255, 255};
        right->mColour = {255, 90, 90, 90};
        right->SetDirty(false);
        ASSERT_TRUE(h.Tick());
        EXPECT_EQ(h.Probe(70, 70).r, 200) << scale;  // left was not dirty: its old pixels stay
        EXPECT_EQ(h.Probe(320, 40).r, 90) << scale;  // right redrawn
        EXPECT_EQ(h.Probe(380, 100).g, 255) << scale; // the control over it drawn again on top
        EXPECT_EQ(h.Probe(430, 140).g, 0) << scale;  // but only inside the region
        // Two dirty controls far apart are drawn as two areas: what lies between them stays.
        auto* between = new Swatch(IRECT(160, 20, 260, 120), {255, 0, 0, 90});
        h.UI().AttachControl(between);
        ASSERT_TRUE(h.Tick());
        between->mColour = {255, 0, 0, 250};
        left->mColour = {255, 60, 0, 0};
        left->SetDirty(false);
        right->SetDirty(false);
        ASSERT_TRUE(h.Tick());
        EXPECT_EQ(h.Probe(70, 70).r, 60) << scale;
        EXPECT_EQ(h.Probe(320, 40).r, 90) << scale;
        EXPECT_EQ(h.Probe(210, 70).b, 90) << scale; // not inside the rectangle around the two
        // Hiding a control draws its area again without it.
        left->Hide(true);
        ASSERT_TRUE(h.Tick());
        EXPECT_EQ(h.Probe(70, 70).r, 10) << scale;
        // A full frame after a resize.
        h.UI().Resize(720, 532, scale);
        ASSERT_TRUE(h.Tick());
        EXPECT_EQ(h.Probe(430, 140).g, 255) << scale;
    }
}

TEST(GraphicsDrawing, ASurfaceThatDropsItsPixelsAtASwapStillRedrawsOnlyTheDirtyAreas) {
    for (float scale : {1.f, 1.5f}) {
        EditorHarness h(scale);
        h.Platform().SetDropsFrame(true); // as a window's buffer swap does
        h.UI().AttachPanelBackground(IColor(255, 10, 10, 10));
        auto* left = new Swatch(IRECT(20, 20, 120, 120), {255, 200, 0, 0});
        auto* right = new Swatch(IRECT(300, 20, 400, 120), {255, 0, 200, 0});
        h.UI().AttachControl(left);
        h.UI().AttachControl(right);
        ASSERT_TRUE(h.Tick());
        for (int tick = 0; tick < 3; ++tick) {
            left->mColour = {255, 255, 255, 0};
            right->mColour = {255, uint8_t(90 + tick), 90, 90};
            right->SetDirty(false);
            ASSERT_TRUE(h.Tick());
            // The frame comes from the context's own copy: what was not redrawn is still there.
            EXPECT_EQ(h.Probe(70, 70).r, 200) << scale << ", tick " << tick;
            EXPECT_EQ(h.Probe(320, 40).r, 90 + tick) << scale << ", tick " << tick;
            EXPECT_EQ(h.Probe(600, 400).r, 10) << scale << ", tick " << tick;
        }
    }
}

namespace {

// Shapes drawn once into a layer and shown from it, or drawn straight into the frame: the two
// must give the same pixels. paints counts how often the shapes were drawn.
class LayeredShapes : public IControl {
public:
    LayeredShapes(const IRECT& r, bool layered, bool opaque) : IControl(r), mLayered(layered), mOpaque(opaque) {}
    bool IsDirty() override { return true; }
    void Draw(IGraphics& g) override {
        if (!mLayered) {
            Shapes(g);
            return;
        }
        if (!g.CheckLayer(mLayer)) {
            g.StartLayer(this, mRECT);
            Shapes(g);
            mLayer = g.EndLayer();
        }
        g.DrawLayer(mLayer, mOpaque);
    }
    void Shapes(IGraphics& g) {
        ++paints;
        if (mOpaque) g.FillRect(mGround, mRECT);
        g.FillCircle({120, 250, 180, 40}, mRECT.MW(), mRECT.MH(), mRECT.H() / 3);
        g.DrawDottedLine({90, 250, 250, 250}, mRECT.L, mRECT.MH() + 7, mRECT.R, mRECT.MH() + 7, 1.f, 3.f);
        g.PathClear();
        g.PathMoveTo(mRECT.L + 5, mRECT.B - 5);
        g.PathLineTo(mRECT.MW(), mRECT.T + 5);
        g.PathLineTo(mRECT.R - 5, mRECT.B - 10);
        g.PathStroke(IColor{200, 250, 250, 250}, 1.5f);
        g.DrawText(IText(12.f, {200, 250, 250, 250}), "LAYER 1.0k", mRECT);
    }
    ILayerPtr mLayer;
    IColor mGround{255, 14, 14, 14};
    int paints = 0;

private:
    bool mLayered, mOpaque;
};

} // namespace

TEST(GraphicsDrawing, ALayerIsDrawnOnceAndShownAsItWasDrawn) {
    // Odd edges, so the layer's pixels lie around the rectangle, not on it.
    const IRECT r(33.3f, 41.7f, 250.2f, 190.9f);
    for (float scale : {0.75f, 1.f, 1.5f, 2.f}) {
        for (bool opaque : {true, false}) {
            const std::string name = std::to_string(scale) + (opaque ? " opaque" : " translucent");
            EditorHarness direct(scale), layered(scale);
            LayeredShapes* shapes[2] = {};
            for (EditorHarness* h : {&direct, &layered}) {
                h->LoadFonts();
                h->UI().AttachPanelBackground(IColor(255, 10, 10, 10));
                h->UI().AttachControl(new IPanelControl(IRECT(20, 30, 300, 220), IColor(255, 20, 20, 20)));
                shapes[h == &layered] = new LayeredShapes(r, h == &layered, opaque);
                h->UI().AttachControl(shapes[h == &layered]);
                ASSERT_TRUE(h->Tick());
                ASSERT_TRUE(h->Tick());
            }
            int w = 0, hgt = 0, w2 = 0, h2 = 0;
            const std::vector<uint8_t> a = direct.Pixels(w, hgt), b = layered.Pixels(w2, h2);
            ASSERT_EQ(a.size(), b.size()) << name;
            int worst = 0;
            for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
            // The layer is drawn whole pixels apart from the frame, so an edge's coverage may round
            // the other way; a blended layer is rounded to 8 bits once more.
            EXPECT_LE(worst, 2) << name;

            LayeredShapes& s = *shapes[1];
            EXPECT_EQ(s.paints, 1) << name << ": drawn once, shown twice";
            const alvemorne::testing::Rgba before = layered.Probe(r.L + 4, r.T + 4);
            s.mGround = {255, 60, 14, 14};
            ASSERT_TRUE(layered.Tick());
            EXPECT_EQ(layered.Probe(r.L + 4, r.T + 4).r, before.r) << name << ": the layer's pixels, not a new drawing";
            s.mLayer->Invalidate();
            ASSERT_TRUE(layered.Tick());
            EXPECT_EQ(s.paints, 2) << name;
            if (opaque) {
                EXPECT_EQ(layered.Probe(r.L + 4, r.T + 4).r, 60) << name;
            }
            // A new scale makes the layer again.
            layered.UI().Resize(720, 532, scale == 1.f ? 1.5f : 1.f);
            ASSERT_TRUE(layered.Tick());
            EXPECT_EQ(s.paints, 3) << name;
        }
    }
}

TEST(GraphicsDrawing, ScreenshotsArePngFilesOfTheFrameSize) {
    EditorHarness h(2.f);
    h.UI().AttachPanelBackground(IColor(255, 10, 10, 10));
    h.Tick();
    // Unique per process: the sanitizer suites may run the same test at once.
    const std::string path = ::testing::TempDir() + "/alvemorne_shot_" + std::to_string(getpid()) + ".png";
    ASSERT_TRUE(h.SavePng(path));
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    unsigned char head[24] = {};
    ASSERT_EQ(std::fread(head, 1, sizeof head, f), sizeof head);
    std::fclose(f);
    EXPECT_EQ(std::memcmp(head, "\x89PNG\r\n\x1a\n", 8), 0);
    auto be32 = [&](int at) { return (head[at] << 24) | (head[at + 1] << 16) | (head[at + 2] << 8) | head[at + 3]; };
    EXPECT_EQ(be32(16), 1440);
    EXPECT_EQ(be32(20), 1064);
    std::remove(path.c_str());
    // A folder that does not exist is a failure, not a crash.
    EXPECT_FALSE(h.SavePng("/nonexistent-folder/shot.png"));
    EXPECT_FALSE(WritePng(path, {1, 2, 3}, 2, 2));
}

TEST(GraphicsDrawing, AnEditorScreenshotIsDrawnByItsLayoutAtTheScaleAsked) {
    alvemorne::testing::RecordingDelegate d;
    const std::string path = ::testing::TempDir() + "/alvemorne_editor_shot_" + std::to_string(getpid()) + ".png";
    auto layout = [](IGraphics& g) {
        g.LoadFont("Roboto-Regular", "Roboto-Regular.ttf");
        g.AttachPanelBackground(IColor(255, 10, 10, 10));
        g.AttachControl(new ITextControl(IRECT(14, 516, 706, 530), "Adapting", IText(12, {77, 250, 250, 250})));
    };
    std::string error;
    struct Case {
        float scale;
        bool ok;
        int widthPx;
    };
    for (const Case& c : {Case{1.f, true, 720}, Case{2.f, true, 1440}, Case{0.75f, true, 540}, Case{3.f, false, 0}, Case{0.5f, false, 0}}) {
        std::remove(path.c_str());
        iplug::igraphics::EditorScreenshotRequest r;
        r.scale = c.scale;
        EXPECT_EQ(WriteEditorScreenshot(d, r, layout, path, error), c.ok) << c.scale;
        FILE* f = std::fopen(path.c_str(), "rb");
        EXPECT_EQ(f != nullptr, c.ok) << c.scale;
        if (!f) continue;
        unsigned char head[24] = {};
        EXPECT_EQ(std::fread(head, 1, sizeof head, f), sizeof head);
        std::fclose(f);
        EXPECT_EQ((head[16] << 24) | (head[17] << 16) | (head[18] << 8) | head[19], c.widthPx) << c.scale;
    }
    iplug::igraphics::EditorScreenshotRequest r;
    EXPECT_FALSE(WriteEditorScreenshot(d, r, layout, "/nonexistent-folder/x.png", error));
    EXPECT_EQ(error, "could not write /nonexistent-folder/x.png");
    std::remove(path.c_str());
}
