// A small plug-in with an editor, built as a real bundle with the framework's view: a 400 x 300
// editor (resizable from 300 x 225 to 800 x 600 at 4:3) holding a knob on Gain and three
// buttons: choose a file, open a web page, scale the window to 1.5, and a text field. Its sizing hooks do what the
// product's do. A tool message reports what the editor saw, so a test reads it through the host.
#include "WindowTestPlug.h"

#include "IControls.h"
#include "IGraphics.h"
#include "IPlugVST3.h"
#include "PlugEntry.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

namespace alvemorne::windowtest {

namespace {

using namespace iplug::igraphics;

// A filled rectangle that runs its function when pressed.
class ActionButton final : public IControl {
public:
    ActionButton(const IRECT& r, IColor colour, std::function<void()> onPress)
        : IControl(r), mColour(colour), mOnPress(std::move(onPress)) {}
    void Draw(IGraphics& g) override { g.FillRect(mColour, mRECT); }
    void OnMouseDown(float, float, const IMouseMod&) override {
        // An empty function is skipped, since calling one would throw.
        if (mOnPress) mOnPress();
    }

private:
    IColor mColour;
    std::function<void()> mOnPress;
};

// A field that opens the editor's text entry when pressed and hands the committed text on.
class EntryField final : public IControl {
public:
    EntryField(const IRECT& r, std::function<void(const std::string&)> onCommit)
        : IControl(r), mOnCommit(std::move(onCommit)) {}
    void Draw(IGraphics& g) override { g.FillRect(IColor{255, 200, 200, 60}, mRECT); }
    // The entry starts with empty text. What the user commits comes back through
    // OnTextEntryCompletion.
    void OnMouseDown(float, float, const IMouseMod&) override { GetUI()->CreateTextEntry(*this, IText(), mRECT, ""); }
    void OnTextEntryCompletion(const char* str, int) override {
        // A null text is handed on as an empty string, because a std::string must not be built
        // from a null pointer.
        if (mOnCommit) mOnCommit(str ? str : "");
    }

private:
    std::function<void(const std::string&)> mOnCommit;
};

// Sizes pass through ConstrainEditorResize first. OnParentWindowResize then turns the corrected
// size into a draw scale and stores it, and MakeGraphics derives the starting scale from the
// editor size when an editor is made.
class WindowTestPlug final : public iplug::IPlugVST3 {
public:
    explicit WindowTestPlug(const iplug::InstanceInfo& info) : IPlugVST3(info, iplug::PluginConfig()) {
        GetParam(kGain)->InitDouble("Gain", 0, -24, 24, 0.1, "dB");
        GetParam(kMix)->InitDouble("Mix", 50, 0, 100, 1, "%");
        // Both functions are only stored here. They capture this, so they are valid as long as the
        // plug-in is.
        mMakeGraphicsFunc = [this] { return MakeGraphics(); };
        mLayoutFunc = [this](IGraphics* g) { Layout(*g); };
    }

    void ProcessBlock(double** inputs, double** outputs, int nFrames) override {
        // Decibels become a linear factor, read once per block: 0 dB gives 1, 24 dB about 15.85
        // and -24 dB about 0.063.
        const double gain = std::pow(10.0, GetParam(kGain)->Value() / 20.0);
        const int nIn = NChannelsConnected(iplug::kInput);
        // Every output channel is written. Those without a connected input get zeros, so with one
        // input connected the second output is silent and keeps no old samples.
        for (int c = 0; c < MaxNChannels(iplug::kOutput); ++c)
            for (int i = 0; i < nFrames; ++i) outputs[c][i] = c < nIn ? inputs[c][i] * gain : 0.0;
    }

    void OnIdle() override { ++mIdleTicks; }
    void OnUIOpen() override { ++mOpens; }
    void OnUIClose() override { ++mCloses; }

    // Corrects the size in place and returns true only if it was acceptable as given. At scale 1 a
    // request of 500 x 400 is within the limits but too tall for 4:3, so it becomes 500 x 375 and
    // the result is false.
    bool ConstrainEditorResize(int& width, int& height) override {
        const iplug::Config& c = GetConfig();
        const float s = GetUI() ? GetUI()->GetPlatformWindowScale() : 1.f;
        // The maximum grows with the window scale, for example to 1600 x 1200 at scale 2, while
        // the minimum stays as configured. Without an open editor the scale counts as 1.
        const int maxW = s > 1.f ? int(std::lroundf(s * float(c.plugMaxWidth))) : c.plugMaxWidth;
        const int maxH = s > 1.f ? int(std::lroundf(s * float(c.plugMaxHeight))) : c.plugMaxHeight;
        // This must be taken before the clamping. A request of 1000 x 750 is clamped to 800 x 600,
        // which is exactly 4:3, so the comparison at the end would not notice the change.
        const bool inRange = width >= c.plugMinWidth && width <= maxW && height >= c.plugMinHeight && height <= maxH;
        width = std::clamp(width, c.plugMinWidth, maxW);
        height = std::clamp(height, c.plugMinHeight, maxH);
        const int w0 = width, h0 = height;
        const float aspect = float(kBaseWidth) / float(kBaseHeight);
        // Only the side that is too long is shortened, so the maximum still holds. The minimum
        // holds too, because it has the same 4:3 shape: 800 x 300 becomes 400 x 300.
        if (float(width) / float(height) > aspect)
            width = int(std::lroundf(float(height) * aspect));
        else
            height = int(std::lroundf(float(width) / aspect));
        return inRange && width == w0 && height == h0;
    }

