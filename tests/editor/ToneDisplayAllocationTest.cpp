// The tone display redraws at every display tick: once its first frames have made room, a frame
// allocates nothing, in either view, with the card shown, a long target name or a long error,
// and while the response is recomputed every frame.
#include "AllocationCounter.h"
#include "ToneDisplayTestKit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace alvemorne::testing;

// Counts what the display's own Draw allocates, frame by frame.
class CountedToneDisplay : public ToneDisplayControl {
public:
    using ToneDisplayControl::ToneDisplayControl;
    void Draw(IGraphics& g) override {
        // The counter lives only around the base class's Draw and is read before anything else
        // runs, so what the harness allocates to set up or present a frame stays out of the
        // figure.
        alvemorne::test::AllocationCounter counter;
        ToneDisplayControl::Draw(g);
        lastFrame = counter.Count();
    }
    // -1 means not drawn yet. It differs from the expected 0, so a control that the harness skips
    // fails the test.
    int64_t lastFrame = -1;
};

struct Case {
    const char* name;
    void (*set)(ToneDisplayControl::Reading&);
    bool preEqView;
    bool moveGains;
};

TEST(ToneDisplayAllocation, FramesAfterTheFirstAllocateNothing) {
    const Case cases[] = {
        {"busy MATCH view with the card",
         [](ToneDisplayControl::Reading& r) {
             r.adapting = r.hasLearnedTarget = true;
             r.targetName = "a learned reference mix with a long name.wav";
             r.hpOn = r.lpOn = true;
             for (int b = 0; b < 12; ++b) r.bandLevelDb[b] = -30.f - float(b);
         },
         false, false},
        {"PRE-EQ view with the card", [](ToneDisplayControl::Reading&) {}, true, false},
        {"a long error that is cut",
         [](ToneDisplayControl::Reading& r) {
             r.errorText = "COULD NOT LEARN: less than two seconds of the file was loud enough to learn from";
         },
         false, false},
        {"learning", [](ToneDisplayControl::Reading& r) { r.learning = true; }, false, false},
        {"the response recomputed every frame", [](ToneDisplayControl::Reading&) {}, false, true},
    };
    for (const Case& c : cases) {
        EditorHarness h(1.f);
        h.LoadFonts();
        h.UI().EnableMouseOver(true);
        ToneDisplayControl::Reading reading;
        c.set(reading);
        int frame = 0;
        // The graphics context owns an attached control and deletes it, so d is valid only as long
        // as h. The callback refers to reading, frame and c, which therefore have to outlive the
        // drawing.
        auto* d = new CountedToneDisplay(kDisplayRect, kParamLowTarget, kParamTilt, kParamRangeLow, kParamRangeHigh,
                                         kParamPreEQ1Gain, kParamPreEQ1Shelf, kParamPreEQ4Shelf, kParamLowMaxBoost,
                                         kTestAccent, DisplayLabelStyle(), DisplayValueStyle(),
                                         [&](ToneDisplayControl::Reading& r) {
                                             r = reading;
                                             // A step of 0.01 dB per frame makes each response key
                                             // differ from the last, which forces the
                                             // recomputation. In the other cases frame stays 0 and
                                             // the reading is constant.
                                             if (c.moveGains) r.bandGainDb[3] = 0.01f * float(++frame);
                                             r.progress = 0.001f * float(frame);
                                         });
        h.UI().AttachControl(d);
        h.SetParamFromHost(kParamPreEQ2Gain, 3);
        // The view is switched before the pointer moves, so the hover picks a node of the view
        // being measured.
        if (c.preEqView) h.Click(380, 125);
        h.MoveTo(ToneDisplayKit::X(c.preEqView ? 400 : 3000), ToneDisplayKit::Y(0)); // its card shows
        // Two frames to let buffers grow; their counts are not checked.
        h.Draw();
        h.Draw();
        for (int i = 0; i < 20; ++i) {
            h.Draw();
            EXPECT_EQ(d->lastFrame, 0) << c.name << ", frame " << i;
        }
        // Without a selected node the frames above would have been measured without the card's
        // drawing.
        EXPECT_GE(d->GetSelectedNode(), 0) << c.name << ": the card was drawn";
    }
}

} // namespace
