// The host's side of the conversation: its application context (with an optional run loop for
// the plug-in's timers and any extra interfaces a test offers), the component handler that
// records the plug-in's edits, and an attribute list for channel context.
#pragma once

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstattributes.h"
#include "pluginterfaces/vst/ivstcontextmenu.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace alvemorne::vst3host {

// An interface the host context answers besides its own, e.g. REAPER's extension interface.
struct Extension {
    Steinberg::TUID iid{};
    Steinberg::FUnknown* object = nullptr; // not owned; must outlive the plugin
};

struct HostOptions {
    std::string hostName = "Alvemorne VST3 host";
    // Offer Linux::IRunLoop from the host context; without it the plug-in falls back to idle
    // work inside host calls.
    bool offerRunLoop = true;
    std::vector<Extension> extensions;
};

// Timers and descriptor handlers run only when the host drives them: FireTimers, or Advance on
// a virtual clock (timers only), or RunFor and RunUntil in real time, which poll the registered
// descriptors as a host's event loop does and move the clock on with the steady clock.
class RunLoop final : public Steinberg::Linux::IRunLoop {
public:
    ~RunLoop();

    int TimerCount() const { return int(mTimers.size()); }
    // Interval of the i-th registered timer.
    uint64_t IntervalMs(int i) const { return mTimers.at(size_t(i)).intervalMs; }
    int EventHandlerCount() const { return int(mHandlers.size()); }
    // Calls every registered timer once.
    void FireTimers();
    // Moves the virtual clock on and calls each timer as often as its interval passed.
    void Advance(double ms);
    // Runs handlers and timers for ms of real time.
    void RunFor(double ms);
    // Runs until done() is true (checked after every wake-up) or timeoutMs passed; done()'s last
    // answer.
    bool RunUntil(const std::function<bool()>& done, double timeoutMs);

    Steinberg::tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                                       Steinberg::Linux::FileDescriptor fd) override;
    Steinberg::tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override;
    Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                                Steinberg::Linux::TimerInterval milliseconds) override;
    Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    struct Timer {
        Steinberg::Linux::ITimerHandler* handler;
        uint64_t intervalMs;
        double dueMs;
    };
    struct Handler {
        Steinberg::Linux::IEventHandler* handler;
        int fd;
    };
    // One wait of at most maxWaitMs for a descriptor or the next timer, then what is due.
    void RunOnce(double maxWaitMs);
    bool StillRegistered(const Timer& t) const;

    std::vector<Timer> mTimers;
    std::vector<Handler> mHandlers;
    double mNowMs = 0;
};

class HostContext final : public Steinberg::Vst::IHostApplication {
public:
    explicit HostContext(HostOptions options);

    // Null when the options offer no run loop.
    RunLoop* GetRunLoop() { return mOptions.offerRunLoop ? &mRunLoop : nullptr; }

    Steinberg::tresult PLUGIN_API getName(Steinberg::Vst::String128 name) override;
    Steinberg::tresult PLUGIN_API createInstance(Steinberg::TUID cid, Steinberg::TUID iid, void** obj) override;
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    // Owned by the plugin wrapper, not by references.
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    HostOptions mOptions;
    RunLoop mRunLoop;
};

// One call the plug-in made on the component handler.
struct Edit {
    enum Kind { kBegin, kPerform, kEnd, kRestart };
    Kind kind;
    uint32_t id = 0;
    double value = 0;
    int32_t flags = 0; // restartComponent flags
};

// A host context menu the plug-in opened for a parameter, at a point of its view.
struct ContextMenuRequest {
    uint32_t id = 0;
    int32_t x = 0, y = 0;
};

// Records the plug-in's edits, and offers the host's parameter context menus (IComponentHandler3)
// as hosts do: a menu popped up is recorded, and nothing is chosen from it.
class ComponentHandler final : public Steinberg::Vst::IComponentHandler, public Steinberg::Vst::IComponentHandler3 {
public:
    std::vector<Edit> Edits() const;
    void ClearEdits();
    std::vector<ContextMenuRequest> ContextMenus() const;

    Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
    Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override;
    Steinberg::Vst::IContextMenu* PLUGIN_API createContextMenu(Steinberg::IPlugView* plugView,
                                                               const Steinberg::Vst::ParamID* paramID) override;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    class Menu;
    void Record(Edit e);
    mutable std::mutex mLock; // edits may come from any thread the plug-in calls from
    std::vector<Edit> mEdits;
    std::vector<ContextMenuRequest> mMenus;
};

// Integers, floats, strings and binary values by key; a host-owned object handed to the plug-in.
class AttributeList final : public Steinberg::Vst::IAttributeList {
public:
    Steinberg::tresult PLUGIN_API setInt(AttrID id, Steinberg::int64 value) override;
    Steinberg::tresult PLUGIN_API getInt(AttrID id, Steinberg::int64& value) override;
    Steinberg::tresult PLUGIN_API setFloat(AttrID id, double value) override;
    Steinberg::tresult PLUGIN_API getFloat(AttrID id, double& value) override;
    Steinberg::tresult PLUGIN_API setString(AttrID id, const Steinberg::Vst::TChar* string) override;
    Steinberg::tresult PLUGIN_API getString(AttrID id, Steinberg::Vst::TChar* string,
                                            Steinberg::uint32 sizeInBytes) override;
    Steinberg::tresult PLUGIN_API setBinary(AttrID id, const void* data, Steinberg::uint32 sizeInBytes) override;
    Steinberg::tresult PLUGIN_API getBinary(AttrID id, const void*& data, Steinberg::uint32& sizeInBytes) override;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    std::map<std::string, Steinberg::int64> mInts;
    std::map<std::string, double> mFloats;
    std::map<std::string, std::u16string> mStrings;
    std::map<std::string, std::vector<uint8_t>> mBinaries;
};

} // namespace alvemorne::vst3host
