// The editor in a host's window: a real module with an editor loaded through its factory by the
// test host, whose editor mode makes a top-level X11 window, the plug frame and a run loop as
// DAWs do, under a private Xvfb. Input comes from XTest; what the plug-in did is read on the
// host's side (its component handler, its windows, a report the plug-in sends back). Any X error
// on any connection fails the test.
// gtest comes before the X headers, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "BundleLoader.h"
#include "EditorWindow.h"
#include "Subprocess.h"
#include "TempFolder.h"
#include "Vst3Host.h"
#include "WindowTestPlug.h"
#include "XInput.h"
#include "XServer.h"
#include "XServerEnvironment.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace alvemorne;
using namespace alvemorne::vst3host;
using windowtest::kGain;

// The result can be null, so each test asserts it before use. The options reach the test host, as
// in the test that sets offerRunLoop to false.
std::unique_ptr<Plugin> MakePlugin(const HostOptions& options = {}) { return test::MakeEffect(WINDOWTEST_BUNDLE, options); }

// What the plug-in's editor saw, as its tool message reports it.
std::map<std::string, std::string> Report(Plugin& p) {
    // The reply is text with one key=value pair per line. It is split at the first '=', so a value
    // may contain more of them, and a line without one is dropped. Each call sends a new message,
    // so a test that needs the state after a step must ask again; a map kept from before does not
    // change.
    std::vector<uint8_t> reply;
    EXPECT_TRUE(p.SendToolMessage(windowtest::kReportTag, {}, &reply));
    std::map<std::string, std::string> r;
    std::istringstream in(std::string(reply.begin(), reply.end()));
    for (std::string line; std::getline(in, line);) {
        const auto eq = line.find('=');
        if (eq != std::string::npos) r[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return r;
}

// A key the report lacks becomes an empty string and so reads as 0. A test that expects 0 cannot
// tell the two apart.
double ReportNumber(Plugin& p, const std::string& key) { return std::atof(Report(p)[key].c_str()); }

class EditorWindowTest : public ::testing::Test {
protected:
    // The error record is shared by the tests of the program, so it is emptied first; TearDown
    // then judges this test alone. For a test that has no X expectation of its own, the check in
    // TearDown is the one that counts.
    void SetUp() override { test::ClearXErrors(); }
    void TearDown() override { EXPECT_EQ(test::XErrorCount(), 0) << test::LastXError(); }

    // Gives the window back only after the plug-in's child window exists and its first frame is on
    // the screen, so a test can click or read pixels straight away. A missing frame is reported
    // after 5 seconds but the window is still returned; null comes back only when opening failed.
    std::unique_ptr<EditorWindow> Open(Plugin& p, const EditorOptions& options = {}) {
        std::string error;
        auto w = EditorWindow::Open(p, error, options);
        EXPECT_NE(w, nullptr) << error;
        if (w) {
            EXPECT_TRUE(w->RunUntil([&] { return w->PluginWindowId() != 0 && Drawn(*w); }, 5000)) << "no first frame";
        }
        return w;
    }

    // The editor's background is on the screen in its bottom-left corner: the whole window is
    // drawn, at its current size.
    static bool Drawn(EditorWindow& w) {
        const auto [width, height] = w.PluginWindowSize();
        // No width means there is no window to read a pixel from yet, which counts as not drawn,
        // so RunUntil keeps waiting.
        if (width <= 0) return false;
        const unsigned long px = test::PixelOf(Display(w), w.PluginWindowId(), 4, height - 4);
        const auto bg = windowtest::kBackground;
        // The three components are packed as 0xRRGGBB: red 16, green 32 and blue 48 give 0x102030.
        // The casts come before the shifts so that these are done in unsigned long.
        return px == ((unsigned long)(bg.R) << 16 | (unsigned long)(bg.G) << 8 | (unsigned long)(bg.B));
    }

    static ::Display* Display(EditorWindow& w) { return static_cast<::Display*>(w.XDisplay()); }

    // A press, a movement in steps and a release, each given time to arrive, in the plug-in
    // window's pixels.
    static void Drag(EditorWindow& w, int x0, int y0, int x1, int y1, int steps = 8) {
        ::Display* d = Display(w);
        // The pointer is in place before the button goes down, because XTest sends a press to
        // wherever the pointer is. The pauses use RunFor, not a sleep: the editor handles its
        // input on this run loop and would see nothing while the thread slept.
        test::PointerTo(d, w.PluginWindowId(), x0, y0);
        w.RunFor(30);
        test::PressButton(d, 1, true);
        w.RunFor(30);
        for (int i = 1; i <= steps; ++i) {
            // Multiplying before dividing keeps the integer steps even and makes the last one land
            // exactly on the target. From y 100 to 40 in 8 steps, the first goes to 100 - 60 / 8 =
            // 93 and the eighth to 40.
            test::PointerTo(d, w.PluginWindowId(), x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
            w.RunFor(20);
        }
        test::PressButton(d, 1, false);
        w.RunFor(40);
    }

    static void Click(EditorWindow& w, int x, int y) {
        ::Display* d = Display(w);
        test::PointerTo(d, w.PluginWindowId(), x, y);
        w.RunFor(30);
        // Press and release go out together, with no turn of the loop between them, so the editor
        // finds both waiting in the RunFor that follows. If the click opens something that blocks,
        // that RunFor is where it blocks.
        test::PressButton(d, 1, true);
        test::PressButton(d, 1, false);
        w.RunFor(40);
    }

    // The centre of a base-unit rectangle in window pixels at a draw scale.
    static std::pair<int, int> Centre(const iplug::igraphics::IRECT& r, float scale = 1.f) {
        // Layout coordinates times the scale, cut to whole pixels: a rectangle from 20 to 120 has
        // its centre at 70, which is pixel 105 at scale 1.5.
        return {int((r.L + r.R) / 2 * scale), int((r.T + r.B) / 2 * scale)};
    }

    // Drags the knob up by dy window pixels: the host sees one gesture on the gain, nothing else.
    static void DragKnobAsOneGesture(EditorWindow& w, Plugin& p, int dy, float scale = 1.f);
};

// Runs until the host has seen a gesture end (input may take a while on a loaded machine).
bool GestureEnded(EditorWindow& w, Plugin& p) {
    // Looks only at the newest edit, so the log has to be cleared before the input is sent; the
    // end of an earlier gesture would satisfy it at once.
    return w.RunUntil(
        [&] {
            const std::vector<Edit> e = p.Handler().Edits();
            return !e.empty() && e.back().kind == Edit::kEnd;
        },
        5000);
}

// One begin, then performs, then one end, all for id; nothing for any other parameter.
void ExpectOneGesture(const std::vector<Edit>& edits, uint32_t id) {
    // Fatal, because front and back may not be called on an empty list. A gesture needs at least
    // three entries: begin, one perform, end.
    ASSERT_GE(edits.size(), 3u);
    EXPECT_EQ(edits.front().kind, Edit::kBegin);
    EXPECT_EQ(edits.back().kind, Edit::kEnd);
    int begins = 0, ends = 0, performs = 0;
    for (const Edit& e : edits) {
        EXPECT_EQ(e.id, id);
        // Each comparison adds 0 or 1. With exactly one begin and one end, at the two ends of the
        // list, everything between them must be a perform.
        begins += e.kind == Edit::kBegin;
        ends += e.kind == Edit::kEnd;
        performs += e.kind == Edit::kPerform;
    }
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);
    EXPECT_GE(performs, 1);
}

void EditorWindowTest::DragKnobAsOneGesture(EditorWindow& w, Plugin& p, int dy, float scale) {
    // An empty log first, so that what is checked afterwards belongs to this drag. Window y grows
    // downwards, hence cy - dy for up. The scale moves only the starting point; dy is already in
    // window pixels. The ASSERTs leave just this function, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    p.Handler().ClearEdits();
    const auto [cx, cy] = Centre(windowtest::kKnobRect, scale);
    Drag(w, cx, cy, cx, cy - dy);
    ASSERT_TRUE(GestureEnded(w, p));
    ExpectOneGesture(p.Handler().Edits(), kGain);
}

TEST_F(EditorWindowTest, TheEditorOpensAsAChildOfTheHostsWindowAndDrawsOnTheHostsRunLoop) {
    auto p = MakePlugin();
    ASSERT_NE(p, nullptr);
    RunLoop& loop = *p->Host().GetRunLoop();
    // Taken before the editor opens: the idle timer is already on the loop, and the checks below
    // count from there.
    const int timersBefore = loop.TimerCount();
    auto w = Open(*p);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->WindowSize(), std::pair(400, 300)) << "the host made the window the view's size";
    EXPECT_EQ(w->PluginWindowSize(), std::pair(400, 300));
    EXPECT_EQ(loop.TimerCount(), timersBefore + 1) << "the display timer joins the idle timer";
    EXPECT_EQ(loop.EventHandlerCount(), 2) << "the editor's X connection beside the host's own";
    auto r = Report(*p);
    EXPECT_EQ(r["open"], "1");
    EXPECT_EQ(r["opens"], "1");
    EXPECT_EQ(r["layouts"], "1");
    EXPECT_EQ(ReportNumber(*p, "drawScale"), 1.0);

    const int idleBefore = int(ReportNumber(*p, "idle"));
    w->RunFor(200);
    // In 200 ms a 20 ms timer fires about 10 times; asking for 5 leaves room for a busy machine.
    EXPECT_GE(ReportNumber(*p, "idle") - idleBefore, 5) << "the 20 ms idle timer runs beside the editor";

    // Closes the editor while the plug-in lives on, so its report can still be asked for
    // afterwards. The host's own X connection goes with the window too, which is why the count
    // falls to 0 and not to 1.
    w.reset();
    r = Report(*p);
    EXPECT_EQ(r["open"], "0");
    EXPECT_EQ(r["closes"], "1");
    EXPECT_EQ(loop.TimerCount(), timersBefore);
    EXPECT_EQ(loop.EventHandlerCount(), 0);
}

TEST_F(EditorWindowTest, DraggingTheKnobSendsOneGestureToTheHost) {
    auto p = MakePlugin();
    ASSERT_NE(p, nullptr);
    auto w = Open(*p);
    ASSERT_NE(w, nullptr);
    const double before = p->GetNormalized(kGain);
    ASSERT_NO_FATAL_FAILURE(DragKnobAsOneGesture(*w, *p, 60));
    EXPECT_GT(p->GetNormalized(kGain), before + 0.05) << "dragging up turns the knob up";
    // The last edit is the gesture's end, so the one before it is the last perform. The index is
    // valid because ExpectOneGesture has already required three entries.
    EXPECT_DOUBLE_EQ(p->Handler().Edits()[p->Handler().Edits().size() - 2].value, p->GetNormalized(kGain))
        << "the last value sent is the parameter's";
}

TEST_F(EditorWindowTest, ARightClickOnTheKnobOpensTheHostsMenuForItsParameter) {
    auto p = MakePlugin();
    ASSERT_NE(p, nullptr);
    auto w = Open(*p);
    ASSERT_NE(w, nullptr);
    p->Handler().ClearEdits();
    const auto [cx, cy] = Centre(windowtest::kKnobRect);
    ::Display* d = Display(*w);
    test::PointerTo(d, w->PluginWindowId(), cx, cy);
    w->RunFor(30);
    test::PressButton(d, 3, true);
    test::PressButton(d, 3, false);
    ASSERT_TRUE(w->RunUntil([&] { return !p->Handler().ContextMenus().empty(); }, 5000));
    const auto menus = p->Handler().ContextMenus();
    // Exactly one, though both a press and a release were sent. The position is compared with the
    // window pixel that was clicked.
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].id, uint32_t(kGain));
    EXPECT_EQ(menus[0].x, cx);
    EXPECT_EQ(menus[0].y, cy);
    // More time after the menu appeared, so that a late edit would still be caught. Only performs
    // are ruled out; a begin and an end without a value would pass.
    w->RunFor(50);
    for (const Edit& e : p->Handler().Edits()) EXPECT_NE(e.kind, Edit::kPerform) << "the knob did not move";
}

