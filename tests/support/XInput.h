// Input as a user makes it, through XTest on a test's own connection: the pointer moved to a
// point of a window, buttons and keys pressed and released. Each call waits until the server has
// taken it.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace alvemorne::test {

// The pointer to (x, y) in the window's own pixels.
inline void PointerTo(Display* dpy, unsigned long window, int x, int y) {
    int rx = 0, ry = 0;
    Window unused = 0;
    XTranslateCoordinates(dpy, Window(window), DefaultRootWindow(dpy), x, y, &rx, &ry, &unused);
    XTestFakeMotionEvent(dpy, DefaultScreen(dpy), rx, ry, CurrentTime);
    XSync(dpy, False);
}

inline void PressButton(Display* dpy, unsigned button, bool down) {
    XTestFakeButtonEvent(dpy, button, down ? True : False, CurrentTime);
    XSync(dpy, False);
}

// Two clicks sent together, as a quick hand makes them: however long the test's own loop takes
// between its calls, the server's times of the two presses lie well inside a double-click time.
inline void DoubleClickButton(Display* dpy, unsigned button) {
    for (int i = 0; i < 4; ++i) XTestFakeButtonEvent(dpy, button, i % 2 == 0 ? True : False, CurrentTime);
    XSync(dpy, False);
}

inline void TypeKey(Display* dpy, KeySym ks, bool shift = false) {
    const KeyCode shiftCode = XKeysymToKeycode(dpy, XK_Shift_L);
    if (shift) XTestFakeKeyEvent(dpy, shiftCode, True, CurrentTime);
    XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, ks), True, CurrentTime);
    XTestFakeKeyEvent(dpy, XKeysymToKeycode(dpy, ks), False, CurrentTime);
    if (shift) XTestFakeKeyEvent(dpy, shiftCode, False, CurrentTime);
    XSync(dpy, False);
}

// The colour 0xRRGGBB of one pixel of a window as the server shows it.
inline unsigned long PixelOf(Display* dpy, unsigned long window, int x, int y) {
    XImage* image = XGetImage(dpy, Window(window), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return 0;
    const unsigned long p = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return p & 0xFFFFFF;
}

} // namespace alvemorne::test
