// The graphics context's platform inside a host's X11 window: an X11Window with its GLX context,
// its events dispatched to the graphics context, cursors, the nested loop of modal boxes on the
// window's own connection, the desktop's file chooser read through the host's run loop, and the
// browser opener. The host side (the plug-in view) is reached through X11PlatformHost. UI thread
// only; nothing here starts a thread.
#pragma once

#include "DesktopPrograms.h"
#include "IGraphicsPlatform.h"
#include "X11Window.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace iplug::igraphics {

// What the platform needs from the view that made it.
class X11PlatformHost {
public:
    virtual ~X11PlatformHost() = default;
    // The editor wants its window this size (pixels): the host is asked; true when it agreed.
    virtual bool RequestWindowSize(int widthPx, int heightPx) = 0;
    // Watch fd for readability on the host's run loop and call X11Platform::OnFdReadable with it.
    virtual bool WatchFd(int fd) = 0;
    virtual void UnwatchFd(int fd) = 0;
};

class X11Platform final : public IGraphicsPlatform {
public:
    X11Platform(std::unique_ptr<ostravelle::platform::X11Window> window, X11PlatformHost& host);
    // Choosers still open are stopped; their completions never run.
    ~X11Platform() override;

    // The graphics context the window's events go to; it owns this platform.
    void Bind(IGraphics* graphics) { mGraphics = graphics; }
    ostravelle::platform::X11Window& Window() { return *mWindow; }

    // The host's run loop saw fd readable: the X connection or a chooser's pipe.
    void OnFdReadable(int fd);
    // Display tick: pending events, finished children, and a redraw of what is dirty.
    void OnDisplayTick();
    // Events that are waiting, dispatched to the graphics context.
    void Pump();
    int OpenChoosers() const { return int(mChoosers.size()); }

    // --- IGraphicsPlatform ---
    bool MakeCurrent() override;
    void* GetGLProcAddress(const char* name) override;
    void Present() override;
    void ResizeSurface(int widthPx, int heightPx, bool askHost) override;
    void SetCursor(ECursor cursor) override;
    bool RunModalLoop(const std::function<bool()>& done) override;
    bool PromptForFile(bool save, const std::string& extensions,
                       std::function<void(const std::string&)> completion) override;
    bool OpenURL(const std::string& url) override;
    uint64_t NowMs() const override;

private:
    struct Pending {
        std::unique_ptr<ostravelle::platform::FileChooser> chooser;
        std::function<void(const std::string&)> completion;
    };

    void Dispatch(const ostravelle::platform::WindowEvent& e);
    // Choosers whose answer is known get their completion called.
    void FinishChoosers();
    // The X server's event time on the steady clock NowMs uses.
    uint64_t SteadyTime(uint64_t serverMs);
    // Takes the keyboard while a text entry, menu or box is open, and gives it back after.
    void UpdateFocus();

    std::unique_ptr<ostravelle::platform::X11Window> mWindow;
    X11PlatformHost& mHost;
    IGraphics* mGraphics = nullptr;
    std::vector<Pending> mChoosers;
    bool mHoldsFocus = false;
    int mDrawnWidth = 0, mDrawnHeight = 0; // the window's size at the last forced frames
    int mFramesToDraw = 0;
    int64_t mServerToSteady = 0;
    bool mHaveTimeOffset = false;
};

} // namespace iplug::igraphics
