// The editor's own controls in a host's window: the real Alvemorne module through its factory,
// the test host's editor mode under a private Xvfb, XTest input, the host's side read back: a
// knob turned and reset, typed values committed on the captions, a window size from the kebab
// menu and a corner drag resizing the host's window, the meters following the audio.
// gtest comes before the X headers, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>

#include "EditorWindow.h"
#include "ModuleTestKit.h"
#include "TempFolder.h"
#include "XInput.h"
#include "XServer.h"
#include "XServerEnvironment.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace alvemorne;
using namespace alvemorne::vst3host;
namespace ap = alvemorne::plugin;

constexpr unsigned long kBackground = 0x0A0A0A;
constexpr unsigned long kAccent = 0x15E879; // "DAW color" without a host colour: its green row

class ControlsWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        mData.TurnUpdatesOff();
        test::ClearXErrors();
        mPlugin = test::MakeAlvemorne();
        ASSERT_NE(mPlugin, nullptr);
        std::string error;
        mWindow = EditorWindow::Open(*mPlugin, error);
        ASSERT_NE(mWindow, nullptr) << error;
        ASSERT_TRUE(mWindow->RunUntil([&] { return mWindow->PluginWindowId() != 0 && Drawn(); }, 5000));
    }
    void TearDown() override {
        mWindow.reset();
        EXPECT_EQ(test::XErrorCount(), 0) << test::LastXError();
    }

    ::Display* Display() { return static_cast<::Display*>(mWindow->XDisplay()); }
    unsigned long Pixel(int x, int y) { return test::PixelOf(Display(), mWindow->PluginWindowId(), x, y); }
    bool Drawn() {
        const auto [width, height] = mWindow->PluginWindowSize();
        return width > 0 && Pixel(3, height - 3) == kBackground;
    }
    void MoveTo(int x, int y) {
        test::PointerTo(Display(), mWindow->PluginWindowId(), x, y);
        mWindow->RunFor(30);
    }
    void Button(bool down) {
        test::PressButton(Display(), 1, down);
        mWindow->RunFor(30);
    }
    void Click(int x, int y) {
        MoveTo(x, y);
        Button(true);
        Button(false);
    }
    void Key(KeySym k, bool shift = false) {
        test::TypeKey(Display(), k, shift);
        mWindow->RunFor(20);
    }
    void Modifier(KeySym k, bool down) {
        XTestFakeKeyEvent(Display(), XKeysymToKeycode(Display(), k), down ? True : False, CurrentTime);
        XSync(Display(), False);
    }
    // A press, a movement in steps and a release, in window pixels.
    void Drag(int x0, int y0, int x1, int y1, int steps = 8) {
        MoveTo(x0, y0);
        Button(true);
        for (int i = 1; i <= steps; ++i) {
            test::PointerTo(Display(), mWindow->PluginWindowId(), x0 + (x1 - x0) * i / steps,
                            y0 + (y1 - y0) * i / steps);
            mWindow->RunFor(20);
        }
        Button(false);
    }
    bool GestureEnded() {
        return mWindow->RunUntil(
            [&] {
                const auto e = mPlugin->Handler().Edits();
                return !e.empty() && e.back().kind == Edit::kEnd;
            },
            5000);
    }
    // Begins, performs and ends the host saw for a parameter since the last ClearEdits.
    std::vector<int> Counts(int param) {
        std::vector<int> n(3, 0);
        for (const Edit& e : mPlugin->Handler().Edits())
            if (e.id == uint32_t(param) && e.kind <= Edit::kEnd) ++n[size_t(e.kind)];
        return n;
    }
    void TypeText(const std::string& text) {
        for (char c : text) {
            switch (c) {
            case '-': Key(XK_minus); break;
            case ',': Key(XK_comma); break;
            case '.': Key(XK_period); break;
            case 'k': Key(XK_k); break;
            default: Key(XK_0 + (c - '0')); break;
            }
        }
    }

    test::TempDataHome mData;
    std::unique_ptr<Plugin> mPlugin;
    std::unique_ptr<EditorWindow> mWindow;
};

TEST_F(ControlsWindowTest, TheAmountKnobTurnsFinelyWithCtrlAndResetsOnADoubleClick) {
    const double before = mPlugin->GetNormalized(ap::kParamAmount);
    mPlugin->Handler().ClearEdits();
    Drag(172, 366, 172, 306);
    ASSERT_TRUE(GestureEnded());
    const double coarse = mPlugin->GetNormalized(ap::kParamAmount) - before;
    EXPECT_GT(coarse, 0.1) << "60 pixels up on a 76-pixel knob with gearing 4";
    EXPECT_EQ(Counts(ap::kParamAmount)[0], 1);
    EXPECT_EQ(Counts(ap::kParamAmount)[2], 1);

    const double mid = mPlugin->GetNormalized(ap::kParamAmount);
    mPlugin->Handler().ClearEdits();
    Modifier(XK_Control_L, true);
    Drag(172, 366, 172, 306);
    Modifier(XK_Control_L, false);
    ASSERT_TRUE(GestureEnded());
    const double fine = mPlugin->GetNormalized(ap::kParamAmount) - mid;
    EXPECT_GT(fine, 0.0);
    EXPECT_NEAR(fine, coarse / 10, coarse / 20) << "Ctrl turns ten times finer";

    mPlugin->Handler().ClearEdits();
    MoveTo(172, 366);
    test::DoubleClickButton(Display(), 1);
    ASSERT_TRUE(GestureEnded());
    EXPECT_NEAR(mPlugin->GetNormalized(ap::kParamAmount), 0.5, 1e-9) << "back to the default 50 %";
}

