// The product's editor in a host's window: the real Alvemorne module through its factory, the
// test host's editor mode under a private Xvfb, XTest input. What the editor did is read on the
// host's side; any X error fails the test.
// gtest comes before the X headers, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>

#include "EditorWindow.h"
#include "ModuleTestKit.h"
#include "TempFolder.h"
#include "XInput.h"
#include "XServer.h"
#include "XServerEnvironment.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace alvemorne;
using namespace alvemorne::vst3host;

// The editor's background, (10, 10, 10), in its bottom-left corner.
constexpr unsigned long kBackground = 0x0A0A0A;
// The AMOUNT knob's centre in base units.
constexpr int kAmountX = 172, kAmountY = 366;

// Each test makes its own plug-in, opens its editor in the test host's window and sends pointer
// input through the X server, then checks the edits, sizes and state the host received. Open()
// returns only after it has waited for a first frame, so that input finds a drawn editor. The
// window is declared after the plug-in in each test and is therefore destroyed before it, as it
// must be, since it works on that plug-in.
class ProductEditorWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        mData.TurnUpdatesOff();
        // The error count outlasts a single test, so errors from an earlier one must not be
        // counted here.
        test::ClearXErrors();
    }
    // Runs after the test body's own variables are gone, so X errors raised while the window
    // closes are counted too.
    void TearDown() override { EXPECT_EQ(test::XErrorCount(), 0) << test::LastXError(); }

    static ::Display* Display(EditorWindow& w) { return static_cast<::Display*>(w.XDisplay()); }

    static bool Drawn(EditorWindow& w) {
        const auto [width, height] = w.PluginWindowSize();
        // The width is tested first, so no pixel is read from a window without a size. The pixel
        // lies 3 from the left and 3 above the bottom, and its y follows the height at each window
        // size.
        return width > 0 && test::PixelOf(Display(w), w.PluginWindowId(), 3, height - 3) == kBackground;
    }

    std::unique_ptr<EditorWindow> Open(Plugin& p) {
        std::string error;
        auto w = EditorWindow::Open(p, error);
        // EXPECT and not ASSERT, which works only in functions returning void. The caller gets the
        // null pointer and has to stop the test itself.
        EXPECT_NE(w, nullptr) << error;
        if (w) {
            EXPECT_TRUE(w->RunUntil([&] { return w->PluginWindowId() != 0 && Drawn(*w); }, 5000)) << "no first frame";
        }
        return w;
    }

    // Presses at a point, moves up by dy in steps and releases, in window pixels; runs until the
    // host saw the gesture end.
    static bool DragUp(EditorWindow& w, Plugin& p, int x, int y, int dy) {
        ::Display* d = Display(w);
        test::PointerTo(d, w.PluginWindowId(), x, y);
        w.RunFor(30);
        test::PressButton(d, 1, true);
        w.RunFor(30);
        for (int i = 1; i <= 8; ++i) {
            // Multiplies before dividing, so the last step lands exactly on y - dy: with dy = 60
            // the steps are 7, 15, 22, 30, 37, 45, 52 and 60 pixels up.
            test::PointerTo(d, w.PluginWindowId(), x, y - dy * i / 8);
            w.RunFor(20);
        }
        test::PressButton(d, 1, false);
        // Any end at the back of the list satisfies this, so callers clear the edits before the
        // drag; an end left from an earlier gesture would stop the wait too soon.
        return w.RunUntil(
            [&] {
                const auto e = p.Handler().Edits();
                return !e.empty() && e.back().kind == Edit::kEnd;
            },
            5000);
    }

    test::TempDataHome mData;
};

TEST_F(ProductEditorWindowTest, TheViewAnswersAsHostsAndValidatorsExpect) {
    auto p = test::MakeAlvemorne();
    ASSERT_NE(p, nullptr);
    // The view comes with a reference that belongs to the caller, given back by release() at the
    // end of the test.
    Steinberg::IPlugView* view = p->Controller()->createView(Steinberg::Vst::ViewType::kEditor);
    ASSERT_NE(view, nullptr) << "createView(\"editor\") gives a view";
    EXPECT_EQ(view->isPlatformTypeSupported(Steinberg::kPlatformTypeX11EmbedWindowID), Steinberg::kResultTrue);
    Steinberg::ViewRect size;
    ASSERT_EQ(view->getSize(&size), Steinberg::kResultTrue);
    EXPECT_EQ(size.getWidth(), 720);
    EXPECT_EQ(size.getHeight(), 532);
    EXPECT_EQ(view->canResize(), Steinberg::kResultTrue);
    struct Case {
        int w, h, expectW, expectH;
    };
    for (const Case& c : {Case{100, 100, 540, 399}, Case{2000, 2000, 1440, 1064}, Case{800, 800, 800, 591},
                          Case{1080, 798, 1080, 798}}) {
        Steinberg::ViewRect r(0, 0, c.w, c.h);
        // The view answers true even for a size it does not accept, and writes the nearest fitting
        // one into the rectangle: 800 x 800 comes back as 800 x 591.
        EXPECT_EQ(view->checkSizeConstraint(&r), Steinberg::kResultTrue);
        EXPECT_EQ(r.getWidth(), c.expectW) << c.w << "x" << c.h;
        EXPECT_EQ(r.getHeight(), c.expectH) << c.w << "x" << c.h;
    }
    EXPECT_EQ(p->Controller()->createView("not-an-editor"), nullptr);
    view->release();
}