TEST_F(EditorWindowTest, AValueTheHostSetsReachesTheOpenEditor) {
    auto p = MakePlugin();
    ASSERT_NE(p, nullptr);
    auto w = Open(*p);
    ASSERT_NE(w, nullptr);
    // The knob's value arc changes the pixels of its square when the host moves the value.
    const auto [cx, cy] = Centre(windowtest::kKnobRect);
    // Samples a 19 by 19 grid around the knob's centre, from -45 to 45 in steps of 5. Any one
    // differing pixel makes two snapshots unequal.
    auto snapshot = [&] {
        std::vector<unsigned long> px;
        for (int dy = -45; dy <= 45; dy += 5)
            for (int dx = -45; dx <= 45; dx += 5) px.push_back(test::PixelOf(Display(*w), w->PluginWindowId(), cx + dx, cy + dy));
        return px;
    };
    // Drawing still under way from the opening has to settle first, or the difference below could
    // come from that and not from the value.
    w->RunFor(50);
    const auto before = snapshot();
    p->SetNormalized(kGain, 1.0);
    w->RunFor(100);
    EXPECT_NE(snapshot(), before);
    EXPECT_TRUE(p->Handler().Edits().empty()) << "a host change is not sent back to the host";
}

TEST_F(EditorWindowTest, TypingIntoTheEditorsTextEntryTakesTheKeyboardAndGivesItBack) {
    auto p = MakePlugin();
    ASSERT_NE(p, nullptr);
    auto w = Open(*p);
    ASSERT_NE(w, nullptr);
    ::Display* d = Display(*w);
    auto focus = [&] {
        Window f = 0;
        int revert = 0;
        XGetInputFocus(d, &f, &revert);
        return f;
    };
    XSetInputFocus(d, w->WindowId(), RevertToParent, CurrentTime); // the host has the keyboard
    // Waits until the server has handled the focus request, so the click that follows cannot
    // overtake it and the entry has the host's focus to give back.
    XSync(d, False);
    const auto [ex, ey] = Centre(windowtest::kEntryRect);
    Click(*w, ex, ey);
    ASSERT_TRUE(w->RunUntil([&] { return focus() == w->PluginWindowId(); }, 5000)) << "the entry takes the keyboard";
    // The true asks for Shift, giving a capital H. The entry then holds "Hi 5x", Backspace takes
    // the x away and Return commits "Hi 5".
    test::TypeKey(d, XK_h, true);
    test::TypeKey(d, XK_i);
    test::TypeKey(d, XK_space);
    test::TypeKey(d, XK_5);
    test::TypeKey(d, XK_x);
    test::TypeKey(d, XK_BackSpace);
    test::TypeKey(d, XK_Return);
    ASSERT_TRUE(w->RunUntil([&] { return Report(*p)["entries"] == "1"; }, 5000));
    EXPECT_EQ(Report(*p)["entered"], "Hi 5");
    EXPECT_TRUE(w->RunUntil([&] { return focus() == w->WindowId(); }, 5000)) << "and gives it back to the host";
}

