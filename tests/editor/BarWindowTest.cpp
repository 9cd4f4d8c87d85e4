// The preset bar and the learn pill in a host's window: the product's module loaded through its
// factory by the test host, its editor in the host's X11 window under a private Xvfb, driven by
// XTest clicks and keys, with a user data folder of the test's own. What the plug-in did is read
// on the host's side: the files it wrote, its tool messages, its parameters, the pixels it drew.
// gtest comes before the X headers, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>

#include "BundleLoader.h"
#include "EditorWindow.h"
#include "PngFile.h"
#include "TempFolder.h"
#include "TestFiles.h"
#include "ToolProtocol.h"
#include "Vst3Host.h"
#include "XInput.h"
#include "XServer.h"
#include "XServerEnvironment.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace alvemorne;
using namespace alvemorne::vst3host;
namespace fs = std::filesystem;
namespace ap = alvemorne::plugin;

// Where the layout puts what these tests press, in base units (the window opens at scale 1).
struct Point {
    int x, y;
};
constexpr Point kSaveAs{391, 16};
constexpr Point kNamePill{147, 16};
constexpr Point kLearnPill{526, 64};
constexpr Point kLearnDot{481, 64}; // the pill's status dot
constexpr Point kAmountKnob{172, 380};
constexpr int kAmountId = 0;

struct PresetStatus {
    bool modified = false;
    std::string name;
};

class BarWindow : public ::testing::Test {
protected:
    void SetUp() override {
        test::ClearXErrors();
        mData.TurnUpdatesOff();
        mOldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        // A stand-in for the desktop's chooser: it answers with the reference file.
        WriteNoiseWav(mDir / "mix.wav");
        const std::string zenity = mDir.File("zenity");
        std::ofstream(zenity) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << zenity << ".args'\nprintf '%s\\n' '"
                              << mDir.File("mix.wav") << "'\n";
        chmod(zenity.c_str(), 0755);
        setenv("PATH", (mDir.Path().string() + ":/usr/bin:/bin").c_str(), 1);

        mPlugin = test::MakeEffect(ALVEMORNE_BUNDLE);
        ASSERT_NE(mPlugin, nullptr);
        ASSERT_TRUE(mPlugin->Prepare(44100, kBlock, false));
        std::string error;
        mWindow = EditorWindow::Open(*mPlugin, error);
        ASSERT_NE(mWindow, nullptr) << error;
        ASSERT_TRUE(mWindow->RunUntil([&] { return mWindow->PluginWindowId() != 0 && Drawn(); }, 10000))
            << "no first frame";
    }
    void TearDown() override {
        mWindow.reset();
        mPlugin.reset();
        setenv("PATH", mOldPath.c_str(), 1);
        EXPECT_EQ(test::XErrorCount(), 0) << test::LastXError();
    }

