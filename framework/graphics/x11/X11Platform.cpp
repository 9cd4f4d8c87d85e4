// Event dispatch, the modal loop and the chooser hand-over of the X11 platform.
#include "X11Platform.h"

#include "IGraphics.h"

#include <poll.h>

#include <chrono>
#include <cstdlib>

namespace iplug::igraphics {

using namespace ostravelle::platform;

namespace {

// The modal loop's wait between looks at the window: about one display frame.
constexpr int kModalWaitMs = 16;
// Server and steady clocks drifting further apart than this (a server restart, the 49-day wrap
// of X time) are lined up again.
constexpr int64_t kClockSlackMs = 60000;

// Whole frames drawn after the window's size changed: the GL driver may take a frame to follow.
constexpr int kFramesAfterResize = 2;

constexpr const char* kNoChooserText =
    "No file chooser was found on this computer. Install zenity or kdialog to choose files.";

IKeyPress KeyPressOf(const WindowEvent& e) {
    IKeyPress k;
    k.shift = e.mod.shift;
    k.ctrl = e.mod.ctrl;
    switch (e.key) {
    case WindowKey::kNone: k.key = IKeyPress::kNone; break;
    case WindowKey::kChar:
        k.key = IKeyPress::kChar;
        k.utf8 = e.text;
        break;
    case WindowKey::kReturn: k.key = IKeyPress::kReturn; break;
    case WindowKey::kEscape: k.key = IKeyPress::kEscape; break;
    case WindowKey::kBackspace: k.key = IKeyPress::kBackspace; break;
    case WindowKey::kDelete: k.key = IKeyPress::kDelete; break;
    case WindowKey::kLeft: k.key = IKeyPress::kLeft; break;
    case WindowKey::kRight: k.key = IKeyPress::kRight; break;
    case WindowKey::kUp: k.key = IKeyPress::kUp; break;
    case WindowKey::kDown: k.key = IKeyPress::kDown; break;
    case WindowKey::kHome: k.key = IKeyPress::kHome; break;
    case WindowKey::kEnd: k.key = IKeyPress::kEnd; break;
    case WindowKey::kTab: k.key = IKeyPress::kTab; break;
    }
    return k;
}

} // namespace

X11Platform::X11Platform(std::unique_ptr<X11Window> window, X11PlatformHost& host)
    : mWindow(std::move(window)), mHost(host) {}

X11Platform::~X11Platform() {
    for (Pending& p : mChoosers)
        if (p.chooser->Fd() >= 0) mHost.UnwatchFd(p.chooser->Fd());
    mChoosers.clear();
}

uint64_t X11Platform::NowMs() const {
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

uint64_t X11Platform::SteadyTime(uint64_t serverMs) {
    const int64_t now = int64_t(NowMs());
    if (!mHaveTimeOffset || std::llabs(int64_t(serverMs) + mServerToSteady - now) > kClockSlackMs) {
        mServerToSteady = now - int64_t(serverMs);
        mHaveTimeOffset = true;
    }
    return uint64_t(int64_t(serverMs) + mServerToSteady);
}

bool X11Platform::MakeCurrent() { return mWindow->MakeCurrent(); }

void* X11Platform::GetGLProcAddress(const char* name) { return mWindow->GLProcAddress(name); }

void X11Platform::Present() {
    mWindow->SwapBuffers();
    mWindow->Flush();
}

void X11Platform::ResizeSurface(int widthPx, int heightPx, bool askHost) {
    // The host resizes its window first and then tells the view, which sizes this window.
    if (askHost)
        mHost.RequestWindowSize(widthPx, heightPx);
    else
        mWindow->Resize(widthPx, heightPx);
}

void X11Platform::SetCursor(ECursor cursor) {
    switch (cursor) {
    case ECursor::ARROW: mWindow->SetCursor(WindowCursor::kArrow); return;
    case ECursor::IBEAM: mWindow->SetCursor(WindowCursor::kIBeam); return;
    case ECursor::HAND: mWindow->SetCursor(WindowCursor::kHand); return;
    case ECursor::SIZENS: mWindow->SetCursor(WindowCursor::kSizeNS); return;
    case ECursor::SIZEWE: mWindow->SetCursor(WindowCursor::kSizeWE); return;
    case ECursor::SIZENWSE: mWindow->SetCursor(WindowCursor::kSizeNWSE); return;
    }
}

void X11Platform::UpdateFocus() {
    // Typed keys reach the window only while it has the focus; it holds it only while something
    // of the editor's own takes keys, so the host keeps its shortcuts otherwise.
    const bool wantKeys =
        mGraphics && (mGraphics->GetControlInTextEntry() || mGraphics->IsPopupMenuOpen() || mGraphics->IsModal());
    if (wantKeys == mHoldsFocus) return;
    mHoldsFocus = wantKeys;
    if (wantKeys)
        mWindow->TakeFocus();
    else
        mWindow->ReturnFocus();
}

void X11Platform::Dispatch(const WindowEvent& e) {
    if (!mGraphics) return;
    using K = WindowEvent;
    const IMouseMod mod(e.mod.left, e.mod.right, e.mod.shift, e.mod.ctrl, e.mod.alt);
    switch (e.kind) {
    case K::kMouseDown:
        mGraphics->OnMouseDown(e.x, e.y, mod, SteadyTime(e.timeMs));
        UpdateFocus();
        break;
    case K::kMouseUp:
        mGraphics->OnMouseUp(e.x, e.y, mod);
        UpdateFocus();
        break;
    case K::kMouseMove: mGraphics->OnMouseMove(e.x, e.y, mod); break;
    case K::kWheel: mGraphics->OnMouseWheel(e.x, e.y, mod, e.wheel); break;
    case K::kMouseLeave: mGraphics->OnMouseLeave(); break;
    case K::kCaptureLost: mGraphics->OnMouseCaptureLost(); break;
    case K::kKeyDown:
        mGraphics->OnKeyDown(KeyPressOf(e));
        UpdateFocus();
        break;
    case K::kExpose:
        if (mWindow->Alive()) mGraphics->DrawFrame();
        break;
    case K::kDestroyed: break;
    }
}

void X11Platform::Pump() {
    // Local: a handler may open a modal box whose loop pumps again.
    std::vector<WindowEvent> events;
    mWindow->ReadEvents(events);
    bool exposed = false;
    for (const WindowEvent& e : events) {
        if (e.kind == WindowEvent::kExpose) {
            if (exposed) continue; // one full frame covers every exposure of the batch
            exposed = true;
        }
        Dispatch(e);
    }
    mWindow->Flush();
}

void X11Platform::OnFdReadable(int fd) {
    if (fd == mWindow->ConnectionFd()) {
        Pump();
        return;
    }
    for (Pending& p : mChoosers) {
        if (p.chooser->Fd() != fd) continue;
        if (p.chooser->OnReadable()) mHost.UnwatchFd(fd); // its output ended and the pipe is closed
        break;
    }
    FinishChoosers();
}

void X11Platform::FinishChoosers() {
    for (size_t i = 0; i < mChoosers.size(); ++i) {
        mChoosers[i].chooser->Poll();
        if (!mChoosers[i].chooser->Done()) continue;
        // Out of the list before the completion runs: it may start another chooser.
        Pending done = std::move(mChoosers[i]);
        mChoosers.erase(mChoosers.begin() + std::ptrdiff_t(i));
        if (done.completion) done.completion(done.chooser->Result());
        return; // the list may have changed; the next tick finishes the others
    }
}

void X11Platform::OnDisplayTick() {
    Pump();
    FinishChoosers();
    ReapChildren();
    UpdateFocus(); // a box the idle work asked may have closed since the last event
    if (mGraphics && mWindow->Alive()) {
        // The GL driver may take a frame to follow a new window size, so a resized window gets
        // whole frames until the drawing has surely caught up.
        if (mWindow->Width() != mDrawnWidth || mWindow->Height() != mDrawnHeight) {
            mDrawnWidth = mWindow->Width();
            mDrawnHeight = mWindow->Height();
            mFramesToDraw = kFramesAfterResize;
        }
        if (mFramesToDraw > 0) {
            --mFramesToDraw;
            mGraphics->DrawFrame();
        } else {
            mGraphics->OnDisplayTick();
        }
    }
    mWindow->Flush();
}

bool X11Platform::RunModalLoop(const std::function<bool()>& done) {
    UpdateFocus(); // Enter and Escape answer the box
    while (!done()) {
        if (!mWindow->Alive()) return false;
        pollfd p{mWindow->ConnectionFd(), POLLIN, 0};
        poll(&p, 1, kModalWaitMs);
        Pump();
        if (done()) break;
        if (!mWindow->Alive()) return false;
        if (mGraphics) mGraphics->OnDisplayTick();
        mWindow->Flush();
    }
    return true;
}

bool X11Platform::PromptForFile(bool save, const std::string& extensions,
                                std::function<void(const std::string&)> completion) {
    std::unique_ptr<FileChooser> chooser = FileChooser::Start(save, extensions);
    if (!chooser) {
        if (mGraphics)
            mGraphics->ShowMessageBox(kNoChooserText, save ? "Save file" : "Open file", kMessageBoxOk);
        return false;
    }
    const int fd = chooser->Fd();
    if (!mHost.WatchFd(fd)) return false; // without the run loop its answer could never be read
    mChoosers.push_back({std::move(chooser), std::move(completion)});
    return true;
}

bool X11Platform::OpenURL(const std::string& url) { return OpenWithDesktop(url); }

} // namespace iplug::igraphics