    void OnParentWindowResize(int width, int height) override {
        IGraphics* g = GetUI();
        if (!g) return;
        // The result is not needed here, as the call has already corrected the local width and
        // height.
        ConstrainEditorResize(width, height);
        const float s = g->GetPlatformWindowScale();
        // The platform scale is divided out, since the draw scale does not include it. A window of
        // 1200 x 900 at platform scale 2 gives a draw scale of 1.5.
        const float scale = std::min(float(height) / (s * float(kBaseHeight)), float(width) / (s * float(kBaseWidth)));
        // The tolerance keeps rounding differences from causing a resize.
        if (std::fabs(scale - g->GetDrawScale()) > 0.001f) g->Resize(kBaseWidth, kBaseHeight, scale, false);
        SetEditorSize(width, height);
    }

    // Any other tag is refused with the reply untouched. The counters are members of the plug-in
    // and so outlast an editor, while the values read from the graphics are 0 when none is open.
    bool OnToolMessage(int msgTag, const void*, int, std::vector<uint8_t>& reply) override {
        if (msgTag != kReportTag) return false;
        std::ostringstream out;
        const IGraphics* g = GetUI();
        out << "open=" << (g ? 1 : 0) << "\n"
            << "opens=" << mOpens << "\n"
            << "closes=" << mCloses << "\n"
            << "layouts=" << mLayouts << "\n"
            << "idle=" << mIdleTicks << "\n"
            << "drawScale=" << (g ? g->GetDrawScale() : 0.f) << "\n"
            << "platformScale=" << (g ? g->GetPlatformWindowScale() : 0.f) << "\n"
            << "windowWidth=" << (g ? g->WindowWidth() : 0) << "\n"
            << "editorWidth=" << GetEditorWidth() << "\n"
            << "editorHeight=" << GetEditorHeight() << "\n"
            << "chosen=" << mChosen << "\n"
            << "choices=" << mChoices << "\n"
            << "urlOpened=" << mUrlOpened << "\n"
            << "svg=" << mSvgLoaded << "\n"
            << "entered=" << mEntered << "\n"
            << "entries=" << mEntries << "\n";
        const std::string text = out.str();
        // The reply holds the characters alone, with no terminating zero.
        reply.assign(text.begin(), text.end());
        return true;
    }

private:
    IGraphics* MakeGraphics() {
        int w = GetEditorWidth(), h = GetEditorHeight();
        // The smaller ratio makes the whole base area fit: an editor of 800 x 450 gives min(1.5,
        // 2) = 1.5.
        float scale = std::min(float(h) / float(kBaseHeight), float(w) / float(kBaseWidth));
        // Written as a negation so that a NaN is caught along with zero and negative values.
        if (!(scale > 0.f)) scale = 1.f;
        return new IGraphics(*this, kBaseWidth, kBaseHeight, 60, scale);
    }

    void Layout(IGraphics& g) {
        ++mLayouts;
        // An image through librsvg, whose types live on in GObject after it was first used.
        mSvgLoaded = g.LoadSVG("alvemorne-lockup.svg").IsValid() ? 1 : 0;
        g.AttachPanelBackground(IPattern(kBackground));
        g.AttachControl(new IVKnobControl(kKnobRect, kGain));
        g.AttachControl(new ActionButton(kChooseRect, IColor{255, 200, 60, 60}, [this, &g] {
            // The inner function captures just the plug-in, so storing the path needs nothing from
            // the graphics.
            g.PromptForFile(EFileAction::Open, "wav mp3", [this](const std::string& path) {
                mChosen = path;
                ++mChoices;
            });
        }));
        g.AttachControl(new ActionButton(kUrlRect, IColor{255, 60, 200, 60},
                                         [this, &g] { mUrlOpened = g.OpenURL(kUrl) ? 1 : 0; }));
        g.AttachControl(new ActionButton(kScaleRect, IColor{255, 60, 60, 200},
                                         [&g] { g.Resize(kBaseWidth, kBaseHeight, 1.5f, true); }));
        g.AttachControl(new EntryField(kEntryRect, [this](const std::string& text) {
            mEntered = text;
            ++mEntries;
        }));
    }

    // For mUrlOpened and mSvgLoaded, -1 means not tried yet, as opposed to 0 for failed and 1 for
    // done.
    int mOpens = 0, mCloses = 0, mLayouts = 0, mIdleTicks = 0, mChoices = 0, mUrlOpened = -1, mSvgLoaded = -1;
    std::string mChosen, mEntered;
    int mEntries = 0;
};

} // namespace

} // namespace alvemorne::windowtest

namespace iplug {

const Config& PluginConfig() {
    // Built once, on the first call, and kept to the end of the program, so the returned reference
    // stays valid for every instance.
    static const Config config = [] {
        Config c;
        c.nParams = alvemorne::windowtest::kNumParams;
        c.channelIOStr = "1-1 2-2";
        c.pluginName = c.productName = "WindowTest";
        c.mfrName = "Ostravelle";
        c.vendorVersion = 0x00010000;
        c.uniqueID = FourCC("OvWt");
        c.mfrID = FourCC("Ovle");
        c.plugHasUI = true;
        c.plugWidth = alvemorne::windowtest::kBaseWidth;
        c.plugHeight = alvemorne::windowtest::kBaseHeight;
        // Both limits have the 4:3 shape of the base size. ConstrainEditorResize relies on this to
        // meet the limits and the aspect together.
        c.plugMinWidth = 300;
        c.plugMinHeight = 225;
        c.plugMaxWidth = 800;
        c.plugMaxHeight = 600;
        c.plugHostResize = true;
        return c;
    }();
    return config;
}

// The caller receives a new instance and has to delete it.
IPlugVST3* MakePlug(const InstanceInfo& info) { return new alvemorne::windowtest::WindowTestPlug(info); }

} // namespace iplug
