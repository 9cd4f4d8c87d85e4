// An X11 child window with a GLX context, on a display connection of its own: the surface the
// editor draws on inside the host's window. It turns the X events of its window into plain
// WindowEvents and never blocks. UI thread only; no X11 or GLX type leaves this header's class.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ostravelle::platform {

// Buttons held or pressed and modifier keys, as an event has them.
struct WindowButtons {
    bool left = false;
    bool right = false;
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
};

// A key that typed something (kChar with its text) or edits text.
enum class WindowKey { kNone, kChar, kReturn, kEscape, kBackspace, kDelete, kLeft, kRight, kUp, kDown, kHome, kEnd, kTab };

// The pointer shapes the editor shows.
enum class WindowCursor { kArrow, kIBeam, kHand, kSizeNS, kSizeWE, kSizeNWSE };

struct WindowEvent {
    enum Kind {
        kMouseDown,   // x, y, mod (the button pressed is set), timeMs
        kMouseUp,     // x, y, mod (the button released is set)
        kMouseMove,   // x, y, mod (buttons held)
        kWheel,       // x, y, mod, wheel: +1 away from the user, -1 towards
        kMouseLeave,  // the pointer left the window
        kCaptureLost, // another client took the pointer mid-drag
        kKeyDown,     // key
        kExpose,      // part of the window must be drawn again
        kDestroyed,   // the window is gone (its parent was destroyed)
    };
    Kind kind = kMouseMove;
    float x = 0.f, y = 0.f; // window pixels
    WindowButtons mod;      // for keys: shift and ctrl
    uint64_t timeMs = 0;    // the X server's event time
    float wheel = 0.f;
    WindowKey key = WindowKey::kNone;
    std::string text; // UTF-8, for WindowKey::kChar
};

class X11Window {
public:
    // Opens the display named by DISPLAY, and makes a window of width x height pixels at the
    // parent's top-left corner with a double-buffered GLX context that has a stencil buffer
    // (NanoVG needs one). The window stays unmapped until Show. Null with the reason in error.
    static std::unique_ptr<X11Window> Create(unsigned long parent, int width, int height, std::string& error);
    ~X11Window();
    X11Window(const X11Window&) = delete;
    X11Window& operator=(const X11Window&) = delete;

    unsigned long Id() const { return mWindow; }
    // The connection's descriptor: readable when events may be waiting.
    int ConnectionFd() const;
    // False once the server destroyed the window (with its parent).
    bool Alive() const { return mAlive; }

    void Show();
    void Resize(int width, int height);
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    void SetCursor(WindowCursor cursor);
    // Asks for the keyboard, so a text entry or menu of the editor gets typed keys; ReturnFocus
    // hands it to the host's window again when this window still has it.
    void TakeFocus();
    void ReturnFocus();

    // Once the window is gone this still succeeds where the driver makes pbuffers, so what was
    // made in the context can be freed; nothing drawn then reaches a screen.
    bool MakeCurrent();
    // The GL entry point of that name for this context's driver; null when there is none.
    void* GLProcAddress(const char* name) const;
    void SwapBuffers();
    // Sends what is buffered to the server; Sync also waits until the server has done it.
    void Flush();
    void Sync();

    // Appends every event that has arrived; consecutive pointer moves are folded into one.
    void ReadEvents(std::vector<WindowEvent>& out);

private:
    struct Impl;
    explicit X11Window(std::unique_ptr<Impl> impl);

    std::unique_ptr<Impl> mImpl;
    unsigned long mWindow = 0;
    unsigned long mParent = 0;
    int mWidth = 0, mHeight = 0;
    bool mAlive = true;
};

} // namespace ostravelle::platform
