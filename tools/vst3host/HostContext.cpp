// The host context, its run loop, the component handler and the attribute list.
#include "HostContext.h"

#include "Utf16.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

namespace alvemorne::vst3host {

using namespace Steinberg;

namespace {

bool Is(const TUID iid, const TUID other) { return FUnknownPrivate::iidEqual(iid, other); }

template <typename I, typename Self>
tresult Answer(Self* self, const TUID iid, void** obj) {
    if (Is(iid, FUnknown::iid) || Is(iid, I::iid)) {
        *obj = static_cast<I*>(self);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

} // namespace

// --- RunLoop ---

RunLoop::~RunLoop() {
    // A plug-in that never unregistered its handlers still gets its references back.
    for (Timer& t : mTimers) t.handler->release();
    for (Handler& h : mHandlers) h.handler->release();
}

// Compares handlers only, not intervals or due times, so a timer copied into a snapshot still
// matches after its entry was rescheduled.
bool RunLoop::StillRegistered(const Timer& t) const {
    return std::any_of(mTimers.begin(), mTimers.end(), [&](const Timer& x) { return x.handler == t.handler; });
}

void RunLoop::FireTimers() {
    // A handler may unregister timers while it runs.
    const std::vector<Timer> timers = mTimers;
    // Calls each registered timer once, whatever its due time, and leaves the clock and the due
    // times alone. Looping over the copy keeps the iteration valid when a handler changes mTimers,
    // and the check skips timers removed by an earlier handler.
    for (const Timer& t : timers)
        if (StillRegistered(t)) t.handler->onTimer();
}

// One pass: sleep until a descriptor is ready, a timer is due or maxWaitMs is over, then serve
// descriptors before timers.
void RunLoop::RunOnce(double maxWaitMs) {
    double wait = std::max(0.0, maxWaitMs);
    // Shortens the wait to the nearest timer. With 50 ms allowed and a timer due in 12 ms it
    // becomes 12; an overdue timer makes it 0.
    for (const Timer& t : mTimers) wait = std::min(wait, std::max(0.0, t.dueMs - mNowMs));
    std::vector<pollfd> fds;
    for (const Handler& h : mHandlers) fds.push_back({h.fd, POLLIN, 0});
    const auto before = std::chrono::steady_clock::now();
    // poll takes whole milliseconds. Rounding up turns 0.3 into 1; rounding down would give 0 and
    // make the loop spin until the timer is due.
    const int ready = poll(fds.data(), nfds_t(fds.size()), int(std::ceil(wait)));
    // Adds the time actually spent in poll, which is shorter than the wait when a descriptor wakes
    // it early.
    mNowMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count();
    if (ready > 0) {
        // A handler may unregister itself or others while it runs.
        const std::vector<Handler> handlers = mHandlers;
        // Nothing runs between building fds and copying mHandlers, so index i means the same
        // registration in both.
        for (size_t i = 0; i < fds.size(); ++i) {
            // Hang-ups and errors are passed on too, so the handler can notice that its descriptor
            // has ended.
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const Handler& h = handlers[i];
            // Both handler and descriptor must match, since one handler may be registered for
            // several descriptors.
            const bool still = std::any_of(mHandlers.begin(), mHandlers.end(),
                                           [&](const Handler& x) { return x.handler == h.handler && x.fd == h.fd; });
            if (still) h.handler->onFDIsSet(h.fd);
        }
    }
    // Copied after the descriptor handlers have run, so timers they added or removed are taken
    // into account.
    const std::vector<Timer> timers = mTimers;
    for (const Timer& t : timers) {
        if (t.dueMs > mNowMs || !StillRegistered(t)) continue;
        // Rescheduled before the call and counted from now, so missed ticks are not made up. A 10
        // ms timer due at 100 that is served at 135 fires once and is next due at 145. The live
        // entries are searched because t is only a copy.
        for (Timer& x : mTimers)
            if (x.handler == t.handler) x.dueMs = mNowMs + double(std::max<uint64_t>(1, x.intervalMs));
        t.handler->onTimer();
    }
}

void RunLoop::RunFor(double ms) {
    RunUntil([] { return false; }, ms);
}

// Tests done before the first pass and again at the deadline, so a condition that is already true
// succeeds even with a timeout of zero. The deadline follows the steady clock, not mNowMs, so
// Advance does not shorten it.
bool RunLoop::RunUntil(const std::function<bool()>& done, double timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double, std::milli>(timeoutMs);
    for (;;) {
        if (done()) return true;
        const double left = std::chrono::duration<double, std::milli>(end - std::chrono::steady_clock::now()).count();
        if (left <= 0) return done();
        RunOnce(left);
    }
}

// Moves the loop's clock without sleeping and fires timers in order of due time. Descriptors are
// not polled.
void RunLoop::Advance(double ms) {
    const double end = mNowMs + std::max(0.0, ms);
    for (;;) {
        // Searched anew on each round, because the last handler may have added or removed timers.
        auto next = std::min_element(mTimers.begin(), mTimers.end(),
                                     [](const Timer& a, const Timer& b) { return a.dueMs < b.dueMs; });
        if (next == mTimers.end() || next->dueMs > end) break;
        mNowMs = next->dueMs;
        // Counted from the due time, unlike in RunOnce, so no tick is lost: advancing 35 ms from 0
        // with a 10 ms timer fires at 10, 20 and 30. The minimum step of 1 guarantees that the
        // loop ends.
        next->dueMs += double(std::max<uint64_t>(1, next->intervalMs));
        // Copied out with the reschedule already done, since onTimer may change mTimers and leave
        // the iterator invalid.
        Linux::ITimerHandler* handler = next->handler;
        handler->onTimer();
    }
    mNowMs = end;
}

// Each registration holds one reference. The same handler may be added again for another
// descriptor.
tresult PLUGIN_API RunLoop::registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) {
    if (!handler || fd < 0) return kInvalidArgument;
    handler->addRef();
    mHandlers.push_back({handler, fd});
    return kResultOk;
}

tresult PLUGIN_API RunLoop::unregisterEventHandler(Linux::IEventHandler* handler) {
    // Every descriptor the handler was registered for goes.
    bool found = false;
    for (auto it = mHandlers.begin(); it != mHandlers.end();) {
        if (it->handler != handler) {
            ++it;
            continue;
        }
        // The entry goes before the reference does, so the list never holds a handler that its
        // last release has destroyed.
        it = mHandlers.erase(it);
        handler->release();
        found = true;
    }
    return found ? kResultOk : kResultFalse;
}

tresult PLUGIN_API RunLoop::registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) {
    if (!handler || milliseconds == 0) return kInvalidArgument;
    handler->addRef();
    // The first tick comes one full interval after the loop's current time.
    mTimers.push_back({handler, uint64_t(milliseconds), mNowMs + double(milliseconds)});
    return kResultOk;
}

// Removes only the first entry for the handler, whereas unregisterEventHandler removes them all.
tresult PLUGIN_API RunLoop::unregisterTimer(Linux::ITimerHandler* handler) {
    auto it = std::find_if(mTimers.begin(), mTimers.end(), [&](const Timer& t) { return t.handler == handler; });
    if (it == mTimers.end()) return kResultFalse;
    mTimers.erase(it);
    handler->release();
    return kResultOk;
}

tresult PLUGIN_API RunLoop::queryInterface(const TUID iid, void** obj) { return Answer<Linux::IRunLoop>(this, iid, obj); }

// --- HostContext ---

HostContext::HostContext(HostOptions options) : mOptions(std::move(options)) {}

tresult PLUGIN_API HostContext::getName(Vst::String128 name) {
    iplug::CopyToUtf16(mOptions.hostName, name, 128);
    return kResultOk;
}

tresult PLUGIN_API HostContext::createInstance(TUID /*cid*/, TUID /*iid*/, void** obj) {
    *obj = nullptr;
    return kNotImplemented;
}

tresult PLUGIN_API HostContext::queryInterface(const TUID iid, void** obj) {
    if (Is(iid, FUnknown::iid) || Is(iid, Vst::IHostApplication::iid)) {
        *obj = static_cast<Vst::IHostApplication*>(this);
        return kResultOk;
    }
    // With offerRunLoop off the query falls through to the extensions, and EditorWindow::Open
    // makes a loop that is offered through the plug frame.
    if (mOptions.offerRunLoop && Is(iid, Linux::IRunLoop::iid)) {
        *obj = static_cast<Linux::IRunLoop*>(&mRunLoop);
        return kResultOk;
    }
    // Extensions come after the built-in interfaces and so cannot replace IHostApplication. The
    // first match wins. The object is handed out without a cast, so it must already point to the
    // interface its iid names.
    for (const Extension& e : mOptions.extensions) {
        if (e.object && Is(iid, e.iid)) {
            e.object->addRef();
            *obj = e.object;
            return kResultOk;
        }
    }
    *obj = nullptr;
    return kNoInterface;
}

// --- ComponentHandler ---

std::vector<Edit> ComponentHandler::Edits() const {
    // The copy is made under the lock, so the caller can walk through it while further edits are
    // recorded.
    std::lock_guard<std::mutex> guard(mLock);
    return mEdits;
}

void ComponentHandler::ClearEdits() {
    std::lock_guard<std::mutex> guard(mLock);
    mEdits.clear();
}

void ComponentHandler::Record(Edit e) {
    std::lock_guard<std::mutex> guard(mLock);
    mEdits.push_back(e);
}

tresult PLUGIN_API ComponentHandler::beginEdit(Vst::ParamID id) {
    Record({Edit::kBegin, id, 0, 0});
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::performEdit(Vst::ParamID id, Vst::ParamValue value) {
    Record({Edit::kPerform, id, value, 0});
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::endEdit(Vst::ParamID id) {
    Record({Edit::kEnd, id, 0, 0});
    return kResultOk;
}

tresult PLUGIN_API ComponentHandler::restartComponent(int32 flags) {
    // A restart belongs to no parameter, so id and value are 0 and only the flags carry
    // information.
    Record({Edit::kRestart, 0, 0, flags});
    return kResultOk;
}

// A context menu without items of its own; popping it up records the request.
class ComponentHandler::Menu final : public Vst::IContextMenu {
public:
    Menu(ComponentHandler& owner, uint32_t id) : mOwner(owner), mId(id) {}
    int32 PLUGIN_API getItemCount() override { return 0; }
    tresult PLUGIN_API getItem(int32, Item&, Vst::IContextMenuTarget**) override { return kResultFalse; }
    // Reports success but keeps nothing, so getItemCount stays at 0.
    tresult PLUGIN_API addItem(const Item&, Vst::IContextMenuTarget*) override { return kResultOk; }
    tresult PLUGIN_API removeItem(const Item&, Vst::IContextMenuTarget*) override { return kResultOk; }
    tresult PLUGIN_API popup(UCoord x, UCoord y) override {
        // Writes into the owner's list under the owner's lock, so the handler must outlive every
        // menu it made.
        std::lock_guard<std::mutex> guard(mOwner.mLock);
        mOwner.mMenus.push_back({mId, x, y});
        return kResultOk;
    }
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        if (Is(iid, FUnknown::iid) || Is(iid, Vst::IContextMenu::iid)) {
            // Menus are truly counted, unlike the plug frame, so each successful query adds a
            // reference that the caller must release.
            addRef();
            *obj = static_cast<Vst::IContextMenu*>(this);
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

private:
    ComponentHandler& mOwner;
    uint32_t mId;
    // The first reference belongs to the caller of createContextMenu; its release deletes the menu
    // if no others were taken.
    uint32 mRefs = 1;
};

Vst::IContextMenu* PLUGIN_API ComponentHandler::createContextMenu(IPlugView* plugView, const Vst::ParamID* paramID) {
    if (!plugView) return nullptr;
    // Without a parameter the request is recorded with id 0, the same as for a parameter whose id
    // is 0.
    return new Menu(*this, paramID ? *paramID : 0);
}

std::vector<ContextMenuRequest> ComponentHandler::ContextMenus() const {
    std::lock_guard<std::mutex> guard(mLock);
    return mMenus;
}

tresult PLUGIN_API ComponentHandler::queryInterface(const TUID iid, void** obj) {
    // Handled separately because Answer knows one interface besides FUnknown. FUnknown is left to
    // Answer, so it always resolves through the IComponentHandler base.
    if (Is(iid, Vst::IComponentHandler3::iid)) {
        *obj = static_cast<Vst::IComponentHandler3*>(this);
        return kResultOk;
    }
    return Answer<Vst::IComponentHandler>(this, iid, obj);
}

// --- AttributeList ---

tresult PLUGIN_API AttributeList::setInt(AttrID id, int64 value) {
    if (!id) return kInvalidArgument;
    // Each value type has its own map, so an int and a float under the same id do not overwrite
    // each other.
    mInts[id] = value;
    return kResultTrue;
}

tresult PLUGIN_API AttributeList::getInt(AttrID id, int64& value) {
    // A null id is treated like a missing one, and value is left untouched in both cases.
    auto it = id ? mInts.find(id) : mInts.end();
    if (it == mInts.end()) return kResultFalse;
    value = it->second;
    return kResultTrue;
}

tresult PLUGIN_API AttributeList::setFloat(AttrID id, double value) {
    if (!id) return kInvalidArgument;
    mFloats[id] = value;
    return kResultTrue;
}

tresult PLUGIN_API AttributeList::getFloat(AttrID id, double& value) {
    auto it = id ? mFloats.find(id) : mFloats.end();
    if (it == mFloats.end()) return kResultFalse;
    value = it->second;
    return kResultTrue;
}

tresult PLUGIN_API AttributeList::setString(AttrID id, const Vst::TChar* string) {
    if (!id || !string) return kInvalidArgument;
    // Copies up to the terminating zero, so the caller's buffer may go away afterwards.
    mStrings[id] = std::u16string(string);
    return kResultTrue;
}

tresult PLUGIN_API AttributeList::getString(AttrID id, Vst::TChar* string, uint32 sizeInBytes) {
    auto it = id ? mStrings.find(id) : mStrings.end();
    if (it == mStrings.end() || !string) return kResultFalse;
    // The size is in bytes, not characters. A buffer of 8 bytes holds 4 units: at most 3 of text
    // and the terminator.
    const size_t units = sizeInBytes / sizeof(Vst::TChar);
    if (units == 0) return kResultFalse;
    // Longer text is cut to fit and still reported as success; the result is always terminated.
    const size_t n = std::min(it->second.size(), units - 1);
    std::memcpy(string, it->second.data(), n * sizeof(Vst::TChar));
    string[n] = 0;
    return kResultTrue;
}

tresult PLUGIN_API AttributeList::setBinary(AttrID id, const void* data, uint32 sizeInBytes) {
    // Null data is accepted with size 0 and stores an empty entry, which getBinary then finds.
    if (!id || (!data && sizeInBytes)) return kInvalidArgument;
    const auto* p = static_cast<const uint8_t*>(data);
    mBinaries[id].assign(p, p + sizeInBytes);
    return kResultTrue;
}

tresult PLUGIN_API AttributeList::getBinary(AttrID id, const void*& data, uint32& sizeInBytes) {
    auto it = id ? mBinaries.find(id) : mBinaries.end();
    if (it == mBinaries.end()) return kResultFalse;
    // Hands out a pointer to the stored bytes, not a copy. It must not be used after setBinary has
    // replaced the same id or the list is gone.
    data = it->second.data();
    sizeInBytes = uint32(it->second.size());
    return kResultTrue;
}

tresult PLUGIN_API AttributeList::queryInterface(const TUID iid, void** obj) {
    return Answer<Vst::IAttributeList>(this, iid, obj);
}

} // namespace alvemorne::vst3host