    ::Display* Display() const { return static_cast<::Display*>(mWindow->XDisplay()); }
    unsigned long Pixel(Point p) const { return test::PixelOf(Display(), mWindow->PluginWindowId(), p.x, p.y); }
    // The editor's background in the bottom-left corner: the first frame is on the screen.
    bool Drawn() const { return test::PixelOf(Display(), mWindow->PluginWindowId(), 4, 528) == 0x0A0A0A; }
    // The pixels (0xRRGGBB) of a rectangle of the plug-in's window as the server shows it.
    std::vector<unsigned long> Pixels(int l, int t, int r, int b) const {
        std::vector<unsigned long> px;
        XImage* image = XGetImage(Display(), mWindow->PluginWindowId(), l, t, unsigned(r - l), unsigned(b - t),
                                  AllPlanes, ZPixmap);
        if (!image) return px;
        for (int y = 0; y < b - t; ++y)
            for (int x = 0; x < r - l; ++x) px.push_back(XGetPixel(image, x, y) & 0xFFFFFF);
        XDestroyImage(image);
        return px;
    }
    // The plug-in's window as a PNG file in ALVEMORNE_SCREENSHOT_DIR, when that is set.
    void Shot(const std::string& name) const {
        const char* dir = std::getenv("ALVEMORNE_SCREENSHOT_DIR");
        if (!dir) return;
        const auto [w, h] = mWindow->PluginWindowSize();
        const std::vector<unsigned long> px = Pixels(0, 0, w, h);
        std::vector<uint8_t> rgba;
        for (const unsigned long p : px) rgba.insert(rgba.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), 255});
        iplug::igraphics::WritePng(std::string(dir) + "/" + name, rgba, w, h);
    }
    // The pointer away from everything, so nothing is drawn hovered.
    void PointerAway() {
        test::PointerTo(Display(), mWindow->PluginWindowId(), 700, 300);
        mWindow->RunFor(100);
    }

    void Click(Point p) {
        // Moved onto the point, so the editor sees the pointer arrive even when it was there.
        test::PointerTo(Display(), mWindow->PluginWindowId(), p.x + 3, p.y);
        mWindow->RunFor(30);
        test::PointerTo(Display(), mWindow->PluginWindowId(), p.x, p.y);
        mWindow->RunFor(30);
        test::PressButton(Display(), 1, true);
        mWindow->RunFor(30);
        test::PressButton(Display(), 1, false);
        mWindow->RunFor(60);
    }
    void Drag(Point from, Point to) {
        test::PointerTo(Display(), mWindow->PluginWindowId(), from.x, from.y);
        mWindow->RunFor(30);
        test::PressButton(Display(), 1, true);
        mWindow->RunFor(30);
        for (int i = 1; i <= 8; ++i) {
            test::PointerTo(Display(), mWindow->PluginWindowId(), from.x + (to.x - from.x) * i / 8,
                            from.y + (to.y - from.y) * i / 8);
            mWindow->RunFor(20);
        }
        test::PressButton(Display(), 1, false);
        mWindow->RunFor(60);
    }
    void Key(KeySym key, int times = 1) {
        for (int i = 0; i < times; ++i) {
            test::TypeKey(Display(), key);
            mWindow->RunFor(30);
        }
    }
    void Type(const std::string& text) {
        for (const char c : text) {
            if (c == ' ') {
                test::TypeKey(Display(), XK_space);
            } else {
                const char lower[2] = {char(std::tolower(static_cast<unsigned char>(c))), 0};
                test::TypeKey(Display(), XStringToKeysym(lower), std::isupper(static_cast<unsigned char>(c)) != 0);
            }
            mWindow->RunFor(20);
        }
    }

    // Audio blocks of white noise (0: silence) on the host's side, the editor's loop between them.
    void Play(double seconds, float amplitude) {
        const int blocks = int(seconds * 44100 / kBlock);
        for (int b = 0; b < blocks; ++b) {
            for (int c = 0; c < 2; ++c)
                for (float& v : mIn[c]) v = amplitude * mNoise(mRng);
            float* ins[2] = {mIn[0].data(), mIn[1].data()};
            float* outs[2] = {mOut[0].data(), mOut[1].data()};
            ASSERT_TRUE(mPlugin->Process(ins, outs, kBlock));
            if (b % 2 == 1) mWindow->RunFor(1);
        }
        mWindow->RunFor(50);
    }
    // Plays silence until done holds (at most timeoutSeconds).
    bool PlayUntil(const std::function<bool()>& done, double timeoutSeconds) {
        for (double t = 0; t < timeoutSeconds; t += 0.05) {
            if (done()) return true;
            Play(0.05, 0.f);
        }
        return done();
    }

    PresetStatus Preset() {
        std::vector<uint8_t> reply;
        EXPECT_TRUE(mPlugin->SendToolMessage(ap::kToolPresetStatus, {}, &reply));
        PresetStatus s;
        if (reply.size() < 4) return s;
        int32_t modified = 0;
        std::memcpy(&modified, reply.data(), 4);
        s.modified = modified != 0;
        s.name.assign(reply.begin() + 4, reply.end());
        return s;
    }
    ap::ToolAnalysis Analysis() {
        std::vector<uint8_t> reply;
        EXPECT_TRUE(mPlugin->SendToolMessage(ap::kToolReadAnalysis, {}, &reply));
        ap::ToolAnalysis a{};
        if (reply.size() == sizeof a) std::memcpy(&a, reply.data(), sizeof a);
        return a;
    }
    std::string TargetSource() {
        std::vector<uint8_t> reply;
        EXPECT_TRUE(mPlugin->SendToolMessage(ap::kToolTargetSource, {}, &reply));
        return std::string(reply.begin(), reply.end());
    }
    int32_t ReferenceStatus() {
        std::vector<uint8_t> reply;
        EXPECT_TRUE(mPlugin->SendToolMessage(ap::kToolReferenceStatus, {}, &reply));
        int32_t status = -1;
        if (reply.size() >= 4) std::memcpy(&status, reply.data(), 4);
        return status;
    }
    std::string Args(const std::string& name) {
        std::ifstream in(mDir.File(name + ".args"));
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    static void WriteNoiseWav(const fs::path& file) {
        test::AudioData audio;
        audio.sampleRate = 44100;
        audio.channels = 1;
        std::mt19937 rng(3);
        std::uniform_real_distribution<double> noise(-0.2, 0.2);
        audio.interleaved.resize(5 * 44100);
        for (double& v : audio.interleaved) v = noise(rng);
        std::string error;
        ASSERT_TRUE(test::WriteWavFile(file.string(), audio, error)) << error;
    }

    static constexpr int kBlock = 512;
    test::TempDataHome mData;
    test::TempFolder mDir;
    std::string mOldPath;
    std::unique_ptr<Plugin> mPlugin;
    std::unique_ptr<EditorWindow> mWindow;
    std::vector<float> mIn[2] = {std::vector<float>(kBlock), std::vector<float>(kBlock)};
    std::vector<float> mOut[2] = {std::vector<float>(kBlock), std::vector<float>(kBlock)};
    std::mt19937 mRng{1};
    std::uniform_real_distribution<float> mNoise{-1.f, 1.f};
};

