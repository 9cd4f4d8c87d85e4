// Opening, closing and sizing the editor's X11 view, and its run-loop handlers.
#include "PlugView.h"

#include "Component.h"
#include "EditorLink.h"
#include "IGraphics.h"
#include "IPlugVST3.h"
#include "RunLoopHandlers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace iplug::vst3 {

using namespace Steinberg;

namespace {

// The VST3 virtual key codes the editor's own text entry, menus and boxes use.
enum HostKey : int16 {
    kHostKeyBack = 1,
    kHostKeyTab = 2,
    kHostKeyReturn = 4,
    kHostKeyEscape = 6,
    kHostKeyEnd = 9,
    kHostKeyHome = 10,
    kHostKeyLeft = 11,
    kHostKeyUp = 12,
    kHostKeyRight = 13,
    kHostKeyDown = 14,
    kHostKeyEnter = 19,
    kHostKeyDelete = 22,
};
// VST3 key modifiers: Shift, and Ctrl (the "command" key on Linux and Windows, or "control").
constexpr int16 kHostShift = 1 << 0;
constexpr int16 kHostCommand = 1 << 2;
constexpr int16 kHostControl = 1 << 3;

igraphics::IKeyPress TranslateHostKey(char16 key, int16 keyCode, int16 modifiers) {
    igraphics::IKeyPress k;
    k.shift = modifiers & kHostShift;
    k.ctrl = modifiers & (kHostCommand | kHostControl);
    switch (keyCode) {
    case kHostKeyBack: k.key = igraphics::IKeyPress::kBackspace; return k;
    case kHostKeyTab: k.key = igraphics::IKeyPress::kTab; return k;
    case kHostKeyReturn:
    case kHostKeyEnter: k.key = igraphics::IKeyPress::kReturn; return k;
    case kHostKeyEscape: k.key = igraphics::IKeyPress::kEscape; return k;
    case kHostKeyEnd: k.key = igraphics::IKeyPress::kEnd; return k;
    case kHostKeyHome: k.key = igraphics::IKeyPress::kHome; return k;
    case kHostKeyLeft: k.key = igraphics::IKeyPress::kLeft; return k;
    case kHostKeyUp: k.key = igraphics::IKeyPress::kUp; return k;
    case kHostKeyRight: k.key = igraphics::IKeyPress::kRight; return k;
    case kHostKeyDown: k.key = igraphics::IKeyPress::kDown; return k;
    case kHostKeyDelete: k.key = igraphics::IKeyPress::kDelete; return k;
    }
    // One UTF-16 unit: surrogate halves cannot stand alone.
    if (key >= 0x20 && key != 0x7F && (key < 0xD800 || key > 0xDFFF)) {
        const unsigned cp = key;
        k.key = igraphics::IKeyPress::kChar;
        if (cp < 0x80) {
            k.utf8 += char(cp);
        } else if (cp < 0x800) {
            k.utf8 += char(0xC0 | (cp >> 6));
            k.utf8 += char(0x80 | (cp & 0x3F));
        } else {
            k.utf8 += char(0xE0 | (cp >> 12));
            k.utf8 += char(0x80 | ((cp >> 6) & 0x3F));
            k.utf8 += char(0x80 | (cp & 0x3F));
        }
    }
    return k;
}

} // namespace

IPlugView* MakePlugView(Component& owner) { return new PlugView(owner); }

PlugView::PlugView(Component& owner) : mOwner(owner), mPlug(owner.Plugin()) { mOwner.addRef(); }

PlugView::~PlugView() {
    Close();
    if (mFrame) mFrame->release();
    mOwner.ViewClosed(this);
    mOwner.release();
}

// --- FUnknown ---

