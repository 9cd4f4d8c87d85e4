// Drives the plug-in's OnIdle every 20 ms on the host's UI thread. On Linux the only UI-thread
// timer is the host's run loop (from the host context, or from a view's plug frame); without
// one the idle work runs at the start of the host's UI-thread calls instead.
#pragma once

#include "pluginterfaces/gui/iplugview.h"

#include <chrono>

namespace iplug {
class IPluginBase;
}

namespace iplug::vst3 {

inline constexpr Steinberg::Linux::TimerInterval kIdleIntervalMs = 20;

class IdleDriver {
public:
    explicit IdleDriver(IPluginBase& plug);
    ~IdleDriver();
    IdleDriver(const IdleDriver&) = delete;
    IdleDriver& operator=(const IdleDriver&) = delete;

    // Looks for the host's run loop in its context and starts the timer there. UI thread.
    void Attach(Steinberg::FUnknown* hostContext);
    // Starts the timer on this run loop unless one already runs; false when the host refuses.
    // A view hands over its plug frame's run loop here. UI thread.
    bool AttachRunLoop(Steinberg::Linux::IRunLoop* runLoop);
    // Stops the timer and lets go of the run loop. UI thread; also before destruction.
    void Detach();
    bool HasTimer() const { return mRunLoop != nullptr; }

    // Start of a host call on the UI thread. Without a timer the idle work runs here: always
    // when force is set (state save and load), otherwise at most once per interval.
    void OnHostCall(bool force);

private:
    class Timer;
    void Run();

    IPluginBase& mPlug;
    Steinberg::Linux::IRunLoop* mRunLoop = nullptr;
    Timer* mTimer = nullptr;
    bool mRunning = false; // OnIdle may call back into the host, which may call us again
    bool mRanOnce = false;
    std::chrono::steady_clock::time_point mLastRun{};
};

} // namespace iplug::vst3
