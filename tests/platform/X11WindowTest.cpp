// The editor's X11 child window on its own connection, inside a window a stand-in host made on
// another, under a private Xvfb: GLX drawing reaches the screen, XTest input comes back as the
// right window events, and no step raises an X error, even when the host destroys its window
// first.
// gtest comes before the X headers, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>

#include "X11Window.h"
#include "XInput.h"
#include "XServer.h"
#include "XServerEnvironment.h"

#include <GL/gl.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace ostravelle::platform;
using alvemorne::test::XServer;

// The host's side: its own connection and a mapped top-level window.
class X11WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        alvemorne::test::ClearXErrors();
        mHost = XOpenDisplay(nullptr);
        ASSERT_NE(mHost, nullptr);
        mParent = XCreateSimpleWindow(mHost, DefaultRootWindow(mHost), 40, 30, 800, 600, 0, 0, 0);
        XMapWindow(mHost, mParent);
        XSync(mHost, False);
    }
    void TearDown() override {
        if (mHost) {
            if (mParent) XDestroyWindow(mHost, mParent);
            XSync(mHost, False);
            XCloseDisplay(mHost);
        }
        EXPECT_EQ(alvemorne::test::XErrorCount(), 0) << alvemorne::test::LastXError();
    }

    std::unique_ptr<X11Window> Make(int w = 300, int h = 200) {
        std::string error;
        auto win = X11Window::Create(mParent, w, h, error);
        EXPECT_NE(win, nullptr) << error;
        if (win) {
            win->Show();
            WaitFor(*win, [&] { return Mapped(win->Id()); });
        }
        return win;
    }

    bool Mapped(unsigned long window) {
        XWindowAttributes a{};
        return XGetWindowAttributes(mHost, window, &a) && a.map_state == IsViewable;
    }

    // Reads the window's events until pred holds or five seconds passed (a loaded machine).
    bool WaitFor(X11Window& win, const std::function<bool()>& pred) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!pred()) {
            if (std::chrono::steady_clock::now() > end) return false;
            pollfd p{win.ConnectionFd(), POLLIN, 0};
            poll(&p, 1, 10);
            win.ReadEvents(mEvents);
        }
        return true;
    }
    bool WaitForKind(X11Window& win, WindowEvent::Kind kind) {
        return WaitFor(win, [&] { return Find(kind) != nullptr; });
    }
    const WindowEvent* Find(WindowEvent::Kind kind) const {
        for (const WindowEvent& e : mEvents)
            if (e.kind == kind) return &e;
        return nullptr;
    }

    void MoveTo(X11Window& win, int x, int y) { alvemorne::test::PointerTo(mHost, win.Id(), x, y); }
    void Button(unsigned button, bool down) { alvemorne::test::PressButton(mHost, button, down); }
    void Key(KeySym ks, bool shift = false) { alvemorne::test::TypeKey(mHost, ks, shift); }
    unsigned long PixelAt(unsigned long window, int x, int y) { return alvemorne::test::PixelOf(mHost, window, x, y); }

    Display* mHost = nullptr;
    Window mParent = 0;
    std::vector<WindowEvent> mEvents;
};

