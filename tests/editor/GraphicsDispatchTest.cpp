// Event dispatch on a scripted event source: hit order, host gestures, the right-click rule,
// double clicks, the wheel, mouse-over and the display tick.
#include "EditorHarness.h"
#include "IControls.h"
#include "Parameters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace iplug::igraphics;
using alvemorne::testing::EditorHarness;
using alvemorne::testing::RecordingDelegate;
namespace ap = alvemorne::plugin;

namespace {

// A control that writes down what reaches it, and whether its parameter's gesture was open then.
class ProbeControl : public IControl {
public:
    // The log is held by reference, so several probes can write into one list and a test can check
    // the order of events between them. Without a parameter list the probe has one value that is
    // bound to nothing.
    ProbeControl(const IRECT& r, std::vector<std::string>& log, std::string name, std::initializer_list<int> params = {kNoParameter})
        : IControl(r, params), mLog(log), mName(std::move(name)) {}

    // The note is taken before the hook runs, so "+open" tells the state in which the press
    // arrived, even when the hook then ends the gesture itself.
    void OnMouseDown(float, float, const IMouseMod& mod) override {
        Note(mod.R ? "down-right" : "down");
        if (mOnDown) mOnDown(*this);
    }
    void OnMouseUp(float, float, const IMouseMod&) override { Note("up"); }
    // Moves are summed and counted but not logged, which keeps the expected logs independent of
    // the number of steps in a drag. A bound probe also raises its first value by 0.01 at each
    // move, so every move sends the host a new value until the value reaches 1.
    void OnMouseDrag(float, float, float dX, float dY, const IMouseMod&) override {
        mDragX += dX;
        mDragY += dY;
        ++mDrags;
        if (GetParamIdx() > kNoParameter) SetValueFromUserInput(std::clamp(GetValue() + 0.01, 0.0, 1.0), 0);
    }
    void OnMouseDblClick(float, float, const IMouseMod&) override { Note("dbl"); }
    void OnMouseWheel(float, float, const IMouseMod&, float d) override {
        Note("wheel" + std::to_string(int(d)));
        if (GetParamIdx() > kNoParameter) SetValueFromUserInput(std::clamp(GetValue() + 0.05 * d, 0.0, 1.0), 0);
    }
    // The base call must come last: it sets the hover flag that the check reads. With the order
    // reversed "over" would never be logged, and without the check it would be logged at every
    // move.
    void OnMouseOver(float x, float y, const IMouseMod& mod) override {
        if (!GetMouseIsOver()) Note("over");
        IControl::OnMouseOver(x, y, mod);
    }
    void OnMouseOut() override {
        Note("out");
        IControl::OnMouseOut();
    }
    // Counts every question, whatever the answer, so a test can tell that a tick asks each control
    // exactly once.
    bool IsDirty() override {
        ++mDirtyAsks;
        return mAlwaysDirty || IControl::IsDirty();
    }
    // From -1 upwards the stored number is the answer, so a test can also force "no value here"
    // with kNoValIdx. Only the default -2 falls through to the base class.
    int GetValIdxForPos(float x, float y) const override { return mValIdxForPos >= -1 ? mValIdxForPos : IControl::GetValIdxForPos(x, y); }
    void Draw(IGraphics&) override {}

    // Records "name:event" and, for a bound control, "+open" when its gesture was open.
    void Note(const std::string& e) {
        std::string s = mName + ":" + e;
        const int p = GetParamIdx();
        // Looks at the first value's parameter only. A probe bound to two parameters says nothing
        // in its log about the second, which tests have to check through the delegate's counts.
        if (p > kNoParameter && GetDelegate()->IsParamGestureOpen(p)) s += "+open";
        mLog.push_back(s);
    }

    std::vector<std::string>& mLog;
    std::string mName;
    float mDragX = 0, mDragY = 0;
    int mDrags = 0;
    int mDirtyAsks = 0;
    bool mAlwaysDirty = false;
    int mValIdxForPos = -2; // -2: the default answer
    std::function<void(ProbeControl&)> mOnDown;
};

// The centre is (150, 150), where most tests press. There is room for 50 units of movement on each
// side before the pointer leaves the box.
const IRECT kBox(100, 100, 200, 200);

} // namespace

// --- Hit testing ---