TEST_F(EditorWindowTest, TheHostResizingTheWindowScalesTheDrawingWithinTheLimitsAndAspect) {
    auto p = MakePlugin();
    ASSERT_NE(p, nullptr);
    auto w = Open(*p);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->View()->canResize(), Steinberg::kResultTrue);

    struct Case {
        int w, h, expectW, expectH;
        double scale;
    };
    // Each row is a size the user drags to, the size expected and the draw scale, which is the
    // width over the original 400. Offered 800 by 700, the width asks for a height of 800 * 3 / 4
    // = 600, and 800 / 400 gives scale 2. The window is not reopened between rows, so each starts
    // from the size the one before left, and the last returns to the start.
    const Case cases[] = {
        {800, 700, 800, 600, 2.0},  // taller than 4:3: the height follows the width
        {600, 450, 600, 450, 1.5},  // a valid size stays
        {100, 100, 300, 225, 0.75}, // below the minimum
        {4000, 3000, 800, 600, 2.0}, // above the maximum
        {400, 300, 400, 300, 1.0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(w->ResizeByUser(c.w, c.h));
        w->RunFor(60);
        EXPECT_EQ(w->WindowSize(), std::pair(c.expectW, c.expectH)) << c.w << "x" << c.h;
        EXPECT_EQ(w->PluginWindowSize(), std::pair(c.expectW, c.expectH)) << c.w << "x" << c.h;
        EXPECT_NEAR(ReportNumber(*p, "drawScale"), c.scale, 1e-3) << c.w << "x" << c.h;
        EXPECT_EQ(ReportNumber(*p, "editorWidth"), c.expectW) << "the stored size follows";
        EXPECT_TRUE(w->RunUntil([&] { return Drawn(*w); }, 1000)) << c.w << "x" << c.h << ": drawn at the new size";
    }
    // Counts requests made through the plug frame. One sent in answer to the host's own resize
    // could set the two resizing each other in turn.
    EXPECT_EQ(w->ResizeRequests(), 0) << "a host resize is not asked back of the host";
    // At scale 2 the knob is where the layout puts it, in twice the pixels.
    ASSERT_TRUE(w->ResizeByUser(800, 600));
    w->RunFor(60);
    // The knob's centre is doubled to match the drawing, and 80 window pixels are 40 units of the
    // layout.
    ASSERT_NO_FATAL_FAILURE(DragKnobAsOneGesture(*w, *p, 80, 2.f));
}

