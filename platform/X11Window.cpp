// Xlib and GLX behind the X11Window class: visual and context choice, the child window, cursors
// and the translation of X events.
#include "X11Window.h"

#include "ResidentLibraries.h"

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>

#include <cstring>
#include <map>

namespace ostravelle::platform {

namespace {

using SwapIntervalExt = void (*)(Display*, GLXDrawable, int);
using SwapIntervalMesa = int (*)(unsigned int);

// Finds name as a whole word in a space-separated list. A bare substring search would also accept
// GLX_EXT_swap_control inside GLX_EXT_swap_control_tear, so a hit counts only with the list's
// start or a space before it and a space or the end after it. A null list holds nothing.
bool HasExtension(const char* list, const char* name) {
    if (!list) return false;
    const size_t n = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n)
        if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == 0)) return true;
    return false;
}

unsigned FontCursorFor(WindowCursor cursor) {
    switch (cursor) {
    case WindowCursor::kArrow: return XC_left_ptr;
    case WindowCursor::kIBeam: return XC_xterm;
    case WindowCursor::kHand: return XC_hand2;
    case WindowCursor::kSizeNS: return XC_sb_v_double_arrow;
    case WindowCursor::kSizeWE: return XC_sb_h_double_arrow;
    case WindowCursor::kSizeNWSE: return XC_bottom_right_corner;
    }
    return XC_left_ptr;
}

// Fills the modifier keys only; left and right stay false for ReadEvents to set, since their
// meaning differs between clicks and moves.
WindowButtons KeyMods(unsigned state) {
    WindowButtons m;
    m.shift = state & ShiftMask;
    m.ctrl = state & ControlMask;
    m.alt = state & Mod1Mask;
    return m;
}

// Appends one code point as one to four bytes, six payload bits in each continuation byte. U+00E9
// gives C3 A9 and U+20AC gives E2 82 AC. Nothing is checked here: surrogates and values above
// U+10FFFF must be kept out by the caller, as KeysymCodePoint does.
void AppendUtf8(std::string& out, unsigned long cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// The character a key symbol types: Latin-1 symbols are their code points, and symbols above
// 0x1000000 carry one directly. 0 for anything else.
unsigned long KeysymCodePoint(KeySym ks) {
    if ((ks >= 0x20 && ks <= 0x7E) || (ks >= 0xA0 && ks <= 0xFF)) return ks;
    // The top byte 01 marks a symbol that carries its code point in the low 24 bits: 0x010020AC
    // yields U+20AC. Control characters, surrogates and values past U+10FFFF fall through to 0.
    if ((ks & 0xFF000000) == 0x01000000) {
        const unsigned long cp = ks & 0x00FFFFFF;
        if (cp >= 0x20 && cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF) && cp != 0x7F) return cp;
    }
    return 0;
}

// The key and, for a character, its text.
WindowKey TranslateKey(XKeyEvent& ev, std::string& text) {
    char buffer[16];
    KeySym ks = NoSymbol;
    // Only the key symbol is used, not the bytes in buffer. With Ctrl held the bytes can be a
    // control code, while the symbol still names the letter, so Ctrl+C arrives as the character c
    // with ctrl set.
    XLookupString(&ev, buffer, sizeof buffer, &ks, nullptr);
    switch (ks) {
    case XK_Return:
    case XK_KP_Enter: return WindowKey::kReturn;
    case XK_Escape: return WindowKey::kEscape;
    case XK_BackSpace: return WindowKey::kBackspace;
    case XK_Delete:
    case XK_KP_Delete: return WindowKey::kDelete;
    case XK_Left:
    case XK_KP_Left: return WindowKey::kLeft;
    case XK_Right:
    case XK_KP_Right: return WindowKey::kRight;
    case XK_Up:
    case XK_KP_Up: return WindowKey::kUp;
    case XK_Down:
    case XK_KP_Down: return WindowKey::kDown;
    case XK_Home:
    case XK_KP_Home: return WindowKey::kHome;
    case XK_End:
    case XK_KP_End: return WindowKey::kEnd;
    case XK_Tab:
    case XK_ISO_Left_Tab: return WindowKey::kTab;
    }
    // Editing keys have returned by now, so text is filled only together with kChar and stays
    // untouched for every other result.
    if (const unsigned long cp = KeysymCodePoint(ks)) {
        AppendUtf8(text, cp);
        return WindowKey::kChar;
    }
    return WindowKey::kNone;
}

} // namespace