TEST_F(ControlsWindowTest, TypedValuesOnTheCaptionsCommitToTheHost) {
    struct Case {
        int param;
        int x, y; // the caption's centre
        const char* typed;
        double normalized;
    };
    const Case cases[] = {
        {ap::kParamOutput, 618, 430, "-3,5", (-3.5 + 24) / 48},
        {ap::kParamLPFreq, 661, 505, "1.5k", std::log(1.5) / std::log(20.0)},
        {ap::kParamMaxCut, 536, 430, "99", 1.0}, // above the maximum: the maximum
    };
    for (const Case& c : cases) {
        mPlugin->Handler().ClearEdits();
        Click(c.x, c.y);
        TypeText(c.typed);
        Key(XK_Return);
        ASSERT_TRUE(mWindow->RunUntil([&] { return Counts(c.param)[1] == 1 && Counts(c.param)[2] == 2; }, 5000))
            << c.typed;
        EXPECT_NEAR(mPlugin->GetNormalized(uint32_t(c.param)), c.normalized, 1e-6) << c.typed;
        // The click's own gesture and the commit's: every begin has its end, one value sent.
        EXPECT_EQ(Counts(c.param), (std::vector<int>{2, 1, 2})) << c.typed;
    }
}

TEST_F(ControlsWindowTest, AWindowSizeFromTheKebabMenuResizesTheHostsWindow) {
    const int before = mWindow->ResizeRequests();
    Click(690, 16); // the preset bar's kebab button
    // The accents (6 items), then "Window 0.75x", "Window 1x", "Window 1.25x", "Window 1.5x".
    for (int i = 0; i < 10; ++i) Key(XK_Down);
    Key(XK_Return);
    ASSERT_TRUE(mWindow->RunUntil([&] { return mWindow->WindowSize() == std::pair(1080, 798); }, 5000))
        << mWindow->WindowSize().first << "x" << mWindow->WindowSize().second;
    EXPECT_EQ(mWindow->ResizeRequests(), before + 1);
    EXPECT_EQ(mWindow->LastResizeRequest(), std::pair(1080, 798));
    EXPECT_TRUE(
        mWindow->RunUntil([&] { return mWindow->PluginWindowSize() == std::pair(1080, 798) && Drawn(); }, 5000));
}

TEST_F(ControlsWindowTest, ACornerDragResizesTheHostsWindow) {
    const int before = mWindow->ResizeRequests();
    Drag(712, 524, 712 + 72, 524 + 54, 12);
    ASSERT_TRUE(mWindow->RunUntil([&] { return std::abs(mWindow->WindowSize().first - 792) <= 2; }, 5000))
        << mWindow->WindowSize().first;
    EXPECT_NEAR(mWindow->WindowSize().second, 585, 2);
    EXPECT_GT(mWindow->ResizeRequests(), before);
    EXPECT_TRUE(mWindow->RunUntil([&] { return Drawn(); }, 5000));
    // A double click on the corner, now at 1.1x, returns to 720 x 532.
    MoveTo(int(712 * 1.1), int(524 * 1.1));
    test::DoubleClickButton(Display(), 1);
    EXPECT_TRUE(mWindow->RunUntil([&] { return mWindow->WindowSize() == std::pair(720, 532); }, 5000));
}

TEST_F(ControlsWindowTest, TheMetersFollowTheAudio) {
    // The input meter's track: x 58 .. 72, y 344 .. 436; a 0.5 sine's average lies at -9 dB, so
    // its bar reaches above y 380, and the readout shows a number.
    auto barPixels = [&] {
        int n = 0;
        for (int y = 350; y < 436; y += 2) n += Pixel(65, y) == kAccent;
        return n;
    };
    EXPECT_EQ(barPixels(), 0) << "no audio yet";
    ASSERT_TRUE(mPlugin->Prepare(48000, 256, false));
    std::atomic<bool> stop{false}, silent{false};
    std::thread audio([&] {
        std::vector<float> left(256), right(256);
        float* io[2] = {left.data(), right.data()};
        double phase = 0;
        while (!stop.load()) {
            const float amplitude = silent.load() ? 0.f : 0.5f;
            for (int i = 0; i < 256; ++i) {
                left[size_t(i)] = right[size_t(i)] = float(amplitude * std::sin(phase));
                phase += 2 * M_PI * 1000 / 48000;
            }
            mPlugin->Process(io, io, 256);
            std::this_thread::sleep_for(std::chrono::microseconds(5000)); // about real time
        }
    });
    const bool moved = mWindow->RunUntil([&] { return barPixels() > 15; }, 5000);
    EXPECT_TRUE(moved) << barPixels();
    // The held peak line stands at -6 dB: y 436 - 92 * 48 / 60 = 362.4.
    bool line = false;
    for (int y = 360; y <= 365; ++y) line = line || (Pixel(65, y) & 0xFF) > 0xC0;
    EXPECT_TRUE(line);
    // Silence goes on playing: the bar falls back.
    silent = true;
    const bool fell = mWindow->RunUntil([&] { return barPixels() == 0; }, 5000);
    stop = true;
    audio.join();
    EXPECT_TRUE(fell) << barPixels();
}

} // namespace