TEST_F(BarWindow, SaveAPresetChangeAKnobSeeTheMarkLoadItBack) {
    Click(kSaveAs);
    Type("Warm");
    Key(XK_Return);
    ASSERT_TRUE(PlayUntil([&] { return fs::exists(mData.Presets() / "Warm.mwpreset"); }, 3)) << "saved from the bar";
    ASSERT_TRUE(PlayUntil([&] { return Preset().name == "Warm"; }, 3));
    EXPECT_FALSE(Preset().modified);
    const double saved = mPlugin->GetNormalized(kAmountId);
    PointerAway();
    const std::vector<unsigned long> unmarked = Pixels(42, 6, 253, 26);

    Drag(kAmountKnob, {kAmountKnob.x, kAmountKnob.y - 40});
    EXPECT_GT(mPlugin->GetNormalized(kAmountId), saved) << "the host saw the knob turn";
    ASSERT_TRUE(PlayUntil([&] { return Preset().modified; }, 3)) << "the mark";
    PointerAway();
    Shot("window-marked.png");
    EXPECT_NE(Pixels(42, 6, 253, 26), unmarked) << "the name pill now reads Warm*";

    // The preset menu: Factory presets, a separator, Warm; chosen with the keys.
    Click(kNamePill);
    Key(XK_Down, 2);
    Key(XK_Return);
    ASSERT_TRUE(PlayUntil([&] { return !Preset().modified; }, 3)) << "the mark goes";
    EXPECT_EQ(Preset().name, "Warm");
    EXPECT_NEAR(mPlugin->GetNormalized(kAmountId), saved, 1e-9) << "the knob returns";
    PointerAway();
    EXPECT_EQ(Pixels(42, 6, 253, 26), unmarked) << "the name pill reads Warm again";
}

TEST_F(BarWindow, LearnFromTheInputWhileNoisePlays) {
    const unsigned long idleDot = Pixel(kLearnDot);
    Click(kLearnPill);
    Key(XK_Down); // "Learn from input"
    Key(XK_Return);
    bool sawLearning = false, sawHalfway = false;
    for (int i = 0; i < 200 && !Analysis().targetPresent; ++i) {
        Play(0.05, 0.3f);
        const ap::ToolAnalysis a = Analysis();
        if (a.learning) {
            sawLearning = true;
            if (a.learnProgress > 0.3 && a.learnProgress < 0.7) {
                if (!sawHalfway) Shot("window-learning.png");
                sawHalfway = true;
                EXPECT_NE(Pixel(kLearnDot), idleDot) << "the dot shows the learning";
            }
        }
    }
    EXPECT_TRUE(sawLearning);
    EXPECT_TRUE(sawHalfway) << "the progress was seen on the way";
    Shot("window-learned-from-input.png");
    ASSERT_TRUE(Analysis().targetPresent) << "the learned target";
    EXPECT_FALSE(Analysis().learning);
    mWindow->RunFor(100);
    EXPECT_EQ(Pixel(kLearnDot), 0x15E879u) << "the dot in the accent colour";
    EXPECT_EQ(TargetSource(), "") << "learned from the input";
}

TEST_F(BarWindow, LearnFromAReferenceFileSaveTheTargetClearItLoadItBack) {
    Click(kLearnPill);
    Key(XK_Down, 2); // "Learn from reference file…"
    Key(XK_Return);
    ASSERT_TRUE(PlayUntil([&] { return TargetSource() == "mix.wav" && Analysis().targetPresent; }, 30))
        << "learned through the chooser";
    EXPECT_EQ(ReferenceStatus(), ap::kReferenceIdle);
    Shot("window-learned-from-file.png");
    EXPECT_NE(Args("zenity").find("*.flac"), std::string::npos) << Args("zenity");
    mWindow->RunFor(100);
    EXPECT_EQ(Pixel(kLearnDot), 0x15E879u);

    // "Save target…": Learn from input, Learn from reference file, Factory targets, Save target
    // (Load target has nothing to load yet).
    Click(kLearnPill);
    Key(XK_Down, 4);
    Key(XK_Return);
    Key(XK_Return); // the suggested name, mix
    ASSERT_TRUE(PlayUntil([&] { return fs::exists(mData.Targets() / "mix.mwtarget"); }, 3)) << "saved on the idle tick";

    // "Clear learned target": the last item.
    Click(kLearnPill);
    Key(XK_Up);
    Key(XK_Return);
    ASSERT_TRUE(PlayUntil([&] { return !Analysis().targetPresent; }, 3)) << "cleared";
    mWindow->RunFor(100);
    const unsigned long idleDot = Pixel(kLearnDot);
    EXPECT_NE(idleDot, 0x15E879u);

    // "Load target" > mix.
    Click(kLearnPill);
    Key(XK_Down, 4);
    Key(XK_Right);
    Key(XK_Return);
    ASSERT_TRUE(PlayUntil([&] { return Analysis().targetPresent; }, 3)) << "loaded back";
    EXPECT_EQ(TargetSource(), "mix");
    mWindow->RunFor(100);
    EXPECT_EQ(Pixel(kLearnDot), 0x15E879u);
}

} // namespace