TEST_F(X11WindowTest, AChildOfTheHostsWindowWhoseGlDrawingReachesTheScreen) {
    auto win = Make(320, 240);
    ASSERT_NE(win, nullptr);
    Window root, parent;
    Window* children = nullptr;
    unsigned n = 0;
    XQueryTree(mHost, win->Id(), &root, &parent, &children, &n);
    if (children) XFree(children);
    EXPECT_EQ(parent, mParent);
    XWindowAttributes a{};
    XGetWindowAttributes(mHost, win->Id(), &a);
    EXPECT_EQ(a.width, 320);
    EXPECT_EQ(a.height, 240);
    EXPECT_EQ(a.x, 0);
    EXPECT_EQ(a.y, 0);

    ASSERT_TRUE(win->MakeCurrent());
    GLint stencil = 0;
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    EXPECT_GE(stencil, 8) << "NanoVG fills need a stencil buffer";
    glViewport(0, 0, 320, 240);
    glClearColor(1.f, 0.5f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
    win->SwapBuffers();
    glFinish();
    win->Flush();
    EXPECT_TRUE(WaitFor(*win, [&] { return PixelAt(win->Id(), 160, 120) == 0xFF8000 || PixelAt(win->Id(), 160, 120) == 0xFF7F00; }))
        << std::hex << PixelAt(win->Id(), 160, 120);

    win->Resize(500, 380);
    win->Sync(); // the server has it before the host's connection asks
    XGetWindowAttributes(mHost, win->Id(), &a);
    EXPECT_EQ(a.width, 500);
    EXPECT_EQ(a.height, 380);
    EXPECT_EQ(win->Width(), 500);
}

TEST_F(X11WindowTest, PointerInputArrivesInWindowPixelsWithButtonsAndWheel) {
    auto win = Make();
    ASSERT_NE(win, nullptr);
    MoveTo(*win, 50, 60);
    ASSERT_TRUE(WaitForKind(*win, WindowEvent::kMouseMove));
    mEvents.clear();

    Button(1, true);
    ASSERT_TRUE(WaitForKind(*win, WindowEvent::kMouseDown));
    const WindowEvent down = *Find(WindowEvent::kMouseDown);
    EXPECT_EQ(down.x, 50.f);
    EXPECT_EQ(down.y, 60.f);
    EXPECT_TRUE(down.mod.left);
    EXPECT_FALSE(down.mod.right);
    EXPECT_GT(down.timeMs, 0u);

    // A drag: many moves with the button held fold into the latest one, and leaving the window
    // while the button is held does not end it.
    for (int i = 1; i <= 20; ++i) MoveTo(*win, 50 + i, 60 + 2 * i);
    MoveTo(*win, 400, 300); // outside the child, inside the host's window
    MoveTo(*win, 90, 120);
    ASSERT_TRUE(WaitFor(*win, [&] {
        return !mEvents.empty() && mEvents.back().kind == WindowEvent::kMouseMove && mEvents.back().x == 90.f;
    }));
    EXPECT_TRUE(mEvents.back().mod.left) << "the button is still held";
    EXPECT_EQ(Find(WindowEvent::kMouseLeave), nullptr) << "a drag does not leave";
    int moves = 0;
    for (const WindowEvent& e : mEvents) moves += e.kind == WindowEvent::kMouseMove;
    EXPECT_LT(moves, 20) << "consecutive moves are folded";

    Button(1, false);
    ASSERT_TRUE(WaitForKind(*win, WindowEvent::kMouseUp));
    EXPECT_TRUE(Find(WindowEvent::kMouseUp)->mod.left);
    mEvents.clear();

    Button(3, true);
    Button(3, false);
    ASSERT_TRUE(WaitForKind(*win, WindowEvent::kMouseUp));
    EXPECT_TRUE(Find(WindowEvent::kMouseDown)->mod.right);
    EXPECT_FALSE(Find(WindowEvent::kMouseDown)->mod.left);
    mEvents.clear();

    Button(2, true); // the middle button does nothing in the editor
    Button(2, false);
    Button(4, true);
    Button(4, false);
    Button(5, true);
    Button(5, false);
    ASSERT_TRUE(WaitFor(*win, [&] {
        int wheels = 0;
        for (const WindowEvent& e : mEvents) wheels += e.kind == WindowEvent::kWheel;
        return wheels == 2;
    }));
    std::vector<float> notches;
    for (const WindowEvent& e : mEvents) {
        EXPECT_NE(e.kind, WindowEvent::kMouseDown) << "no button event for the middle button or the wheel";
        if (e.kind == WindowEvent::kWheel) notches.push_back(e.wheel);
    }
    EXPECT_EQ(notches, (std::vector<float>{1.f, -1.f}));

    MoveTo(*win, 600, 500);
    EXPECT_TRUE(WaitForKind(*win, WindowEvent::kMouseLeave));
}

TEST_F(X11WindowTest, KeysTypedWhileItHasTheFocus) {
    auto win = Make();
    ASSERT_NE(win, nullptr);
    MoveTo(*win, 10, 10);
    win->TakeFocus();
    XSync(mHost, False);
    Key(XK_a);
    Key(XK_a, true);
    Key(XK_Return);
    Key(XK_Escape);
    Key(XK_BackSpace);
    Key(XK_Left);
    Key(XK_Shift_L); // a modifier alone types nothing
    ASSERT_TRUE(WaitFor(*win, [&] {
        int keys = 0;
        for (const WindowEvent& e : mEvents) keys += e.kind == WindowEvent::kKeyDown;
        return keys >= 6;
    }));
    std::vector<std::pair<WindowKey, std::string>> keys;
    std::vector<bool> shifted;
    for (const WindowEvent& e : mEvents) {
        if (e.kind != WindowEvent::kKeyDown) continue;
        keys.emplace_back(e.key, e.text);
        shifted.push_back(e.mod.shift);
    }
    using K = WindowKey;
    const std::vector<std::pair<WindowKey, std::string>> expected{
        {K::kChar, "a"}, {K::kChar, "A"}, {K::kReturn, ""}, {K::kEscape, ""}, {K::kBackspace, ""}, {K::kLeft, ""}};
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(shifted, (std::vector<bool>{false, true, false, false, false, false}));

    win->ReturnFocus();
    win->Sync();
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(mHost, &focus, &revert);
    EXPECT_EQ(focus, mParent) << "the keyboard goes back to the host's window";
}

TEST_F(X11WindowTest, TheHostDestroyingItsWindowFirstEndsTheChildWithoutAnError) {
    auto win = Make();
    ASSERT_NE(win, nullptr);
    win->SetCursor(WindowCursor::kSizeNWSE);
    win->Sync(); // a host destroys its window only after the plug-in is done with it
    XDestroyWindow(mHost, mParent);
    XSync(mHost, False);
    mParent = 0;
    ASSERT_TRUE(WaitForKind(*win, WindowEvent::kDestroyed));
    EXPECT_FALSE(win->Alive());
    win->MakeCurrent(); // only for freeing what the context holds; nothing reaches the screen
    win->SwapBuffers();
    win->Resize(10, 10);
    win->SetCursor(WindowCursor::kArrow);
    win.reset();
}

TEST_F(X11WindowTest, DestroyedWithItsParentBeforeItSawTheEvent) {
    // The host destroys its window and only then lets the view go: the child has not read the
    // destruction yet and must not destroy the window a second time.
    auto win = Make();
    ASSERT_NE(win, nullptr);
    XDestroyWindow(mHost, mParent);
    XSync(mHost, False);
    mParent = 0;
    win.reset();
}

TEST_F(X11WindowTest, TwoWindowsOnTwoConnectionsDrawTheirOwnContent) {
    auto a = Make(200, 150);
    auto b = Make(200, 150);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    XMoveWindow(mHost, b->Id(), 300, 0);
    XSync(mHost, False);
    a->Sync();
    b->Sync();
    for (auto [win, red] : {std::pair{a.get(), 1.f}, std::pair{b.get(), 0.f}}) {
        ASSERT_TRUE(win->MakeCurrent());
        glViewport(0, 0, 200, 150);
        glClearColor(red, 0.f, 1.f - red, 1.f);
        glClear(GL_COLOR_BUFFER_BIT);
        win->SwapBuffers();
        glFinish();
        win->Flush();
    }
    EXPECT_TRUE(WaitFor(*a, [&] { return PixelAt(a->Id(), 100, 75) == 0xFF0000 && PixelAt(b->Id(), 100, 75) == 0x0000FF; }))
        << std::hex << PixelAt(a->Id(), 100, 75) << " " << PixelAt(b->Id(), 100, 75);
}

} // namespace