TEST_F(EditorWindowTest, TheEditorAsksTheHostForANewSizeThroughThePlugFrame) {
    auto p = MakePlugin();
    ASSERT_NE(p, nullptr);
    auto w = Open(*p);
    ASSERT_NE(w, nullptr);
    const auto [bx, by] = Centre(windowtest::kScaleRect);
    Click(*w, bx, by);
    ASSERT_TRUE(w->RunUntil([&] { return w->PluginWindowSize() == std::pair(600, 450); }, 5000));
    // One click gives one request: 600 by 450 is the original 400 by 300 at 1.5. The host's resize
    // in reply must not lead to a second.
    EXPECT_EQ(w->ResizeRequests(), 1);
    EXPECT_EQ(w->LastResizeRequest(), std::pair(600, 450));
    EXPECT_EQ(w->WindowSize(), std::pair(600, 450));
    EXPECT_NEAR(ReportNumber(*p, "drawScale"), 1.5, 1e-3);
    EXPECT_EQ(ReportNumber(*p, "editorWidth"), 600);
    EXPECT_EQ(ReportNumber(*p, "editorHeight"), 450);
    EXPECT_TRUE(w->RunUntil([&] { return Drawn(*w); }, 1000));

    // Reopened, the editor comes back at the stored size.
    w.reset();
    // The old window has to be gone before this line. Assignment alone would open the second
    // editor while the first still existed, and an instance hands out only one editor view at a
    // time. The size survives because the plug-in instance is the same.
    w = Open(*p);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->WindowSize(), std::pair(600, 450));
    EXPECT_NEAR(ReportNumber(*p, "drawScale"), 1.5, 1e-3);
}

TEST_F(EditorWindowTest, ARefusedSizeLeavesTheDrawingFittingTheWindow) {
    auto p = MakePlugin();
    ASSERT_NE(p, nullptr);
    auto w = Open(*p);
    ASSERT_NE(w, nullptr);
    // Set after opening, so that only the request from the click below is refused.
    w->RefuseResizes(true);
    const auto [bx, by] = Centre(windowtest::kScaleRect);
    Click(*w, bx, by);
    // A fixed wait, since success here means that the size stays as it was and there is no change
    // to wait for. The request still counts as made, which shows that the click got through.
    w->RunFor(100);
    EXPECT_EQ(w->ResizeRequests(), 1);
    EXPECT_EQ(w->WindowSize(), std::pair(400, 300));
    EXPECT_EQ(w->PluginWindowSize(), std::pair(400, 300));
    EXPECT_NEAR(ReportNumber(*p, "drawScale"), 1.0, 1e-3) << "back to the window's size";
    EXPECT_EQ(ReportNumber(*p, "editorWidth"), 400);
}