// Owns the display connection and what was made on it, apart from the window. The context and
// pbuffer are released in ~X11Window, which runs before this destructor.
struct X11Window::Impl {
    Display* display = nullptr;
    GLXContext context = nullptr;
    Colormap colormap = 0;
    // Once the window is gone (its parent destroyed first), the context is made current on this
    // so the graphics context can still free what it made.
    GLXPbuffer pbuffer = 0;
    std::map<WindowCursor, Cursor> cursors;
    bool swapIntervalSet = false;

    // The connection closes last because the cursors and colormap are freed through it. Early
    // returns in Create also end up here, with whatever was made so far; when the display never
    // opened, the map is empty and the other handles are null.
    ~Impl() {
        for (auto& [shape, cursor] : cursors) XFreeCursor(display, cursor);
        if (colormap) XFreeColormap(display, colormap);
        if (display) XCloseDisplay(display);
    }
};

X11Window::X11Window(std::unique_ptr<Impl> impl) : mImpl(std::move(impl)) {}

std::unique_ptr<X11Window> X11Window::Create(unsigned long parent, int width, int height, std::string& error) {
    auto impl = std::make_unique<Impl>();
    impl->display = XOpenDisplay(nullptr);
    if (!impl->display) {
        error = "cannot open the X display";
        return nullptr;
    }
    Display* dpy = impl->display;
    int errorBase = 0, eventBase = 0, major = 0, minor = 0;
    // GLX 1.3 is the floor because the framebuffer configurations and pbuffers used below belong
    // to it. The minor number matters only under major version 1.
    if (!glXQueryExtension(dpy, &errorBase, &eventBase) || !glXQueryVersion(dpy, &major, &minor) ||
        (major == 1 && minor < 3)) {
        error = "the X display has no GLX 1.3";
        return nullptr;
    }
    const int screen = DefaultScreen(dpy);
    // A configuration that also makes pbuffers is preferred: see Impl::pbuffer.
    int count = 0;
    GLXFBConfig* configs = nullptr;
    // The drawable type is a mask whose bits must all be supported, so the first pass demands both
    // kinds and the second settles for windows alone.
    for (const int drawables : {GLX_WINDOW_BIT | GLX_PBUFFER_BIT, GLX_WINDOW_BIT}) {
        const int attributes[] = {GLX_X_RENDERABLE, True, GLX_DRAWABLE_TYPE, drawables, GLX_RENDER_TYPE, GLX_RGBA_BIT,
                                  GLX_DOUBLEBUFFER, True, GLX_RED_SIZE,      8,         GLX_GREEN_SIZE,  8,
                                  GLX_BLUE_SIZE,    8,    GLX_STENCIL_SIZE,  8,         None};
        configs = glXChooseFBConfig(dpy, screen, attributes, &count);
        if (configs && count > 0) break;
        if (configs) XFree(configs);
        // Cleared after freeing, so the check after the loop never sees a freed array when the
        // last pass finds nothing.
        configs = nullptr;
    }
    if (!configs || count == 0) {
        if (configs) XFree(configs);
        error = "no double-buffered GLX visual with a stencil buffer";
        return nullptr;
    }
    // XFree releases the array only; the configuration handle copied out of it remains usable.
    const GLXFBConfig config = configs[0];
    XFree(configs);
    XVisualInfo* visual = glXGetVisualFromFBConfig(dpy, config);
    if (!visual) {
        error = "the GLX configuration has no X visual";
        return nullptr;
    }
    impl->colormap = XCreateColormap(dpy, RootWindow(dpy, visual->screen), visual->visual, AllocNone);

    XSetWindowAttributes wa{};
    // The visual can differ from the parent's. X then needs a colormap made for that visual and an
    // explicit border pixel, as the inherited defaults would fail with BadMatch.
    wa.colormap = impl->colormap;
    wa.background_pixel = BlackPixel(dpy, visual->screen);
    wa.border_pixel = 0;
    wa.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask |
                    LeaveWindowMask | KeyPressMask | KeyReleaseMask | StructureNotifyMask | FocusChangeMask;
    // Sizes are raised to at least 1 because X rejects a window of zero width or height.
    const Window window = XCreateWindow(dpy, Window(parent), 0, 0, unsigned(std::max(1, width)),
                                        unsigned(std::max(1, height)), 0, visual->depth, InputOutput, visual->visual,
                                        CWColormap | CWBackPixel | CWBorderPixel | CWEventMask, &wa);
    XFree(visual);

    // XEmbed hosts map the client themselves when it says so.
    const Atom xembedInfo = XInternAtom(dpy, "_XEMBED_INFO", False);
    // Property data of format 32 is passed to Xlib as an array of long, even where long has 64
    // bits, so the element type must not become a 32-bit integer.
    const unsigned long info[2] = {0, 1}; // protocol version 0, XEMBED_MAPPED
    XChangeProperty(dpy, window, xembedInfo, xembedInfo, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(info), 2);

    impl->context = glXCreateNewContext(dpy, config, GLX_RGBA_TYPE, nullptr, True);
    if (!impl->context) {
        // Impl does not know the window, so it is destroyed by hand here, before returning lets
        // ~Impl close the connection.
        XDestroyWindow(dpy, window);
        XSync(dpy, False);
        error = "the GLX context could not be created";
        return nullptr;
    }
    int drawables = 0;
    // Asks the chosen configuration itself instead of recording which pass found it. Without
    // pbuffer support the field stays 0, and MakeCurrent fails once the window is gone.
    glXGetFBConfigAttrib(dpy, config, GLX_DRAWABLE_TYPE, &drawables);
    if (drawables & GLX_PBUFFER_BIT) {
        // One pixel is enough, as the pbuffer only gives the context something to be current on.
        const int size[] = {GLX_PBUFFER_WIDTH, 1, GLX_PBUFFER_HEIGHT, 1, None};
        impl->pbuffer = glXCreatePbuffer(dpy, config, size);
    }
    // The GL stack keeps process-wide state that is lost, not freed, when it is unloaded: the
    // driver with each display connection closed, the rest with the module.
    KeepLibrariesLoaded({"libGL", "libOpenGL", "libEGL", "libglapi", "libgallium"}, true);
    // The constructor is private, so std::make_unique cannot call it. dpy stays valid after the
    // move because only ownership of Impl changes hands.
    std::unique_ptr<X11Window> w(new X11Window(std::move(impl)));
    w->mWindow = window;
    w->mParent = parent;
    w->mWidth = std::max(1, width);
    w->mHeight = std::max(1, height);
    XFlush(dpy);
    return w;
}