TEST(GraphicsDispatch, HitTestGoesInReverseAttachOrderAndSkipsHiddenAndMouseIgnoringControls) {
    struct Case {
        const char* name;
        bool hideTop, ignoreTop, hideBottom;
        const char* expected; // who gets the press, "" for nobody
    };
    const Case cases[] = {
        {"top control wins", false, false, false, "top:down"},
        {"hidden top lets the press through", true, false, false, "bottom:down"},
        {"mouse-ignoring top lets it through", false, true, false, "bottom:down"},
        {"both out of play: nobody", true, false, true, ""},
    };
    for (const Case& c : cases) {
        EditorHarness h;
        std::vector<std::string> log;
        auto* bottom = new ProbeControl(kBox, log, "bottom");
        // The top control is inset by 10 units and covers 110..190, so the press at (150, 150)
        // lies inside both and only the dispatch rule decides between them.
        auto* top = new ProbeControl(kBox.GetPadded(-10), log, "top");
        h.UI().AttachControl(bottom);
        h.UI().AttachControl(top);
        top->Hide(c.hideTop);
        top->SetIgnoreMouse(c.ignoreTop);
        bottom->Hide(c.hideBottom);
        h.Click(150, 150);
        // The first entry is enough, because the release that follows goes to the control that
        // took the press. An empty log means that nobody was hit.
        const std::string got = log.empty() ? "" : log.front();
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(GraphicsDispatch, RightAndBottomEdgesLieOutside) {
    // A rectangle holds its left and top edges but not its right and bottom ones. Neighbours that
    // share an edge, such as 0..100 and 100..200, therefore never both claim the same point.
    EditorHarness h;
    std::vector<std::string> log;
    h.UI().AttachControl(new ProbeControl(kBox, log, "box"));
    h.Click(100, 100); // left-top corner: inside
    h.Click(200, 150); // right edge: outside
    h.Click(150, 200); // bottom edge: outside
    h.Click(199.5f, 199.5f);
    EXPECT_EQ(log, (std::vector<std::string>{"box:down", "box:up", "box:down", "box:up"}));
}

// --- Host gestures ---

TEST(GraphicsDispatch, ABoundControlsGestureOpensBeforeThePressAndClosesAfterTheRelease) {
    EditorHarness h;
    std::vector<std::string> log;
    auto* c = new ProbeControl(kBox, log, "knob", {ap::kParamAmount});
    h.UI().AttachControl(c);
    h.Drag(150, 150, 150, 120, 6);
    EXPECT_EQ(log, (std::vector<std::string>{"knob:down+open", "knob:up+open"}));
    const auto& n = h.Delegate().CountsFor(ap::kParamAmount);
    EXPECT_EQ(n.begins, 1);
    EXPECT_EQ(n.ends, 1);
    // Each of the six moves adds 0.01 to a value that starts at the middle of its range. None of
    // them meets the upper limit, so each one is a new value for the host.
    EXPECT_EQ(n.performs, 6);
    EXPECT_TRUE(h.Delegate().GesturesBalanced());
    // The order the host saw: begin, the values, end.
    const auto& ev = h.Delegate().Events();
    ASSERT_FALSE(ev.empty());
    EXPECT_EQ(ev.front().kind, RecordingDelegate::EKind::Begin);
    EXPECT_EQ(ev.back().kind, RecordingDelegate::EKind::End);
}

TEST(GraphicsDispatch, EveryGestureEndsOnceWhateverEndsTheDrag) {
    // The interruption comes between two moves with the button down. The later move and release
    // still arrive, and they must neither reopen a gesture nor end one a second time. After
    // closing there is no release at all, so closing itself has to end the gesture.
    struct Case {
        const char* name;
        std::function<void(EditorHarness&)> interrupt; // mid-drag
        bool releaseAfter;
    };
    const Case cases[] = {
        {"released normally", [](EditorHarness&) {}, true},
        {"controls removed mid-drag", [](EditorHarness& h) { h.UI().RemoveAllControls(); }, true},
        {"pointer capture lost", [](EditorHarness& h) { h.UI().OnMouseCaptureLost(); }, true},
        {"editor closes", [](EditorHarness& h) { h.UI().CloseWindow(); }, false},
        {"window resized mid-drag", [](EditorHarness& h) { h.UI().Resize(720, 532, 1.5f); }, true},
    };
    for (const Case& c : cases) {
        EditorHarness h;
        std::vector<std::string> log;
        // Two bound parameters show that a press opens a gesture for every value of the control
        // and that each of them is ended, not just the first. No pointer to the control is kept,
        // since one case removes it while it is held.
        h.UI().AttachControl(new ProbeControl(kBox, log, "two", {ap::kParamHPFreq, ap::kParamLPFreq}));
        h.Press(150, 150);
        h.MoveTo(150, 140, EditorHarness::Left());
        c.interrupt(h);
        h.MoveTo(150, 130, EditorHarness::Left());
        if (c.releaseAfter) h.Release(150, 130);
        for (int p : {int(ap::kParamHPFreq), int(ap::kParamLPFreq)}) {
            EXPECT_EQ(h.Delegate().CountsFor(p).begins, 1) << c.name;
            EXPECT_EQ(h.Delegate().CountsFor(p).ends, 1) << c.name;
        }
        EXPECT_TRUE(h.Delegate().GesturesBalanced()) << c.name;
    }
}

TEST(GraphicsDispatch, AControlEndingItsOwnGestureGetsNoSecondEnd) {
    EditorHarness h;
    std::vector<std::string> log;
    auto* c = new ProbeControl(kBox, log, "pill", {ap::kParamHPOn, kNoParameter});
    c->mValIdxForPos = 1; // the unbound value: right clicks reach the control
    // The hook ends the gesture during the press, as a control would before opening a menu of its
    // own. The release then finds nothing open and must stay silent towards the host.
    c->mOnDown = [](ProbeControl& self) { self.GetDelegate()->EndInformHostOfParamChangeFromUI(ap::kParamHPOn); };
    h.UI().AttachControl(c);
    h.Click(150, 150, EditorHarness::Right());
    // The press opened the gesture of the bound value although the pointer was over the unbound
    // one. What lies under the pointer decides only whether the host menu is opened.
    EXPECT_EQ(log.front(), "pill:down-right+open");
    EXPECT_EQ(h.Delegate().CountsFor(ap::kParamHPOn).begins, 1);
    EXPECT_EQ(h.Delegate().CountsFor(ap::kParamHPOn).ends, 1);
    EXPECT_EQ(h.Delegate().CountsFor(ap::kParamHPOn).contextMenus, 0);
}

TEST(GraphicsDispatch, TheControlsOwnGestureAroundItsValueIsOneBeginAndOneEnd) {
    // A typed value sent inside a press: begin and end nest into the press's gesture.
    EditorHarness h;
    std::vector<std::string> log;
    auto* c = new ProbeControl(kBox, log, "caption", {ap::kParamOutput});
    // The press has already opened the gesture, so this begin is the second level and its end
    // returns to the first. Only the outermost pair reaches the host, and the release closes it.
    c->mOnDown = [](ProbeControl& self) {
        auto* d = self.GetDelegate();
        d->BeginInformHostOfParamChangeFromUI(ap::kParamOutput);
        d->SendParameterValueFromUI(ap::kParamOutput, 0.25);
        d->EndInformHostOfParamChangeFromUI(ap::kParamOutput);
    };
    h.UI().AttachControl(c);
    h.Click(150, 150);
    EXPECT_EQ(h.Delegate().CountsFor(ap::kParamOutput).begins, 1);
    EXPECT_EQ(h.Delegate().CountsFor(ap::kParamOutput).ends, 1);
    EXPECT_TRUE(h.Delegate().GesturesBalanced());
}

// --- The right-click rule ---

TEST(GraphicsDispatch, RightClickOnABoundValueOpensTheHostMenuInsteadOfReachingTheControl) {
    struct Case {
        const char* name;
        std::initializer_list<int> params;
        int valIdxForPos;
        bool hostMenu;
    };
    // The position gives a value index, and that value's parameter decides. Index 1 of {Amount,
    // none} is unbound, so the control gets the click although its first value is bound. With -2
    // the base class answers, which finds the only value of a single-value control.
    const Case cases[] = {
        {"bound value under the pointer", {ap::kParamAmount}, -2, true},
        {"unbound extra value under the pointer", {ap::kParamAmount, kNoParameter}, 1, false},
        {"no value under the pointer", {ap::kParamAmount, ap::kParamSpeed}, kNoValIdx, false},
        {"control without parameters", {kNoParameter}, -2, false},
    };
    for (const Case& c : cases) {
        EditorHarness h;
        std::vector<std::string> log;
        auto* p = new ProbeControl(kBox, log, "c", c.params);
        p->mValIdxForPos = c.valIdxForPos;
        h.UI().AttachControl(p);
        h.Click(150, 150, EditorHarness::Right());
        EXPECT_EQ(h.Delegate().CountsFor(ap::kParamAmount).contextMenus, c.hostMenu ? 1 : 0) << c.name;
        // This asks whether the entry starts with the text. Bound controls add "+open" to it, so a
        // comparison of the whole string would miss them.
        const bool reached = !log.empty() && log.front().rfind("c:down-right", 0) == 0;
        EXPECT_EQ(reached, !c.hostMenu) << c.name;
        if (c.hostMenu) {
            // The host menu takes the place of the whole press: no gesture may be opened around
            // it.
            EXPECT_EQ(h.Delegate().CountsFor(ap::kParamAmount).begins, 0) << c.name;
        }
        EXPECT_TRUE(h.Delegate().GesturesBalanced()) << c.name;
    }
}

// --- Double clicks ---

TEST(GraphicsDispatch, DoubleClicksAreSynthesisedFromTwoQuickNearPresses) {
    struct Case {
        const char* name;
        uint64_t gapMs;
        float secondDx;
        std::vector<std::string> expected;
    };
    // The limit is inclusive: 400 ms still pairs the presses and 401 does not. The second press of
    // a pair arrives as "dbl" instead of "down", never as both, but its release still arrives as
    // "up". The press 20 units away stays inside the box, so distance alone makes it a single
    // press.
    const std::vector<Case> cases = {
        {"quick and near", 120, 0, {"c:down", "c:up", "c:dbl", "c:up"}},
        {"at the double-click time", 400, 0, {"c:down", "c:up", "c:dbl", "c:up"}},
        {"too slow", 401, 0, {"c:down", "c:up", "c:down", "c:up"}},
        {"too far apart", 100, 20, {"c:down", "c:up", "c:down", "c:up"}},
    };
    for (const Case& c : cases) {
        EditorHarness h;
        std::vector<std::string> log;
        h.UI().AttachControl(new ProbeControl(kBox, log, "c"));
        h.Press(150, 150);
        h.Release(150, 150);
        h.AdvanceMs(c.gapMs);
        h.Press(150 + c.secondDx, 150);
        h.Release(150 + c.secondDx, 150);
        EXPECT_EQ(log, c.expected) << c.name;
    }
}

// A double click uses up both of its presses. If the second one were remembered, the third, only
// 100 ms later, would pair with it and give another "dbl".
TEST(GraphicsDispatch, AThirdQuickPressIsASinglePressAgain) {
    EditorHarness h;
    std::vector<std::string> log;
    h.UI().AttachControl(new ProbeControl(kBox, log, "c"));
    for (int i = 0; i < 3; ++i) {
        h.Press(150, 150);
        h.Release(150, 150);
        h.AdvanceMs(100);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"c:down", "c:up", "c:dbl", "c:up", "c:down", "c:up"}));
}

