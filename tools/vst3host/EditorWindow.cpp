// The editor window of the test host: Xlib for the window, the plug frame and the run loop.
#include "EditorWindow.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>

namespace alvemorne::vst3host {

using namespace Steinberg;

namespace {

Display* Dpy(void* d) { return static_cast<Display*>(d); }

bool Is(const TUID iid, const TUID other) { return FUnknownPrivate::iidEqual(iid, other); }

} // namespace

// The plug frame: answers the run loop, and resizes the window the way hosts do.
class EditorWindow::Frame final : public IPlugFrame {
public:
    explicit Frame(EditorWindow& owner) : mOwner(owner) {}

    // Checks the request, then makes the X window match it before the view hears about the new
    // size. Every call counts in mRequests, even one rejected for a null argument or a foreign
    // view.
    tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* newSize) override {
        ++mRequests;
        if (!view || !newSize || view != mOwner.mView) return kInvalidArgument;
        // Stored before the refusal test, so LastResizeRequest also reports sizes that were turned
        // down.
        mLast = {newSize->getWidth(), newSize->getHeight()};
        if (mRefuse) return kResultFalse;
        // Compares with the size the X server reports. If the window is 400x300 and the view asks
        // for 600x400, it is resized and onSize follows; a request for a size the window already
        // has returns success without onSize, which ends the recursion when a view calls
        // resizeView from inside onSize.
        const auto [w, h] = mOwner.WindowSize();
        if (w != newSize->getWidth() || h != newSize->getHeight()) {
            XResizeWindow(Dpy(mOwner.mDisplay), mOwner.mWindow, unsigned(newSize->getWidth()),
                          unsigned(newSize->getHeight()));
            // Waits until the server has processed the resize request, so onSize does not run
            // ahead of it.
            XSync(Dpy(mOwner.mDisplay), False);
            view->onSize(newSize);
        }
        return kResultTrue;
    }

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        if (Is(iid, FUnknown::iid) || Is(iid, IPlugFrame::iid)) {
            *obj = static_cast<IPlugFrame*>(this);
            return kResultOk;
        }
        // The view finds the run loop by querying its frame. The pointer is the loop chosen in
        // Open, and no reference is added.
        if (Is(iid, Linux::IRunLoop::iid)) {
            *obj = static_cast<Linux::IRunLoop*>(mOwner.mLoop);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    // Owned by the window, not by references.
    uint32 PLUGIN_API addRef() override { return 1; }
    // The constant count means that a release by the view cannot delete the frame; ~EditorWindow
    // does that.
    uint32 PLUGIN_API release() override { return 1; }

    int mRequests = 0;
    std::pair<int, int> mLast{0, 0};
    bool mRefuse = false;

private:
    EditorWindow& mOwner;
};

// The window's own connection, read when the run loop sees it readable.
class EditorWindow::XEvents final : public Linux::IEventHandler {
public:
    explicit XEvents(EditorWindow& owner) : mOwner(owner) {}
    // The descriptor is ignored because this handler is registered for one connection only.
    void PLUGIN_API onFDIsSet(Linux::FileDescriptor) override { mOwner.ReadOwnEvents(); }
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        if (Is(iid, FUnknown::iid) || Is(iid, Linux::IEventHandler::iid)) {
            *obj = static_cast<Linux::IEventHandler*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

private:
    EditorWindow& mOwner;
};

std::unique_ptr<EditorWindow> EditorWindow::Open(Plugin& plugin, std::string& error, const EditorOptions& options) {
    // The constructor is private, so std::make_unique could not call it. From here on each early
    // return runs the destructor on a half-built object, which is why it tests each member before
    // use.
    std::unique_ptr<EditorWindow> w(new EditorWindow());
    w->mPlugin = &plugin;
    w->mView = plugin.Controller()->createView(Vst::ViewType::kEditor);
    if (!w->mView) {
        error = "the plug-in made no editor view";
        return nullptr;
    }
    if (w->mView->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID) != kResultTrue) {
        error = "the editor view does not take an X11 window";
        return nullptr;
    }
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        error = "cannot open the X display";
        return nullptr;
    }
    // Stored at once, so that the destructor closes the connection if a later step fails.
    w->mDisplay = dpy;
    w->mLoop = plugin.Host().GetRunLoop();
    if (!w->mLoop) {
        w->mOwnLoop = std::make_unique<RunLoop>();
        w->mLoop = w->mOwnLoop.get();
    }

