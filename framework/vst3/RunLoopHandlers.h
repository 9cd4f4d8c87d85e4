// Handlers registered on the host's Linux run loop. The host may keep a reference after it was
// told to let go, so each is reference counted, and its owner cuts it off (Orphan) before going:
// a late call from the host then reaches nothing. UI thread.
#pragma once

#include "pluginterfaces/gui/iplugview.h"

#include <atomic>
#include <functional>

namespace iplug::vst3 {

template <class Interface>
class RunLoopHandler : public Interface {
public:
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override {
        if (Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::FUnknown::iid) ||
            Steinberg::FUnknownPrivate::iidEqual(iid, Interface::iid)) {
            addRef();
            *obj = static_cast<Interface*>(this);
            return Steinberg::kResultOk;
        }
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return ++mRefs; }
    Steinberg::uint32 PLUGIN_API release() override {
        const Steinberg::uint32 left = --mRefs;
        if (left == 0) delete this;
        return left;
    }

protected:
    virtual ~RunLoopHandler() = default;

private:
    std::atomic<Steinberg::uint32> mRefs{1};
};

// Calls its function when the host saw the descriptor readable.
class FdHandler final : public RunLoopHandler<Steinberg::Linux::IEventHandler> {
public:
    explicit FdHandler(std::function<void(int)> onReadable) : mOnReadable(std::move(onReadable)) {}
    void PLUGIN_API onFDIsSet(Steinberg::Linux::FileDescriptor fd) override {
        if (mOnReadable) mOnReadable(fd);
    }
    void Orphan() { mOnReadable = nullptr; }

private:
    std::function<void(int)> mOnReadable;
};

// Calls its function at every tick of the host's timer.
class TimerHandler final : public RunLoopHandler<Steinberg::Linux::ITimerHandler> {
public:
    explicit TimerHandler(std::function<void()> onTimer) : mOnTimer(std::move(onTimer)) {}
    void PLUGIN_API onTimer() override {
        if (mOnTimer) mOnTimer();
    }
    void Orphan() { mOnTimer = nullptr; }

private:
    std::function<void()> mOnTimer;
};

} // namespace iplug::vst3