X11Window::~X11Window() {
    Display* dpy = mImpl->display;
    if (mImpl->context) {
        // A context that is still current would only be marked for deletion, so it is released
        // first. Another context that happens to be current is left alone.
        if (glXGetCurrentContext() == mImpl->context) glXMakeCurrent(dpy, None, nullptr);
        glXDestroyContext(dpy, mImpl->context);
    }
    if (mImpl->pbuffer) glXDestroyPbuffer(dpy, mImpl->pbuffer);
    // The parent may be gone already, taking the window with it: destroying it again would be an
    // error the host sees.
    XSync(dpy, False);
    // The sync above has brought in any pending DestroyNotify, and its False argument kept queued
    // events from being discarded. The notice is looked for here because ReadEvents may not have
    // run since it arrived.
    XEvent ev;
    while (XCheckTypedWindowEvent(dpy, mWindow, DestroyNotify, &ev)) mAlive = false;
    if (mAlive) XDestroyWindow(dpy, mWindow);
    XSync(dpy, False);
}

int X11Window::ConnectionFd() const { return ConnectionNumber(mImpl->display); }

void X11Window::Show() {
    XMapWindow(mImpl->display, mWindow);
    XFlush(mImpl->display);
}

void X11Window::Resize(int width, int height) {
    width = std::max(1, width);
    height = std::max(1, height);
    // Width and Height report the last size asked for. ReadEvents drops ConfigureNotify, so after
    // Create they change only here.
    if (!mAlive || (width == mWidth && height == mHeight)) return;
    mWidth = width;
    mHeight = height;
    XResizeWindow(mImpl->display, mWindow, unsigned(width), unsigned(height));
    XFlush(mImpl->display);
}

