// The host's editor mode: a top-level X11 window that the plug-in's "editor" view is attached to,
// the plug frame (resizeView resizes the window and then calls onSize, as hosts do) and the
// Linux::IRunLoop the frame offers, driven in real time by a poll loop. Everything runs on the
// caller's thread, which plays the host's UI thread. The display is the one DISPLAY names.
#pragma once

#include "Vst3Host.h"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace alvemorne::vst3host {

struct EditorOptions {
    int x = 0, y = 0; // where the top-level window goes on the screen
    // When positive, setContentScaleFactor right after attaching, as high-density hosts do.
    float contentScale = 0.f;
};

class EditorWindow {
public:
    // Creates the view, asks its size, makes the window, sets the frame and attaches the view.
    // Null with the reason in error (no view, no display, the view refused the window).
    static std::unique_ptr<EditorWindow> Open(Plugin& plugin, std::string& error, const EditorOptions& options = {});
    // removed(), setFrame(null), the view released, then the window destroyed.
    ~EditorWindow();
    EditorWindow(const EditorWindow&) = delete;
    EditorWindow& operator=(const EditorWindow&) = delete;

    Steinberg::IPlugView* View() const { return mView; }
    // The run loop the frame offers (the host context's when it has one).
    RunLoop& Loop() { return *mLoop; }

    // Runs the plug-in's handlers and timers and the window's own events.
    void RunFor(double ms);
    bool RunUntil(const std::function<bool()>& done, double timeoutMs);

    // The host's connection (an Xlib Display*), e.g. for XTest; the top-level window; the
    // window the plug-in made inside it (0 when there is none).
    void* XDisplay() const;
    unsigned long WindowId() const { return mWindow; }
    unsigned long PluginWindowId() const;
    // Sizes in pixels as the X server has them now.
    std::pair<int, int> WindowSize() const;
    std::pair<int, int> PluginWindowSize() const;
    // Where the plug-in's window's top-left corner is on the screen.
    std::pair<int, int> PluginWindowOrigin() const;

    // The user drags the window's frame to this size: checkSizeConstraint, the window resized to
    // the constrained size, onSize. False when the view cannot be resized.
    bool ResizeByUser(int width, int height);
    // resizeView calls so far, the last size asked for, and whether to refuse the next ones.
    int ResizeRequests() const;
    std::pair<int, int> LastResizeRequest() const;
    void RefuseResizes(bool refuse);

    // The window manager asked to close the window (WM_DELETE_WINDOW).
    bool CloseRequested() const { return mCloseRequested; }
    // Destroys the window before the view is told, as a careless host might.
    void DestroyWindowFirst();

private:
    class Frame;
    class XEvents;
    EditorWindow() = default;
    void ReadOwnEvents();

    Plugin* mPlugin = nullptr;
    Steinberg::IPlugView* mView = nullptr;
    Frame* mFrame = nullptr;
    XEvents* mXEvents = nullptr;
    std::unique_ptr<RunLoop> mOwnLoop; // when the host context has none
    RunLoop* mLoop = nullptr;
    void* mDisplay = nullptr;
    unsigned long mWindow = 0;
    unsigned long mDeleteAtom = 0;
    bool mAttached = false;
    bool mWindowDestroyed = false;
    bool mCloseRequested = false;
};

} // namespace alvemorne::vst3host