TEST_F(EditorWindowTest, TheHostsContentScaleMakesTheWindowLarger) {
    auto p = MakePlugin();
    ASSERT_NE(p, nullptr);
    EditorOptions options;
    options.contentScale = 2.f;
    auto w = Open(*p, options);
    ASSERT_NE(w, nullptr);
    // The window is the layout times both scales: 400 by 300, times a platform scale of 2, times a
    // draw scale of 1. The draw scale stays at 1 because the user has not enlarged anything. The
    // drag below uses factor 2 all the same, as it works in window pixels.
    ASSERT_TRUE(w->RunUntil([&] { return w->PluginWindowSize() == std::pair(800, 600); }, 5000))
        << w->PluginWindowSize().first;
    EXPECT_EQ(w->LastResizeRequest(), std::pair(800, 600));
    EXPECT_NEAR(ReportNumber(*p, "platformScale"), 2.0, 1e-6);
    EXPECT_NEAR(ReportNumber(*p, "drawScale"), 1.0, 1e-6);
    ASSERT_NO_FATAL_FAILURE(DragKnobAsOneGesture(*w, *p, 80, 2.f));
}

TEST_F(EditorWindowTest, WithoutARunLoopInTheHostContextTheFramesLoopRunsTheEditorAndTheIdleWork) {
    HostOptions options;
    // With no loop offered in the host context, the plug-in can find one only through the plug
    // frame, and so only once a view is attached.
    options.offerRunLoop = false;
    auto p = MakePlugin(options);
    ASSERT_NE(p, nullptr);
    auto w = Open(*p);
    ASSERT_NE(w, nullptr);
    const int idleBefore = int(ReportNumber(*p, "idle"));
    w->RunFor(200);
    // The report itself is a host call that may run the idle work once; the timer runs it often.
    EXPECT_GE(ReportNumber(*p, "idle") - idleBefore, 5);
    EXPECT_EQ(w->Loop().TimerCount(), 2) << "display and idle timers on the frame's loop";
    ASSERT_NO_FATAL_FAILURE(DragKnobAsOneGesture(*w, *p, 40));
    RunLoop& loop = w->Loop();
    // Called on the view directly, with the window and its loop still alive, so that the loop can
    // be inspected after the plug-in has left it.
    w->View()->removed();
    EXPECT_EQ(loop.TimerCount(), 0) << "nothing of the plug-in stays on a loop that may go with the frame";
    EXPECT_EQ(loop.EventHandlerCount(), 1) << "only the host's own";
    // Attaches the view again so that the window is closed from the same state in which Open left
    // it. The window ID travels as a pointer-sized value, as the X11 platform type expects.
    w->View()->attached(reinterpret_cast<void*>(uintptr_t(w->WindowId())), Steinberg::kPlatformTypeX11EmbedWindowID);
}

TEST_F(EditorWindowTest, ClosingAndReopeningAHundredTimesLeavesNothingBehind) {
    auto p = MakePlugin();
    ASSERT_NE(p, nullptr);
    RunLoop& loop = *p->Host().GetRunLoop();
    const int timers = loop.TimerCount();
    for (int i = 0; i < 100; ++i) {
        std::string error;
        // Opened directly and not through the fixture's Open, which would wait for the first
        // frame. Most cycles run for only 5 ms and every tenth for 40, so editors are closed both
        // early and after some drawing.
        auto w = EditorWindow::Open(*p, error);
        ASSERT_NE(w, nullptr) << "cycle " << i << ": " << error;
        w->RunFor(i % 10 == 0 ? 40 : 5);
        // Fatal checks inside the loop, so the test stops at the first cycle that leaks and names
        // it, before a hundred follow-on failures.
        ASSERT_EQ(loop.TimerCount(), timers + 1) << "cycle " << i;
        w.reset();
        ASSERT_EQ(loop.TimerCount(), timers) << "cycle " << i;
        ASSERT_EQ(loop.EventHandlerCount(), 0) << "cycle " << i;
        ASSERT_EQ(test::XErrorCount(), 0) << "cycle " << i << ": " << test::LastXError();
    }
    auto r = Report(*p);
    // The counts add up over the life of the one instance. They are read before the extra Open
    // below, which would make it 101.
    EXPECT_EQ(r["opens"], "100");
    EXPECT_EQ(r["closes"], "100");
    EXPECT_EQ(r["open"], "0");
    // The last editor still works like the first.
    auto w = Open(*p);
    ASSERT_NE(w, nullptr);
    ASSERT_NO_FATAL_FAILURE(DragKnobAsOneGesture(*w, *p, 40));
}