// The two presses are two separate gestures, each opened before its event and closed after its
// release. The host therefore sees two begins and two ends, not one long gesture around the double
// click.
TEST(GraphicsDispatch, ADoubleClickOnABoundControlIsOneMoreGesture) {
    EditorHarness h;
    std::vector<std::string> log;
    h.UI().AttachControl(new ProbeControl(kBox, log, "c", {ap::kParamTilt}));
    h.DoubleClick(150, 150);
    EXPECT_EQ(log, (std::vector<std::string>{"c:down+open", "c:up+open", "c:dbl+open", "c:up+open"}));
    EXPECT_EQ(h.Delegate().CountsFor(ap::kParamTilt).begins, 2);
    EXPECT_EQ(h.Delegate().CountsFor(ap::kParamTilt).ends, 2);
}

// --- Drags, wheel and hover ---

TEST(GraphicsDispatch, DragsArriveInBaseUnitsAtEveryScale) {
    for (float scale : {0.75f, 1.f, 1.5f, 2.f}) {
        EditorHarness h(scale);
        std::vector<std::string> log;
        auto* c = new ProbeControl(kBox, log, "c");
        h.UI().AttachControl(c);
        h.Drag(150, 150, 170, 110, 10);
        EXPECT_NEAR(c->mDragX, 20.f, 1e-3) << scale;
        EXPECT_NEAR(c->mDragY, -40.f, 1e-3) << scale;
    }
}