    ViewRect size;
    // X rejects a window with zero width or height, so an empty size has to stop here.
    if (w->mView->getSize(&size) != kResultTrue || size.getWidth() <= 0 || size.getHeight() <= 0) {
        error = "the editor view has no size";
        return nullptr;
    }
    const int screen = DefaultScreen(dpy);
    w->mWindow = XCreateSimpleWindow(dpy, RootWindow(dpy, screen), options.x, options.y, unsigned(size.getWidth()),
                                     unsigned(size.getHeight()), 0, BlackPixel(dpy, screen), BlackPixel(dpy, screen));
    // Asks for structure events such as ConfigureNotify. The close request is a ClientMessage and
    // arrives without any mask.
    XSelectInput(dpy, w->mWindow, StructureNotifyMask);
    Atom deleteAtom = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    w->mDeleteAtom = deleteAtom;
    // Announces that this client handles the close request itself. Without it a window manager
    // usually cuts the connection instead of sending a message.
    XSetWMProtocols(dpy, w->mWindow, &deleteAtom, 1);
    XStoreName(dpy, w->mWindow, "VST3 editor");
    XMapWindow(dpy, w->mWindow);
    // The plug-in may use an X connection of its own, so the window must exist on the server
    // before its id is handed over in attached.
    XSync(dpy, False);

    w->mXEvents = new XEvents(*w);
    w->mLoop->registerEventHandler(w->mXEvents, ConnectionNumber(dpy));

    w->mFrame = new Frame(*w);
    // The frame goes in before attached, because the view may already need the run loop or a
    // resize while it attaches.
    w->mView->setFrame(w->mFrame);
    if (w->mView->attached(reinterpret_cast<void*>(uintptr_t(w->mWindow)), kPlatformTypeX11EmbedWindowID) !=
        kResultOk) {
        error = "the editor view refused the window";
        return nullptr;
    }
    // Set only after success, so the destructor never calls removed on a view that refused the
    // window.
    w->mAttached = true;
    if (options.contentScale > 0.f) {
        IPlugViewContentScaleSupport* scaling = nullptr;
        // Content scaling is an optional interface; a view without it is still a success. The
        // release balances the reference that queryInterface added.
        if (w->mView->queryInterface(IPlugViewContentScaleSupport::iid, reinterpret_cast<void**>(&scaling)) ==
                kResultOk &&
            scaling) {
            scaling->setContentScaleFactor(options.contentScale);
            scaling->release();
        }
    }
    return w;
}

// The view goes first, while its window, frame and loop still exist. The event handler must leave
// the loop before it is deleted, as the loop keeps a raw pointer to it. An own loop outlives this
// body, because members are destroyed after it.
EditorWindow::~EditorWindow() {
    if (mView) {
        if (mAttached) mView->removed();
        mView->setFrame(nullptr);
        mView->release();
    }
    if (mLoop && mXEvents) mLoop->unregisterEventHandler(mXEvents);
    delete mXEvents;
    delete mFrame;
    if (Display* dpy = Dpy(mDisplay)) {
        // Destroying the same window twice would raise an X error, which by default ends the
        // process.
        if (mWindow && !mWindowDestroyed) XDestroyWindow(dpy, mWindow);
        XSync(dpy, False);
        XCloseDisplay(dpy);
    }
}