TEST_F(EditorWindowTest, TwoInstancesEditorsAtOnceEachTalkToTheirOwnHostSide) {
    auto a = MakePlugin();
    auto b = MakePlugin();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    auto wa = Open(*a);
    EditorOptions right;
    // Set apart from the first window: XTest input goes to the window under the pointer, and Drawn
    // needs both uncovered on the screen.
    right.x = 600;
    auto wb = Open(*b, right);
    ASSERT_NE(wa, nullptr);
    ASSERT_NE(wb, nullptr);
    a->Handler().ClearEdits();
    b->Handler().ClearEdits();
    // Each run loop drives only its own instance; the host runs both.
    auto runBoth = [&](double ms) {
        // Alternates slices of 5 ms until the time is up. An event delivered to the wrong instance
        // is therefore handled, and shows, during the drag.
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double, std::milli>(ms);
        while (std::chrono::steady_clock::now() < end) {
            wa->RunFor(5);
            wb->RunFor(5);
        }
    };
    const auto [cx, cy] = Centre(windowtest::kKnobRect);
    ::Display* d = Display(*wb);
    // The drag is written out because Drag would run only one window's loop and leave the other
    // instance standing still.
    test::PointerTo(d, wb->PluginWindowId(), cx, cy);
    runBoth(40);
    test::PressButton(d, 1, true);
    runBoth(40);
    for (int i = 1; i <= 6; ++i) {
        test::PointerTo(d, wb->PluginWindowId(), cx, cy - 10 * i);
        runBoth(25);
    }
    test::PressButton(d, 1, false);
    // Up to 100 turns of 50 ms, about 5 seconds, ending early at the gesture's end. It stands in
    // for GestureEnded, which would run the second window's loop alone.
    for (int i = 0; i < 100; ++i) {
        runBoth(50);
        const std::vector<Edit> e = b->Handler().Edits();
        if (!e.empty() && e.back().kind == Edit::kEnd) break;
    }
    EXPECT_TRUE(a->Handler().Edits().empty()) << "the other instance saw nothing";
    ExpectOneGesture(b->Handler().Edits(), kGain);
    EXPECT_TRUE(Drawn(*wa));
    EXPECT_TRUE(Drawn(*wb));
    EXPECT_EQ(Report(*a)["open"], "1");
    wb.reset();
    EXPECT_EQ(Report(*a)["open"], "1") << "closing one editor leaves the other";
    EXPECT_EQ(Report(*b)["open"], "0");
}

TEST_F(EditorWindowTest, AHostThatDestroysItsWindowBeforeRemovingTheViewCausesNoXError) {
    auto p = MakePlugin();
    ASSERT_NE(p, nullptr);
    auto w = Open(*p);
    ASSERT_NE(w, nullptr);
    // The view is still attached when its parent goes. Closing w afterwards must run the editor's
    // close exactly once, and the check for X errors is the one in TearDown.
    w->DestroyWindowFirst();
    w->RunFor(50);
    w.reset();
    EXPECT_EQ(Report(*p)["closes"], "1");
}

TEST_F(EditorWindowTest, TheModuleUnloadsAndLoadsAgainAfterItsEditorWasOpen) {
    // As a host that scans, closes and reopens a project: everything released, then again. The
    // module is loaded here, not through the loader that keeps it for the program.
    const std::string file = std::string(WINDOWTEST_BUNDLE) + "/Contents/x86_64-linux/WindowTest.so";
    // A handle from RTLD_NOLOAD holds the module too: each is closed again at once.
    auto loaded = [&] {
        // RTLD_NOLOAD loads nothing: it gives a handle only if the module is already in the
        // process.
        void* h = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (h) dlclose(h);
        return h != nullptr;
    };
    // A module that something else holds could never be seen to unload, so the test would fail for
    // a reason outside it.
    if (loaded()) GTEST_SKIP() << "another test of this program keeps the module";
    for (int round = 0; round < 2; ++round) {
        {
            std::string error;
            std::unique_ptr<Plugin> p;
            // The module variable lasts only for this statement. After it, the plug-in is the one
            // thing here that refers to the module.
            if (auto module = Module::Load(WINDOWTEST_BUNDLE, error)) p = module->CreateEffect({}, error);
            ASSERT_NE(p, nullptr) << error;
            // Declared after the plug-in and so destroyed before it: the editor closes first, then
            // the plug-in goes, and only after the closing brace can the module be gone.
            auto w = Open(*p);
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(Report(*p)["svg"], "1") << "round " << round;
            ASSERT_NO_FATAL_FAILURE(DragKnobAsOneGesture(*w, *p, 40));
        }
        EXPECT_FALSE(loaded()) << "round " << round << ": unloaded";
    }
}

TEST_F(EditorWindowTest, OneEditorViewAtATimeAndOnlyForX11) {
    auto p = MakePlugin();
    ASSERT_NE(p, nullptr);
    // Views are taken straight from the controller, with no window. Each one belongs to the
    // caller, so the test releases it by hand.
    Steinberg::IPlugView* first = p->Controller()->createView(Steinberg::Vst::ViewType::kEditor);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(p->Controller()->createView(Steinberg::Vst::ViewType::kEditor), nullptr) << "one editor per instance";
    EXPECT_EQ(p->Controller()->createView("other"), nullptr);
    EXPECT_EQ(p->Controller()->createView(nullptr), nullptr);
    EXPECT_EQ(first->isPlatformTypeSupported(Steinberg::kPlatformTypeX11EmbedWindowID), Steinberg::kResultTrue);
    EXPECT_EQ(first->isPlatformTypeSupported(Steinberg::kPlatformTypeHWND), Steinberg::kResultFalse);
    // The value 1 is no window at all; the platform type alone has to be enough for the refusal.
    EXPECT_NE(first->attached(reinterpret_cast<void*>(uintptr_t(1)), Steinberg::kPlatformTypeHWND), Steinberg::kResultOk);
    EXPECT_NE(first->removed(), Steinberg::kResultOk) << "nothing to remove";
    Steinberg::ViewRect rect;
    EXPECT_EQ(first->getSize(&rect), Steinberg::kResultTrue);
    EXPECT_EQ(rect.getWidth(), 400);
    EXPECT_EQ(rect.getHeight(), 300);
    // An offer of 1000 by 500 is too wide for 4:3, so the width follows the height: 500 * 4 / 3 =
    // 666.7, rounded to 667. The host resize test shows the opposite case, where the height gives
    // way. The position is kept, so left stays 10.
    Steinberg::ViewRect odd(10, 20, 10 + 1000, 20 + 500);
    EXPECT_EQ(first->checkSizeConstraint(&odd), Steinberg::kResultTrue);
    EXPECT_EQ(odd.left, 10);
    EXPECT_EQ(odd.getWidth(), 667);
    EXPECT_EQ(odd.getHeight(), 500);
    first->release();
    Steinberg::IPlugView* again = p->Controller()->createView(Steinberg::Vst::ViewType::kEditor);
    EXPECT_NE(again, nullptr) << "a released view makes room for a new one";
    if (again) again->release();
}