void X11Window::SetCursor(WindowCursor cursor) {
    if (!mAlive) return;
    auto it = mImpl->cursors.find(cursor);
    // Each shape is created on first use and kept until ~Impl, so switching back and forth makes
    // no new server objects.
    if (it == mImpl->cursors.end()) it = mImpl->cursors.emplace(cursor, XCreateFontCursor(mImpl->display, FontCursorFor(cursor))).first;
    XDefineCursor(mImpl->display, mWindow, it->second);
    XFlush(mImpl->display);
}

void X11Window::TakeFocus() {
    if (!mAlive) return;
    // X demands that the window be viewable when it handles this request, so Show has to come
    // first.
    XSetInputFocus(mImpl->display, mWindow, RevertToParent, CurrentTime);
    XFlush(mImpl->display);
}

void X11Window::ReturnFocus() {
    if (!mAlive) return;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(mImpl->display, &focus, &revert);
    // The parent lives as long as this window does, so naming it cannot fail.
    if (focus == mWindow) XSetInputFocus(mImpl->display, Window(mParent), RevertToParent, CurrentTime);
    XFlush(mImpl->display);
}

bool X11Window::MakeCurrent() {
    if (!mImpl->context) return false;
    // With the window gone, the pbuffer serves for both drawing and reading. This path returns
    // before the swap interval code, which names the window.
    if (!mAlive)
        return mImpl->pbuffer &&
               glXMakeContextCurrent(mImpl->display, mImpl->pbuffer, mImpl->pbuffer, mImpl->context);
    if (!glXMakeCurrent(mImpl->display, mWindow, mImpl->context)) return false;
    // Done once, and only after the context is current, because the MESA function takes no
    // drawable and acts on the current context. The flag is set before the attempt, so a driver
    // with neither extension is not asked again.
    if (!mImpl->swapIntervalSet) {
        // Swapping must not wait for the screen: it runs on the host's UI thread.
        mImpl->swapIntervalSet = true;
        const char* extensions = glXQueryExtensionsString(mImpl->display, DefaultScreen(mImpl->display));
        if (HasExtension(extensions, "GLX_EXT_swap_control")) {
            if (auto fn = reinterpret_cast<SwapIntervalExt>(
                    glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalEXT"))))
                fn(mImpl->display, mWindow, 0);
        } else if (HasExtension(extensions, "GLX_MESA_swap_control")) {
            if (auto fn = reinterpret_cast<SwapIntervalMesa>(
                    glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalMESA"))))
                fn(0);
        }
    }
    return true;
}

void* X11Window::GLProcAddress(const char* name) const {
    return name ? reinterpret_cast<void*>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name))) : nullptr;
}

void X11Window::SwapBuffers() {
    if (mAlive) glXSwapBuffers(mImpl->display, mWindow);
}

void X11Window::Flush() { XFlush(mImpl->display); }

void X11Window::Sync() { XSync(mImpl->display, False); }

void X11Window::ReadEvents(std::vector<WindowEvent>& out) {
    Display* dpy = mImpl->display;
    // Marks where this call's events begin, so folding moves never overwrites an entry the caller
    // already had in out.
    const size_t first = out.size();
    while (XPending(dpy) > 0) {
        XEvent ev;
        XNextEvent(dpy, &ev);
        if (ev.xany.window != mWindow) continue;
        WindowEvent e;
        // Inside this switch, continue drops the event and break leads to the push_back at the end
        // of the loop.
        switch (ev.type) {
        case ButtonPress:
        case ButtonRelease: {
            const XButtonEvent& b = ev.xbutton;
            e.x = float(b.x);
            e.y = float(b.y);
            e.mod = KeyMods(b.state);
            // Server time in milliseconds, not wall-clock time. It is a 32-bit count that wraps
            // after about 49 days, so it suits differences between events.
            e.timeMs = b.time;
            if (b.button == Button4 || b.button == Button5) {
                // A wheel notch arrives as a press and a release of button 4 or 5; counting both
                // would scroll twice.
                if (ev.type == ButtonRelease) continue;
                e.kind = WindowEvent::kWheel;
                e.wheel = b.button == Button4 ? 1.f : -1.f;
            } else if (b.button == Button1 || b.button == Button3) {
                e.kind = ev.type == ButtonPress ? WindowEvent::kMouseDown : WindowEvent::kMouseUp;
                // Names the button that changed, not all those held: pressing right while left is
                // down reports right alone.
                e.mod.left = b.button == Button1;
                e.mod.right = b.button == Button3;
            } else {
                continue; // middle and side buttons do nothing in the editor
            }
            break;
        }
        case MotionNotify: {
            const XMotionEvent& m = ev.xmotion;
            e.kind = WindowEvent::kMouseMove;
            e.x = float(m.x);
            e.y = float(m.y);
            e.mod = KeyMods(m.state);
            e.mod.left = m.state & Button1Mask;
            e.mod.right = m.state & Button3Mask;
            e.timeMs = m.time;
            // Only the latest position of a run of moves matters.
            if (out.size() > first && out.back().kind == WindowEvent::kMouseMove) {
                out.back() = e;
                continue;
            }
            break;
        }
        case LeaveNotify: {
            const XCrossingEvent& c = ev.xcrossing;
            const bool buttonHeld = c.state & (Button1Mask | Button3Mask);
            // Three cases: a grab starting while a button is down ends the drag; a leave with no
            // button held, or one caused by a grab ending, is a plain leave; an ordinary crossing
            // in mid-drag is dropped. Only the left and right buttons count as held.
            if (c.mode == NotifyGrab && buttonHeld) {
                e.kind = WindowEvent::kCaptureLost;
            } else if (!buttonHeld || c.mode == NotifyUngrab) {
                // While a button is held the drag goes on outside the window.
                e.kind = WindowEvent::kMouseLeave;
            } else {
                continue;
            }
            e.timeMs = c.time;
            break;
        }
        case KeyPress:
            e.kind = WindowEvent::kKeyDown;
            e.key = TranslateKey(ev.xkey, e.text);
            e.mod = KeyMods(ev.xkey.state);
            e.timeMs = ev.xkey.time;
            // Keys without a translation, such as Shift pressed alone, produce no event.
            if (e.key == WindowKey::kNone) continue;
            break;
        case Expose:
            // count tells how many Expose events of the same batch still follow. Only the last one
            // passes, giving one redraw per batch, and no rectangle is handed on.
            if (ev.xexpose.count > 0) continue;
            e.kind = WindowEvent::kExpose;
            break;
        case DestroyNotify:
            if (ev.xdestroywindow.window != mWindow) continue;
            // From here on Resize, SetCursor, the focus calls and SwapBuffers do nothing,
            // MakeCurrent turns to the pbuffer, and the destructor does not destroy the window
            // again.
            mAlive = false;
            e.kind = WindowEvent::kDestroyed;
            break;
        default:
            continue;
        }
        out.push_back(e);
    }
}

} // namespace ostravelle::platform