TEST(GraphicsDispatch, ResizeKeepsThePointerCapture) {
    EditorHarness h;
    std::vector<std::string> log;
    auto* c = new ProbeControl(kBox, log, "corner");
    h.UI().AttachControl(c);
    h.Press(150, 150);
    h.UI().Resize(720, 532, 2.f);
    // The window grew under the pointer, which stays on its pixel; movements now count half.
    h.UI().OnMouseMove(150 + 40, 150, EditorHarness::Left());
    EXPECT_EQ(h.UI().GetCapturedControl(), c);
    EXPECT_EQ(c->mDrags, 1);
    EXPECT_NEAR(c->mDragX, 20.f, 1e-3); // 40 pixels at scale 2
    EXPECT_EQ(h.Platform().ResizeRequests(), 1);
}

TEST(GraphicsDispatch, WheelNotchesReachTheControlUnderThePointerInsideOneGesture) {
    EditorHarness h;
    std::vector<std::string> log;
    h.UI().AttachControl(new ProbeControl(kBox, log, "c", {ap::kParamSpeed}));
    // Each notch has a begin, a value and an end of its own, so two notches give two of each. The
    // third finds no control under the pointer and leaves the counts as they are.
    h.Wheel(150, 150, 1);
    h.Wheel(150, 150, -1);
    h.Wheel(300, 300, 1); // nothing there
    EXPECT_EQ(log, (std::vector<std::string>{"c:wheel1+open", "c:wheel-1+open"}));
    const auto& n = h.Delegate().CountsFor(ap::kParamSpeed);
    EXPECT_EQ(n.begins, 2);
    EXPECT_EQ(n.performs, 2);
    EXPECT_EQ(n.ends, 2);
}