TEST_F(EditorWindowTest, TheAudioThreadRunsWithoutAllocatingWhileTheEditorIsUsed) {
    auto p = MakePlugin();
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->SetChannels(2));
    ASSERT_TRUE(p->Prepare(48000, 256, false));
    std::atomic<bool> stop{false};
    // Written by the audio thread and read here only after it has been joined.
    std::atomic<int64_t> allocations{0}, blocks{0};
    std::thread audio([&] {
        std::vector<float> l(256, 0.1f), r(256, -0.1f);
        float* io[2] = {l.data(), r.data()};
        p->Process(io, io, 256); // the first block may set things up
        while (!stop.load()) {
            // A new counter for each block, read straight after Process. It counts this thread
            // only, so what the editor allocates on the main thread does not matter, nor do the
            // two vectors above, made before it opened.
            test::ThreadAllocationCounter counter;
            p->Process(io, io, 256);
            allocations += counter.Count();
            ++blocks;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    {
        auto w = Open(*p);
        ASSERT_NE(w, nullptr);
        const auto [cx, cy] = Centre(windowtest::kKnobRect);
        Drag(*w, cx, cy, cx, cy - 50);
        ASSERT_TRUE(w->ResizeByUser(600, 450));
        w->RunFor(50);
        // The window is now 600 wide where it was 400, so the knob's centre has moved by the
        // factor 3 / 2. This drag goes down where the first went up.
        Drag(*w, cx * 3 / 2, cy * 3 / 2, cx * 3 / 2, cy * 3 / 2 + 40);
    }
    // Only after the block above has closed the editor, so opening, use and closing all happen
    // with audio running.
    stop = true;
    audio.join();
    // Without enough measured blocks, zero allocations would prove nothing.
    EXPECT_GT(blocks.load(), 50);
    EXPECT_EQ(allocations.load(), 0);
}

// --- The desktop's chooser and opener, through the editor's window ---

class DesktopTest : public EditorWindowTest {
protected:
    void SetUp() override {
        EditorWindowTest::SetUp();
        mOldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    }
    void TearDown() override {
        // The environment belongs to the whole process, so the tests that follow would otherwise
        // search the scratch folder.
        setenv("PATH", mOldPath.c_str(), 1);
        EditorWindowTest::TearDown();
    }
    // A stand-in program on PATH (only the scratch folder and the system's): it records its
    // arguments one per line in <name>.args and runs body.
    void StandIn(const std::string& name, const std::string& body) {
        const std::string path = mDir.File(name);
        // The stream is a temporary, so the file is written and closed by the end of this
        // statement, before it is made executable. The script's own redirection empties the .args
        // file on each run, which leaves the arguments of the latest one.
        std::ofstream(path) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << path << ".args'\n" << body << "\n";
        chmod(path.c_str(), 0755);
    }
    void UseOnlyTheScratchFolderAndTheSystem() { setenv("PATH", (mDir.Path().string() + ":/usr/bin:/bin").c_str(), 1); }
    std::string Args(const std::string& name) {
        // A program that has not run has no file, and the result is then empty. The test for the
        // web page waits on exactly that.
        std::ifstream in(mDir.File(name + ".args"));
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    test::TempFolder mDir;
    std::string mOldPath;
};

TEST_F(DesktopTest, TheChoosersAnswerArrivesThroughTheRunLoopWhileTheHostGoesOn) {
    // The half second is longer than the 400 ms allowed to the click below, so an editor that
    // waited for the answer would fail. Click itself runs the loop for about 70 ms.
    StandIn("zenity", "sleep 0.5\nprintf '/music/a b/Mix.wav\\n'");
    UseOnlyTheScratchFolderAndTheSystem();
    auto p = MakePlugin();
    ASSERT_NE(p, nullptr);
    auto w = Open(*p);
    ASSERT_NE(w, nullptr);
    const auto [bx, by] = Centre(windowtest::kChooseRect);
    const auto start = std::chrono::steady_clock::now();
    Click(*w, bx, by);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400)) << "the click did not wait";
    const int idleBefore = int(ReportNumber(*p, "idle"));
    ASSERT_TRUE(w->RunUntil([&] { return Report(*p)["choices"] == "1"; }, 5000));
    EXPECT_GE(ReportNumber(*p, "idle") - idleBefore, 10) << "the host's timers ran while the chooser was open";
    // The path has a space in it and comes back whole, without the line end that the chooser
    // printed.
    EXPECT_EQ(Report(*p)["chosen"], "/music/a b/Mix.wav");
    EXPECT_NE(Args("zenity").find("--file-filter=*.wav *.WAV *.mp3 *.MP3 | "), std::string::npos) << Args("zenity");
    EXPECT_EQ(w->Loop().EventHandlerCount(), 2) << "the chooser's pipe is no longer watched";
}

TEST_F(DesktopTest, ClosingTheEditorWithTheChooserOpenDropsItsAnswer) {
    // The shell writes its own process ID and then becomes sleep through exec, which keeps that
    // ID. The number in the file is therefore the chooser's, and nothing is left to outlive it.
    StandIn("zenity", "echo $$ > '" + mDir.File("pid") + "'\nexec sleep 30");
    UseOnlyTheScratchFolderAndTheSystem();
    auto p = MakePlugin();
    ASSERT_NE(p, nullptr);
    auto w = Open(*p);
    ASSERT_NE(w, nullptr);
    const auto [bx, by] = Centre(windowtest::kChooseRect);
    Click(*w, bx, by);
    // Waits for content and not just for the file, because the shell creates the file before echo
    // fills it.
    ASSERT_TRUE(w->RunUntil([&] { return std::ifstream(mDir.File("pid")).peek() != EOF; }, 5000));
    EXPECT_EQ(w->Loop().EventHandlerCount(), 3) << "the chooser's pipe is watched";
    int pid = 0;
    std::ifstream(mDir.File("pid")) >> pid;
    const auto start = std::chrono::steady_clock::now();
    w.reset();
    // Far less than the 30 seconds the chooser would go on for, so closing cannot have waited for
    // it to finish.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    EXPECT_EQ(p->Host().GetRunLoop()->EventHandlerCount(), 0);
    EXPECT_EQ(Report(*p)["choices"], "0");
    // The chooser was told to go; the next editor's ticks reap it.
    auto again = Open(*p);
    ASSERT_NE(again, nullptr);
    // Signal 0 sends nothing and only asks whether the process exists. One that has ended but not
    // been reaped still does, so the call fails only after the plug-in has collected it, which
    // needs the loop to run.
    EXPECT_TRUE(again->RunUntil([&] { return kill(pid, 0) != 0; }, 3000)) << "the chooser is gone";
}

TEST_F(DesktopTest, WithoutAnyChooserTheEditorSaysSo) {
    UseOnlyTheScratchFolderAndTheSystem(); // neither zenity nor kdialog here
    setenv("PATH", mDir.Path().c_str(), 1);
    auto p = MakePlugin();
    ASSERT_NE(p, nullptr);
    auto w = Open(*p);
    ASSERT_NE(w, nullptr);
    const auto [bx, by] = Centre(windowtest::kChooseRect);
    // The message box runs its own loop until answered: another thread watches the screen and
    // answers it with Return, as a user would.
    std::atomic<bool> boxSeen{false};
    // Fetched before the thread starts, so that the thread works with a plain number and leaves w
    // to the main thread.
    const unsigned long child = w->PluginWindowId();
    std::thread user([&] {
        ::Display* d = XOpenDisplay(nullptr);
        // The middle of the 400 by 300 editor, where the box is expected to appear. The thread has
        // its own X connection, since the main thread is busy on the editor's side.
        const unsigned long before = test::PixelOf(d, child, 200, 150);
        // Watches for up to 200 times 20 ms, about 4 seconds. Return is typed even if nothing was
        // seen, so that a box that went unnoticed does not hold the test for ever.
        for (int i = 0; i < 200 && !boxSeen; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            boxSeen = test::PixelOf(d, child, 200, 150) != before;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        test::TypeKey(d, XK_Return);
        XCloseDisplay(d);
    });
    Click(*w, bx, by); // returns once the box is answered
    user.join();
    EXPECT_TRUE(boxSeen) << "a box covered the middle of the editor";
    w->RunFor(100);
    EXPECT_TRUE(Drawn(*w));
    EXPECT_EQ(Report(*p)["choices"], "0");
}

TEST_F(DesktopTest, TheWebPageOpensThroughXdgOpenWithTheAddressAsOneArgument) {
    StandIn("xdg-open", "");
    UseOnlyTheScratchFolderAndTheSystem();
    auto p = MakePlugin();
    ASSERT_NE(p, nullptr);
    auto w = Open(*p);
    ASSERT_NE(w, nullptr);
    const auto [ux, uy] = Centre(windowtest::kUrlRect);
    Click(*w, ux, uy);
    ASSERT_TRUE(w->RunUntil([&] { return !Args("xdg-open").empty(); }, 3000));
    EXPECT_EQ(Args("xdg-open"), std::string(windowtest::kUrl) + "\n");
    EXPECT_EQ(Report(*p)["urlOpened"], "1");
}

TEST_F(DesktopTest, TheHostProgramsEditorModeRunsAndCloses) {
    // The program runs as a process of its own and closes its editor after half a second. The
    // whole output is compared, so the size, the order of the two lines and the absence of any
    // other message are all checked.
    const test::ProgramResult r =
        test::RunProgram({HOST_PROGRAM, "--editor", "--plugin", WINDOWTEST_BUNDLE, "--seconds", "0.5"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, "editor open 400x300\neditor closed\n");
}

} // namespace
