// The editor's VST3 view for X11 hosts: attached to the host's window it makes the plug-in's
// graphics context (the make-graphics hook), an X11 child window with a GLX context for it and
// the controls (the layout hook). The X connection and a ~60 Hz display timer run on the host's
// Linux::IRunLoop (from the plug frame); no thread of its own touches the editor. Host and
// plug-in resizes go through the plug-in's ConstrainEditorResize and OnParentWindowResize.
// Everything runs on the host's UI thread.
#pragma once

#include "X11Platform.h"

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

#include <atomic>
#include <memory>
#include <utility>
#include <vector>

namespace iplug {
class IPlugVST3;
namespace igraphics {
class IGraphics;
}
} // namespace iplug

namespace iplug::vst3 {

class Component;
class FdHandler;
class TimerHandler;

// The display timer's interval: the editor draws at up to 60 frames per second.
inline constexpr Steinberg::Linux::TimerInterval kDisplayIntervalMs = 16;

class PlugView final : public Steinberg::IPlugView,
                       public Steinberg::IPlugViewContentScaleSupport,
                       private igraphics::X11PlatformHost {
public:
    // Holds a reference to its owner, so the instance outlives the view.
    explicit PlugView(Component& owner);

    // --- FUnknown ---
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

    // --- IPlugView ---
    Steinberg::tresult PLUGIN_API isPlatformTypeSupported(Steinberg::FIDString type) override;
    Steinberg::tresult PLUGIN_API attached(void* parent, Steinberg::FIDString type) override;
    Steinberg::tresult PLUGIN_API removed() override;
    Steinberg::tresult PLUGIN_API onWheel(float distance) override;
    Steinberg::tresult PLUGIN_API onKeyDown(Steinberg::char16 key, Steinberg::int16 keyCode,
                                            Steinberg::int16 modifiers) override;
    Steinberg::tresult PLUGIN_API onKeyUp(Steinberg::char16 key, Steinberg::int16 keyCode,
                                          Steinberg::int16 modifiers) override;
    Steinberg::tresult PLUGIN_API getSize(Steinberg::ViewRect* size) override;
    Steinberg::tresult PLUGIN_API onSize(Steinberg::ViewRect* newSize) override;
    Steinberg::tresult PLUGIN_API onFocus(Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API setFrame(Steinberg::IPlugFrame* frame) override;
    Steinberg::tresult PLUGIN_API canResize() override;
    Steinberg::tresult PLUGIN_API checkSizeConstraint(Steinberg::ViewRect* rect) override;

    // --- IPlugViewContentScaleSupport ---
    Steinberg::tresult PLUGIN_API setContentScaleFactor(ScaleFactor factor) override;

private:
    ~PlugView();

    // The size the window has, or would have if it were open now (pixels).
    std::pair<int, int> CurrentSize() const;
    bool Open(unsigned long parent);
    void Close();
    void OnDisplayTimer();
    bool Watch(int fd);

    // --- X11PlatformHost ---
    bool RequestWindowSize(int widthPx, int heightPx) override;
    bool WatchFd(int fd) override;
    void UnwatchFd(int fd) override;

    std::atomic<Steinberg::uint32> mRefs{1};
    Component& mOwner;
    IPlugVST3& mPlug;
    Steinberg::IPlugFrame* mFrame = nullptr;
    Steinberg::Linux::IRunLoop* mRunLoop = nullptr; // while open
    std::unique_ptr<igraphics::IGraphics> mGraphics;
    igraphics::X11Platform* mPlatform = nullptr; // owned by mGraphics
    std::vector<std::pair<int, FdHandler*>> mFdHandlers;
    TimerHandler* mTimer = nullptr;
    float mContentScale = 1.f;
    bool mUIOpen = false;         // the plug-in was told OnUIOpen
    bool mIdleOnViewLoop = false; // the idle timer runs on this view's run loop
    bool mSizeSeen = false;       // onSize came during our resize request
    bool mFitDrawingToWindow = false;
};

// The view maker the view library registers.
Steinberg::IPlugView* MakePlugView(Component& owner);

} // namespace iplug::vst3
