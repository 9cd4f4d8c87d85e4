// The tone display in the real module's editor, in the test host's window under a private Xvfb
// with XTest input: dragging a user band node, the wheel on a pre-EQ node's Q and a value typed
// on the edit card each reach the host as one gesture per parameter, and the values change.
// gtest comes before the X headers, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>

#include "BundleLoader.h"
#include "EditorWindow.h"
#include "Parameters.h"
#include "Vst3Host.h"
#include "XInput.h"
#include "XServer.h"
#include "XServerEnvironment.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace alvemorne;
using namespace alvemorne::vst3host;
using namespace alvemorne::plugin;

// Base units of the layout to the editor window's pixels.
float X(double hz) { return float(30 + 660 * std::log10(hz / 20) / 3); }
float Y(double db, double scaleDb = 20) { return float(210 - db / scaleDb * 92); }

class ToneDisplayWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::ClearXErrors();
        plug = test::MakeEffect(ALVEMORNE_BUNDLE);
        ASSERT_NE(plug, nullptr);
        std::string error;
        window = EditorWindow::Open(*plug, error);
        ASSERT_NE(window, nullptr) << error;
        ASSERT_TRUE(window->RunUntil([&] { return window->PluginWindowId() != 0; }, 5000));
        window->RunFor(150); // the first frames
        scale = float(window->PluginWindowSize().first) / 720.f;
        plug->Handler().ClearEdits();
    }
    void TearDown() override {
        window.reset();
        EXPECT_EQ(test::XErrorCount(), 0) << test::LastXError();
    }

    ::Display* Dpy() { return static_cast<::Display*>(window->XDisplay()); }
    int Px(float v) const { return int(std::lround(v * scale)); }
    void MoveTo(float x, float y) {
        test::PointerTo(Dpy(), window->PluginWindowId(), Px(x), Px(y));
        window->RunFor(40);
    }
    void Button(unsigned button, bool down) {
        test::PressButton(Dpy(), button, down);
        window->RunFor(30);
    }
    void Click(float x, float y) {
        MoveTo(x, y);
        Button(1, true);
        Button(1, false);
    }
    void Drag(float x0, float y0, float x1, float y1) {
        MoveTo(x0, y0);
        Button(1, true);
        for (int i = 1; i <= 8; ++i) MoveTo(x0 + (x1 - x0) * float(i) / 8, y0 + (y1 - y0) * float(i) / 8);
        Button(1, false);
    }
    double Plain(int param) const { return plug->ToPlain(uint32_t(param), plug->GetNormalized(uint32_t(param))); }
    // Waits until the host has seen this many gesture ends.
    bool Ends(int count) {
        return window->RunUntil(
            [&] {
                int ends = 0;
                for (const Edit& e : plug->Handler().Edits()) ends += e.kind == Edit::kEnd;
                return ends >= count;
            },
            5000);
    }
    // Begins, performs and ends per parameter, with every perform inside its parameter's gesture.
    struct Gesture {
        int begins = 0, performs = 0, ends = 0;
        bool performOutside = false;
    };
    std::map<uint32_t, Gesture> Gestures() const {
        std::map<uint32_t, Gesture> g;
        std::map<uint32_t, bool> open;
        for (const Edit& e : plug->Handler().Edits()) {
            Gesture& x = g[e.id];
            if (e.kind == Edit::kBegin) ++x.begins, open[e.id] = true;
            if (e.kind == Edit::kEnd) ++x.ends, open[e.id] = false;
            if (e.kind == Edit::kPerform) {
                ++x.performs;
                if (!open[e.id]) x.performOutside = true;
            }
        }
        return g;
    }

    std::unique_ptr<Plugin> plug;
    std::unique_ptr<EditorWindow> window;
    float scale = 1;
};

TEST_F(ToneDisplayWindowTest, DraggingABandNodeMovesItsFrequencyAndTarget) {
    const float x = X(120), y = Y(0);
    Drag(x, y, x + 55, y - 23); // a quarter decade right, 5 dB up
    ASSERT_TRUE(Ends(2));
    EXPECT_NEAR(Plain(kParamLowFreq), 120 * std::pow(10, 55 / 220.0), 3);
    EXPECT_NEAR(Plain(kParamLowTarget), 5, 0.5);
    const auto g = Gestures();
    for (int p : {kParamLowTarget, kParamLowFreq}) {
        ASSERT_TRUE(g.count(uint32_t(p))) << p;
        EXPECT_EQ(g.at(uint32_t(p)).begins, 1) << p;
        EXPECT_EQ(g.at(uint32_t(p)).ends, 1) << p;
        EXPECT_GE(g.at(uint32_t(p)).performs, 1) << p;
        EXPECT_FALSE(g.at(uint32_t(p)).performOutside) << p;
    }
    EXPECT_EQ(g.size(), 2u) << "no other parameter moved";
}

TEST_F(ToneDisplayWindowTest, TheWheelStepsAPreEqNodesQ) {
    Click(380, 125); // the PRE-EQ tab
    plug->Handler().ClearEdits();
    const double before = Plain(kParamPreEQ2Q);
    MoveTo(X(400), Y(0, 13));
    Button(4, true); // one notch away from the user
    Button(4, false);
    ASSERT_TRUE(Ends(1));
    EXPECT_NEAR(Plain(kParamPreEQ2Q), before * 1.1, 0.01);
    const auto g = Gestures();
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g.at(uint32_t(kParamPreEQ2Q)).begins, 1);
    EXPECT_EQ(g.at(uint32_t(kParamPreEQ2Q)).ends, 1);
}

TEST_F(ToneDisplayWindowTest, AValueTypedOnTheCardCommits) {
    // Hovering the Presence node shows its card above it; its Target row is the second row.
    MoveTo(X(3000), Y(0));
    const float cardL = X(3000) - 78, cardT = 210 - 15 - 58, cardR = cardL + 156;
    const float rowX = cardR - 33, rowY = cardT + 28;
    MoveTo(rowX, rowY);
    test::DoubleClickButton(Dpy(), 1); // a double click on a row opens its entry
    window->RunFor(100);
    for (int i = 0; i < 8; ++i) test::TypeKey(Dpy(), XK_BackSpace);
    for (KeySym k : {XK_minus, XK_4, XK_comma, XK_5}) test::TypeKey(Dpy(), k);
    test::TypeKey(Dpy(), XK_Return);
    ASSERT_TRUE(Ends(1));
    EXPECT_NEAR(Plain(kParamPresenceTarget), -4.5, 1e-6);
    const auto g = Gestures();
    ASSERT_TRUE(g.count(uint32_t(kParamPresenceTarget)));
    EXPECT_EQ(g.at(uint32_t(kParamPresenceTarget)).begins, 1);
    EXPECT_EQ(g.at(uint32_t(kParamPresenceTarget)).performs, 1);
    EXPECT_EQ(g.at(uint32_t(kParamPresenceTarget)).ends, 1);
}

} // namespace