TEST(GraphicsDispatch, MouseOverAndOutFollowThePointer) {
    for (bool enabled : {true, false}) {
        EditorHarness h;
        h.UI().EnableMouseOver(enabled);
        std::vector<std::string> log;
        h.UI().AttachControl(new ProbeControl(IRECT(0, 0, 100, 100), log, "a"));
        h.UI().AttachControl(new ProbeControl(IRECT(100, 0, 200, 100), log, "b"));
        h.MoveTo(50, 50);
        // A second move inside the same control adds no entry. The next one crosses to the
        // neighbour, where "out" for the old control must come before "over" for the new one.
        h.MoveTo(60, 50);
        h.MoveTo(150, 50);
        h.Leave();
        const std::vector<std::string> expected =
            enabled ? std::vector<std::string>{"a:over", "a:out", "b:over", "b:out"} : std::vector<std::string>{};
        EXPECT_EQ(log, expected) << enabled;
    }
}

TEST(GraphicsDispatch, HoverStaysWithTheCapturedControlDuringADrag) {
    EditorHarness h;
    h.UI().EnableMouseOver(true);
    std::vector<std::string> log;
    h.UI().AttachControl(new ProbeControl(IRECT(0, 0, 100, 100), log, "a"));
    h.UI().AttachControl(new ProbeControl(IRECT(100, 0, 200, 100), log, "b"));
    // The pointer ends over b with the button still held, and a keeps the hover until its release
    // has been delivered. Only then do "out" and "over" follow, so b never lights up during
    // someone else's drag.
    h.Drag(50, 50, 150, 50);
    // b is hovered only once the button is up.
    EXPECT_EQ(log, (std::vector<std::string>{"a:over", "a:down", "a:up", "a:out", "b:over"}));
}

// --- The display tick ---

TEST(GraphicsDispatch, EveryControlIsAskedOncePerTickAndOnlyADirtyOneRedraws) {
    EditorHarness h;
    std::vector<std::string> log;
    auto* a = new ProbeControl(kBox, log, "a");
    auto* b = new ProbeControl(kBox, log, "b");
    auto* hidden = new ProbeControl(kBox, log, "hidden");
    h.UI().AttachControl(a);
    h.UI().AttachControl(b);
    h.UI().AttachControl(hidden);
    // The hidden control is just as freshly attached as the others but is never drawn. If its
    // dirty state counted, the second and third ticks would not report that nothing was redrawn.
    hidden->Hide(true);
    EXPECT_TRUE(h.Tick()); // freshly attached controls are dirty
    EXPECT_FALSE(h.Tick());
    EXPECT_FALSE(h.Tick());
    b->SetDirty(false);
    EXPECT_TRUE(h.Tick());
    b->mAlwaysDirty = true; // live controls redraw at every tick
    EXPECT_TRUE(h.Tick());
    EXPECT_TRUE(h.Tick());
    // Six is the number of ticks above. The question goes to every control, including the hidden
    // one, and does not stop at the first dirty one. A control that advances its state in IsDirty
    // can therefore rely on one call per tick.
    for (auto* c : {a, b, hidden}) EXPECT_EQ(c->mDirtyAsks, 6) << c->mName;
}