void EditorWindow::ReadOwnEvents() {
    Display* dpy = Dpy(mDisplay);
    // Drains the whole queue, dropping everything but the close request. That request only sets a
    // flag; the window stays open until the owner acts.
    while (XPending(dpy) > 0) {
        XEvent ev;
        XNextEvent(dpy, &ev);
        if (ev.type == ClientMessage && ev.xclient.window == mWindow &&
            static_cast<unsigned long>(ev.xclient.data.l[0]) == mDeleteAtom)
            mCloseRequested = true;
    }
}

void EditorWindow::RunFor(double ms) {
    RunUntil([] { return false; }, ms);
}

bool EditorWindow::RunUntil(const std::function<bool()>& done, double timeoutMs) {
    return mLoop->RunUntil(
        [&] {
            // Xlib calls that wait for a reply can move events from the socket into Xlib's own
            // queue, where poll does not see them. Reading before each check picks those up as
            // well.
            ReadOwnEvents();
            return done();
        },
        timeoutMs);
}

void* EditorWindow::XDisplay() const { return mDisplay; }

// Takes the first child in the server's list, which runs from bottom to top in stacking order.
// Xlib allocates that list, so it is freed here.
unsigned long EditorWindow::PluginWindowId() const {
    if (mWindowDestroyed) return 0;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned n = 0;
    unsigned long found = 0;
    if (XQueryTree(Dpy(mDisplay), mWindow, &root, &parent, &children, &n) && n > 0) found = children[0];
    if (children) XFree(children);
    return found;
}

namespace {

// Window 0 gives {0, 0} without asking the server, which is how PluginWindowSize answers when
// there is no child.
std::pair<int, int> SizeOf(Display* dpy, unsigned long window) {
    XWindowAttributes a{};
    if (!window || !XGetWindowAttributes(dpy, Window(window), &a)) return {0, 0};
    return {a.width, a.height};
}

} // namespace

std::pair<int, int> EditorWindow::WindowSize() const { return SizeOf(Dpy(mDisplay), mWindow); }

std::pair<int, int> EditorWindow::PluginWindowSize() const { return SizeOf(Dpy(mDisplay), PluginWindowId()); }

std::pair<int, int> EditorWindow::PluginWindowOrigin() const {
    Display* dpy = Dpy(mDisplay);
    const unsigned long child = PluginWindowId();
    if (!child) return {0, 0};
    int x = 0, y = 0;
    Window unused = 0;
    // Translates the child's own corner (0, 0) to root coordinates, so the offsets of all windows
    // in between, such as a window manager's border, are included.
    XTranslateCoordinates(dpy, Window(child), DefaultRootWindow(dpy), 0, 0, &x, &y, &unused);
    return {x, y};
}

bool EditorWindow::ResizeByUser(int width, int height) {
    if (!mView || mView->canResize() != kResultTrue) return false;
    ViewRect rect(0, 0, width, height);
    // The view may change the rectangle in place. If it turns 500x500 into 500x250, both the
    // window and onSize get 500x250.
    mView->checkSizeConstraint(&rect);
    XResizeWindow(Dpy(mDisplay), mWindow, unsigned(rect.getWidth()), unsigned(rect.getHeight()));
    XSync(Dpy(mDisplay), False);
    return mView->onSize(&rect) == kResultTrue;
}

int EditorWindow::ResizeRequests() const { return mFrame ? mFrame->mRequests : 0; }

std::pair<int, int> EditorWindow::LastResizeRequest() const { return mFrame ? mFrame->mLast : std::pair{0, 0}; }

void EditorWindow::RefuseResizes(bool refuse) {
    if (mFrame) mFrame->mRefuse = refuse;
}

// Destroying the window also destroys the plug-in's child window. The flag makes a second call do
// nothing and keeps the destructor from destroying it again; the view gets its removed call only
// there.
void EditorWindow::DestroyWindowFirst() {
    if (mWindowDestroyed || !mWindow) return;
    XDestroyWindow(Dpy(mDisplay), mWindow);
    XSync(Dpy(mDisplay), False);
    mWindowDestroyed = true;
}

} // namespace alvemorne::vst3host