TEST_F(ProductEditorWindowTest, TheEditorOpensAndItsAmountKnobSendsOneGestureToTheHost) {
    auto p = test::MakeAlvemorne();
    ASSERT_NE(p, nullptr);
    auto w = Open(*p);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->WindowSize(), std::pair(720, 532));
    EXPECT_EQ(w->PluginWindowSize(), std::pair(720, 532));
    const double before = p->GetNormalized(plugin::kParamAmount);
    p->Handler().ClearEdits();
    ASSERT_TRUE(DragUp(*w, *p, kAmountX, kAmountY, 60));
    const auto edits = p->Handler().Edits();
    // The least a turned knob can send is a begin, one value and an end.
    ASSERT_GE(edits.size(), 3u);
    EXPECT_EQ(edits.front().kind, Edit::kBegin);
    int begins = 0, ends = 0;
    for (const Edit& e : edits) {
        // Checked for every edit, so a drag that touched another parameter as well would fail.
        EXPECT_EQ(e.id, uint32_t(plugin::kParamAmount));
        begins += e.kind == Edit::kBegin;
        ends += e.kind == Edit::kEnd;
    }
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);
    EXPECT_GT(p->GetNormalized(plugin::kParamAmount), before + 0.05);
}

TEST_F(ProductEditorWindowTest, AHostResizedEditorComesBackAtThatSizeFromTheSavedState) {
    // Lives outside the block below, whose end closes the first editor and destroys its plug-in.
    // The second plug-in is a new object that is given the size through these bytes.
    std::vector<uint8_t> state;
    {
        auto p = test::MakeAlvemorne();
        ASSERT_NE(p, nullptr);
        auto w = Open(*p);
        ASSERT_NE(w, nullptr);
        // The width decides here: 1080 * 532 / 720 = 798, so two of the 800 rows asked for are
        // dropped.
        ASSERT_TRUE(w->ResizeByUser(1080, 800));
        EXPECT_EQ(w->WindowSize(), std::pair(1080, 798)) << "kept to 720 : 532";
        EXPECT_TRUE(w->RunUntil([&] { return w->PluginWindowSize() == std::pair(1080, 798) && Drawn(*w); }, 5000));
        // The knob is where the layout puts it, at one and a half times the pixels.
        p->Handler().ClearEdits();
        // At one and a half times the size, the knob's centre lies at 258, 549. The wait above is
        // needed first, as a press before the new layout is drawn could miss the knob.
        ASSERT_TRUE(DragUp(*w, *p, kAmountX * 3 / 2, kAmountY * 3 / 2, 60));
        EXPECT_EQ(p->Handler().Edits().front().id, uint32_t(plugin::kParamAmount));
        ASSERT_TRUE(p->GetState(state));
    }
    auto p = test::MakeAlvemorne();
    ASSERT_NE(p, nullptr);
    // Comes before Open(), because the editor is to appear at the saved size from the start.
    ASSERT_TRUE(p->SetState(state));
    auto w = Open(*p);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->WindowSize(), std::pair(1080, 798));
    EXPECT_EQ(w->PluginWindowSize(), std::pair(1080, 798));
}

TEST_F(ProductEditorWindowTest, TheEditorClosesAndOpensAgainCleanly) {
    auto p = test::MakeAlvemorne();
    ASSERT_NE(p, nullptr);
    // The window is closed at the end of each pass while the plug-in lives on, so anything an
    // editor left behind would add up over the ten passes.
    for (int i = 0; i < 10; ++i) {
        auto w = Open(*p);
        ASSERT_NE(w, nullptr) << "cycle " << i;
        w->RunFor(20);
    }
    // Read after the last window has closed but with the plug-in still alive. One handler left
    // behind per pass would make this 10; the one timer is the plug-in's own and does not depend
    // on an editor.
    EXPECT_EQ(p->Host().GetRunLoop()->EventHandlerCount(), 0);
    EXPECT_EQ(p->Host().GetRunLoop()->TimerCount(), 1) << "only the idle timer stays";
}

} // namespace