tresult PLUGIN_API PlugView::queryInterface(const TUID iid, void** obj) {
    const auto is = [&](const FUID& id) { return FUnknownPrivate::iidEqual(iid, id); };
    void* found = nullptr;
    if (is(FUnknown::iid) || is(IPlugView::iid))
        found = static_cast<IPlugView*>(this);
    else if (is(IPlugViewContentScaleSupport::iid))
        found = static_cast<IPlugViewContentScaleSupport*>(this);
    *obj = found;
    if (!found) return kNoInterface;
    addRef();
    return kResultOk;
}

uint32 PLUGIN_API PlugView::addRef() { return ++mRefs; }

uint32 PLUGIN_API PlugView::release() {
    const uint32 left = --mRefs;
    if (left == 0) delete this;
    return left;
}

// --- IPlugView ---

tresult PLUGIN_API PlugView::isPlatformTypeSupported(FIDString type) {
    return type && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API PlugView::attached(void* parent, FIDString type) {
    if (isPlatformTypeSupported(type) != kResultTrue) return kResultFalse;
    if (!parent) return kInvalidArgument;
    if (mGraphics) return kResultFalse; // attached already
    try {
        return Open(static_cast<unsigned long>(reinterpret_cast<uintptr_t>(parent))) ? kResultOk : kResultFalse;
    } catch (...) {
        Close();
        return kResultFalse;
    }
}

tresult PLUGIN_API PlugView::removed() {
    if (!mGraphics) return kResultFalse;
    Close();
    return kResultOk;
}

bool PlugView::Open(unsigned long parent) {
    // The run loop comes from the plug frame, as the host hands it to views; a host that offers
    // it only in its application context is served too.
    Linux::IRunLoop* runLoop = nullptr;
    if (mFrame) mFrame->queryInterface(Linux::IRunLoop::iid, reinterpret_cast<void**>(&runLoop));
    if (!runLoop && mOwner.HostContext())
        mOwner.HostContext()->queryInterface(Linux::IRunLoop::iid, reinterpret_cast<void**>(&runLoop));
    if (!runLoop) return false; // nothing would ever draw or answer
    mRunLoop = runLoop;

    const std::pair<int, int> promised = CurrentSize();
    igraphics::IGraphics* made = mPlug.mMakeGraphicsFunc ? mPlug.mMakeGraphicsFunc() : nullptr;
    if (!made) {
        Close();
        return false;
    }
    mGraphics.reset(made);
    if (std::fabs(mContentScale - 1.f) > 1e-4f) mGraphics->SetPlatformWindowScale(mContentScale);

    std::string error;
    auto window = ostravelle::platform::X11Window::Create(parent, mGraphics->WindowWidth(), mGraphics->WindowHeight(),
                                                          error);
    if (!window) {
        Close();
        return false;
    }
    auto& host = static_cast<igraphics::X11PlatformHost&>(*this);
    auto platform = std::make_unique<igraphics::X11Platform>(std::move(window), host);
    mPlatform = platform.get();
    mPlatform->Bind(mGraphics.get());
    mGraphics->SetPlatform(std::move(platform));

    if (!Watch(mPlatform->Window().ConnectionFd())) {
        Close();
        return false;
    }
    mTimer = new TimerHandler([this] { OnDisplayTimer(); });
    if (mRunLoop->registerTimer(mTimer, kDisplayIntervalMs) != kResultOk) {
        mTimer->Orphan();
        mTimer->release();
        mTimer = nullptr;
        Close();
        return false;
    }
    // Without a timer in the host's context, the idle work runs on this loop while the view lives.
    if (!mOwner.Idle().HasTimer()) mIdleOnViewLoop = mOwner.Idle().AttachRunLoop(mRunLoop);

    mPlug.AttachEditor(MakeEditorLink(*mGraphics));
    mPlug.SetEditorView(this); // the host's parameter menus belong to this view
    if (mPlug.mLayoutFunc) mPlug.mLayoutFunc(mGraphics.get());
    mPlug.SendCurrentParamValuesFromDelegate();
    mGraphics->SetAllControlsDirty();
    mPlatform->Window().Show();
    mPlug.OnUIOpen();
    mUIOpen = true;

    // The stored size may not fit the drawing exactly; the host learns the real one.
    const int w = mGraphics->WindowWidth(), h = mGraphics->WindowHeight();
    if (w != promised.first || h != promised.second) RequestWindowSize(w, h);
    return true;
}

void PlugView::Close() {
    if (mGraphics) {
        // Answers an open box, drops menus and entries, ends gestures, while the host still listens.
        mGraphics->CloseWindow();
        if (mUIOpen) mPlug.OnUIClose();
        mUIOpen = false;
    }
    if (mTimer) {
        if (mRunLoop) mRunLoop->unregisterTimer(mTimer);
        mTimer->Orphan();
        mTimer->release();
        mTimer = nullptr;
    }
    if (mGraphics) {
        mPlug.SetEditorView(nullptr);
        mPlug.DetachEditor();
        // The controls, the platform (its choosers unwatch their pipes) and the window go here.
        mGraphics.reset();
        mPlatform = nullptr;
    }
    for (auto& [fd, handler] : mFdHandlers) {
        if (mRunLoop) mRunLoop->unregisterEventHandler(handler);
        handler->Orphan();
        handler->release();
    }
    mFdHandlers.clear();
    if (mIdleOnViewLoop) {
        // The frame's loop may end with the view: the idle work falls back to host calls.
        mOwner.Idle().Detach();
        mIdleOnViewLoop = false;
    }
    if (mRunLoop) {
        mRunLoop->release();
        mRunLoop = nullptr;
    }
    mFitDrawingToWindow = false;
}

void PlugView::OnDisplayTimer() {
    if (!mPlatform) return;
    if (mFitDrawingToWindow) {
        // The host refused a size the drawing asked for: the drawing goes back to the window.
        mFitDrawingToWindow = false;
        const auto& win = mPlatform->Window();
        const float platformScale = mGraphics->GetPlatformWindowScale();
        const float scale = std::min(float(win.Width()) / (platformScale * float(mGraphics->Width())),
                                     float(win.Height()) / (platformScale * float(mGraphics->Height())));
        if (scale > 0.f && std::fabs(scale - mGraphics->GetDrawScale()) > 0.001f)
            mGraphics->Resize(mGraphics->Width(), mGraphics->Height(), scale, false);
    }
    mPlatform->OnDisplayTick();
}

bool PlugView::Watch(int fd) {
    auto* handler = new FdHandler([this](int readable) {
        if (mPlatform) mPlatform->OnFdReadable(readable);
    });
    if (!mRunLoop || mRunLoop->registerEventHandler(handler, fd) != kResultOk) {
        handler->Orphan();
        handler->release();
        return false;
    }
    mFdHandlers.emplace_back(fd, handler);
    return true;
}

bool PlugView::WatchFd(int fd) { return Watch(fd); }

void PlugView::UnwatchFd(int fd) {
    auto it = std::find_if(mFdHandlers.begin(), mFdHandlers.end(), [&](const auto& h) { return h.first == fd; });
    if (it == mFdHandlers.end()) return;
    FdHandler* handler = it->second;
    mFdHandlers.erase(it);
    if (mRunLoop) mRunLoop->unregisterEventHandler(handler);
    handler->Orphan();
    handler->release();
}

std::pair<int, int> PlugView::CurrentSize() const {
    if (mGraphics) return {mGraphics->WindowWidth(), mGraphics->WindowHeight()};
    int w = mPlug.GetEditorWidth(), h = mPlug.GetEditorHeight();
    if (w <= 0 || h <= 0) {
        const Config& c = mPlug.GetConfig();
        w = int(std::lround(double(c.plugWidth) * double(mContentScale)));
        h = int(std::lround(double(c.plugHeight) * double(mContentScale)));
    }
    mPlug.ConstrainEditorResize(w, h);
    return {w, h};
}

bool PlugView::RequestWindowSize(int widthPx, int heightPx) {
    if (!mPlatform) return false;
    if (!mFrame) {
        // No host to ask: the window is ours to size.
        mPlatform->Window().Resize(widthPx, heightPx);
        return true;
    }
    ViewRect rect(0, 0, widthPx, heightPx);
    mSizeSeen = false;
    const tresult r = mFrame->resizeView(this, &rect);
    if (!mPlatform) return false; // the host closed the view meanwhile
    if (r != kResultTrue) {
        mFitDrawingToWindow = true;
        return false;
    }
    if (!mSizeSeen) {
        // The host agreed without calling onSize: its window has that size now.
        mPlatform->Window().Resize(widthPx, heightPx);
        mPlug.SetEditorSize(widthPx, heightPx);
    }
    return true;
}

tresult PLUGIN_API PlugView::onWheel(float /*distance*/) {
    // The window receives the wheel from X itself.
    return kResultFalse;
}

tresult PLUGIN_API PlugView::onKeyDown(char16 key, int16 keyCode, int16 modifiers) {
    if (!mGraphics) return kResultFalse;
    const igraphics::IKeyPress k = TranslateHostKey(key, keyCode, modifiers);
    if (k.key == igraphics::IKeyPress::kNone) return kResultFalse;
    // Only keys the editor used count as handled, so the host keeps its shortcuts.
    return mGraphics->OnKeyDown(k) ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API PlugView::onKeyUp(char16 /*key*/, int16 /*keyCode*/, int16 /*modifiers*/) { return kResultFalse; }

tresult PLUGIN_API PlugView::getSize(ViewRect* size) {
    if (!size) return kInvalidArgument;
    const auto [w, h] = CurrentSize();
    *size = ViewRect(0, 0, w, h);
    return kResultTrue;
}

tresult PLUGIN_API PlugView::onSize(ViewRect* newSize) {
    if (!newSize) return kInvalidArgument;
    mSizeSeen = true;
    if (!mGraphics) return kResultTrue;
    mPlug.OnParentWindowResize(newSize->getWidth(), newSize->getHeight());
    if (mPlatform) mPlatform->Window().Resize(mGraphics->WindowWidth(), mGraphics->WindowHeight());
    return kResultTrue;
}

tresult PLUGIN_API PlugView::onFocus(TBool /*state*/) { return kResultOk; }

tresult PLUGIN_API PlugView::setFrame(IPlugFrame* frame) {
    if (frame == mFrame) return kResultOk;
    if (frame) frame->addRef();
    if (mFrame) mFrame->release();
    mFrame = frame;
    return kResultOk;
}

tresult PLUGIN_API PlugView::canResize() { return mPlug.GetConfig().plugHostResize ? kResultTrue : kResultFalse; }

tresult PLUGIN_API PlugView::checkSizeConstraint(ViewRect* rect) {
    if (!rect) return kInvalidArgument;
    int w = rect->getWidth(), h = rect->getHeight();
    mPlug.ConstrainEditorResize(w, h);
    rect->right = rect->left + w;
    rect->bottom = rect->top + h;
    return kResultTrue;
}

// --- IPlugViewContentScaleSupport ---

tresult PLUGIN_API PlugView::setContentScaleFactor(ScaleFactor factor) {
    if (!std::isfinite(factor) || factor <= 0.f) return kInvalidArgument;
    // Beyond this no screen exists, and the window size would overflow.
    mContentScale = std::clamp(factor, 0.25f, 8.f);
    if (!mGraphics || std::fabs(mGraphics->GetPlatformWindowScale() - mContentScale) <= 1e-4f) return kResultTrue;
    const int w0 = mGraphics->WindowWidth(), h0 = mGraphics->WindowHeight();
    mGraphics->SetPlatformWindowScale(mContentScale);
    const int w = mGraphics->WindowWidth(), h = mGraphics->WindowHeight();
    if (w != w0 || h != h0) RequestWindowSize(w, h);
    return kResultTrue;
}

} // namespace iplug::vst3
