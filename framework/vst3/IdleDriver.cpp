// The run-loop timer handler and the fall-back without one.
#include "IdleDriver.h"

#include "IPluginBase.h"

#include <atomic>

namespace iplug::vst3 {

using namespace Steinberg;

// Reference counted because the host may hold it; after Detach it no longer reaches the driver.
class IdleDriver::Timer final : public Linux::ITimerHandler {
public:
    explicit Timer(IdleDriver* owner) : mOwner(owner) {}

    void PLUGIN_API onTimer() override {
        // A host that still holds the timer after Orphan may call this without effect.
        if (mOwner) mOwner->Run();
    }
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, Linux::ITimerHandler::iid)) {
            addRef();
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return ++mRefs; }
    uint32 PLUGIN_API release() override {
        const uint32 left = --mRefs;
        if (left == 0) delete this;
        return left;
    }
    void Orphan() { mOwner = nullptr; }

private:
    // Starts at one for the driver's own reference, which AttachRunLoop or Detach releases.
    std::atomic<uint32> mRefs{1};
    IdleDriver* mOwner;
};

IdleDriver::IdleDriver(IPluginBase& plug) : mPlug(plug) {}

IdleDriver::~IdleDriver() { Detach(); }

void IdleDriver::Attach(FUnknown* hostContext) {
    // The first run loop stays in use; later contexts are ignored until Detach.
    if (mRunLoop || !hostContext) return;
    Linux::IRunLoop* runLoop = nullptr;
    if (hostContext->queryInterface(Linux::IRunLoop::iid, reinterpret_cast<void**>(&runLoop)) == kResultOk && runLoop) {
        AttachRunLoop(runLoop);
        // Drops the reference from queryInterface; AttachRunLoop has taken its own if it
        // succeeded.
        runLoop->release();
    }
}

bool IdleDriver::AttachRunLoop(Linux::IRunLoop* runLoop) {
    if (mRunLoop) return true;
    if (!runLoop) return false;
    auto* timer = new Timer(this);
    if (runLoop->registerTimer(timer, kIdleIntervalMs) != kResultOk) {
        // Cuts the link before releasing, in case the host kept a reference despite refusing.
        timer->Orphan();
        timer->release();
        return false;
    }
    runLoop->addRef();
    mRunLoop = runLoop;
    mTimer = timer;
    return true;
}

// Does nothing when no timer runs, so an explicit call followed by the destructor is fine. The
// timer is unregistered while both objects are alive, then orphaned, then released.
void IdleDriver::Detach() {
    if (!mRunLoop) return;
    mRunLoop->unregisterTimer(mTimer);
    mTimer->Orphan();
    mTimer->release();
    mTimer = nullptr;
    mRunLoop->release();
    mRunLoop = nullptr;
}

void IdleDriver::OnHostCall(bool force) {
    if (mRunLoop) return;
    const auto now = std::chrono::steady_clock::now();
    // With calls at 0, 5, 19 and 25 ms, the work runs at 0 and 25. mRanOnce lets the first call
    // through whatever the clock reads.
    if (!force && mRanOnce && now - mLastRun < std::chrono::milliseconds(kIdleIntervalMs)) return;
    // Stored before running, so the interval is measured from start to start.
    mLastRun = now;
    mRanOnce = true;
    Run();
}

void IdleDriver::Run() {
    // Stops a nested run when OnIdle leads back here, even for a forced call.
    if (mRunning) return;
    mRunning = true;
    try {
        mPlug.OnIdle();
    } catch (...) {
        // An exception must not unwind into the host's run loop.
    }
    // Reached after an exception too; otherwise one throw would end idle work for good.
    mRunning = false;
}

} // namespace iplug::vst3
