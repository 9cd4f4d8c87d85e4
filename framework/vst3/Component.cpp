// Identity, start-up and buses of the single-component object.
#include "Component.h"

#include "IPlugVST3.h"
#include "ToolMessage.h"
#include "Utf16.h"
#include "pluginterfaces/vst/ivstcontextmenu.h"

#include <cstring>
#include <vector>

namespace iplug::vst3 {

namespace {

// First-block defaults for a host that processes without setting up.
constexpr double kDefaultSampleRate = 44100.;
// Also the size of the first scratch buffers, so a block of any length can be split before the
// host sets its own maximum.
constexpr int kDefaultBlockSize = 1024;

} // namespace

// mPlug is declared ahead of mIdle in the class and so is initialized first; mIdle binds to the
// instance, and swapping the two members would dereference an empty pointer.
Component::Component(std::unique_ptr<IPlugVST3> plug) : mPlug(std::move(plug)), mIdle(*mPlug) {
    mPlug->mComponent = this;
    int widest = 0;
    for (const IOConfig& c : mPlug->GetIOConfigs()) {
        // The configuration with the most channels in total becomes the starting arrangement: of 1
        // in, 1 out (2) and 2 in, 2 out (4), the second wins. On a tie the earlier one stays.
        if (c.nIn + c.nOut > widest) {
            widest = c.nIn + c.nOut;
            mArrangement[0] = ArrangementFor(c.nIn);
            mArrangement[1] = ArrangementFor(c.nOut);
        }
    }
    mPlug->SetChannelsConnected(kInput, Vst::SpeakerArr::getChannelCount(mArrangement[0]));
    mPlug->SetChannelsConnected(kOutput, Vst::SpeakerArr::getChannelCount(mArrangement[1]));
    mPlug->SetSampleRate(kDefaultSampleRate);
    mPlug->SetBlockSize(kDefaultBlockSize);
    // Sized by the plug-in's maximum channel counts, not by the arrangement just chosen.
    mBuffers.Prepare(mPlug->MaxNChannels(kInput), mPlug->MaxNChannels(kOutput), kDefaultBlockSize);
}

Component::~Component() {
    // The timer stops before the instance goes.
    mIdle.Detach();
    // Destroyed by hand so that the instance is gone before the references to the host's handler
    // and context are dropped.
    mPlug.reset();
    if (mHandler) mHandler->release();
    if (mHostContext) mHostContext->release();
}

// --- FUnknown ---

tresult PLUGIN_API Component::queryInterface(const TUID iid, void** obj) {
    const auto is = [&](const FUID& id) { return FUnknownPrivate::iidEqual(iid, id); };
    void* found = nullptr;
    // Several bases derive from FUnknown, so the cast has to name one. Going through IComponent
    // each time gives the host one stable pointer to compare for identity.
    if (is(FUnknown::iid) || is(IPluginBase::iid) || is(Vst::IComponent::iid))
        found = static_cast<Vst::IComponent*>(this);
    else if (is(Vst::IAudioProcessor::iid))
        found = static_cast<Vst::IAudioProcessor*>(this);
    else if (is(Vst::IProcessContextRequirements::iid))
        found = static_cast<Vst::IProcessContextRequirements*>(this);
    else if (is(Vst::IEditController::iid))
        found = static_cast<Vst::IEditController*>(this);
    else if (is(Vst::IEditController2::iid))
        found = static_cast<Vst::IEditController2*>(this);
    else if (is(Vst::IConnectionPoint::iid))
        found = static_cast<Vst::IConnectionPoint*>(this);
    else if (is(Vst::IUnitInfo::iid))
        found = static_cast<Vst::IUnitInfo*>(this);
    else if (is(Vst::IMidiMapping::iid))
        found = static_cast<Vst::IMidiMapping*>(this);
    else if (is(Vst::ChannelContext::IInfoListener::iid))
        found = static_cast<Vst::ChannelContext::IInfoListener*>(this);
    *obj = found;
    if (!found) return kNoInterface;
    // This reference belongs to the caller, who gives it back with release.
    addRef();
    return kResultOk;
}

uint32 PLUGIN_API Component::addRef() { return ++mRefCount; }

// The count starts at 1 for the creator, so the release that balances it deletes the object. The
// result is kept in a local because members are gone after the delete.
uint32 PLUGIN_API Component::release() {
    const uint32 left = --mRefCount;
    if (left == 0) delete this;
    return left;
}

// --- IPluginBase ---

tresult PLUGIN_API Component::initialize(FUnknown* context) {
    // Exceptions stop here and become a result code, since they must not cross the interface into
    // the host.
    try {
        return Plug().initialize(context);
    } catch (...) {
        return kInternalError;
    }
}

tresult Component::Start(FUnknown* context) {
    // Takes the new reference before dropping the old one. A second call with the same context
    // leaves the count alone, so one release still balances it.
    if (context != mHostContext) {
        if (context) context->addRef();
        if (mHostContext) mHostContext->release();
        mHostContext = context;
    }
    mIdle.Attach(context);
    return kResultOk;
}

tresult PLUGIN_API Component::terminate() {
    // The idle driver was attached with the host context, so it is detached before that context is
    // released.
    mIdle.Detach();
    if (mHandler) {
        mHandler->release();
        // Cleared so that a repeated terminate, or the destructor, does not release it twice, and
        // so that later edit gestures do nothing.
        mHandler = nullptr;
    }
    if (mHostContext) {
        mHostContext->release();
        mHostContext = nullptr;
    }
    return kResultOk;
}

// --- IComponent ---

tresult PLUGIN_API Component::getControllerClassId(TUID /*classId*/) {
    // The controller is this object (simple mode).
    return kResultFalse;
}

tresult PLUGIN_API Component::setIoMode(Vst::IoMode /*mode*/) { return kResultOk; }

// Audio has one bus in each direction whatever the arrangement, even when it has no channels;
// event buses are not offered.
int32 PLUGIN_API Component::getBusCount(Vst::MediaType type, Vst::BusDirection /*dir*/) {
    return type == Vst::kAudio ? 1 : 0;
}

tresult PLUGIN_API Component::getBusInfo(Vst::MediaType type, Vst::BusDirection dir, int32 index, Vst::BusInfo& bus) {
    if (type != Vst::kAudio || index != 0 || (dir != Vst::kInput && dir != Vst::kOutput)) return kInvalidArgument;
    bus.mediaType = Vst::kAudio;
    bus.direction = dir;
    // Follows the current arrangement, so a host has to ask again after changing it.
    bus.channelCount = Vst::SpeakerArr::getChannelCount(mArrangement[dir == Vst::kInput ? 0 : 1]);
    CopyToUtf16(dir == Vst::kInput ? "Input" : "Output", bus.name, 128);
    bus.busType = Vst::kMain;
    bus.flags = Vst::BusInfo::kDefaultActive;
    return kResultOk;
}

tresult PLUGIN_API Component::getRoutingInfo(Vst::RoutingInfo& /*inInfo*/, Vst::RoutingInfo& /*outInfo*/) {
    return kNotImplemented;
}

tresult PLUGIN_API Component::activateBus(Vst::MediaType type, Vst::BusDirection dir, int32 index, TBool state) {
    // An inactive bus reaches process as a bus without channels.
    (void)state;
    if (type != Vst::kAudio || index != 0 || (dir != Vst::kInput && dir != Vst::kOutput)) return kInvalidArgument;
    return kResultOk;
}

tresult PLUGIN_API Component::setActive(TBool state) {
    mIdle.OnHostCall(false);
    // TBool is a byte, and whatever is not zero counts as on.
    Plug().OnActivate(state != 0);
    return kResultOk;
}

// --- IProcessContextRequirements ---

uint32 PLUGIN_API Component::getProcessContextRequirements() {
    // The plug-in reads nothing from the process context.
    return 0;
}

// --- IConnectionPoint ---

tresult PLUGIN_API Component::connect(Vst::IConnectionPoint* /*other*/) { return kResultOk; }
tresult PLUGIN_API Component::disconnect(Vst::IConnectionPoint* /*other*/) { return kResultOk; }
tresult PLUGIN_API Component::notify(Vst::IMessage* message) {
    // The ID may be null and is tested before strcmp reads it. Messages with another ID are
    // declined without touching the plug-in.
    if (!message || !message->getMessageID() || std::strcmp(message->getMessageID(), kToolMessageId) != 0)
        return kResultFalse;
    Vst::IAttributeList* attributes = message->getAttributes();
    Steinberg::int64 tag = 0;
    // The tag is required, while the data below is optional: without it the plug-in gets a null
    // pointer and size 0.
    if (!attributes || attributes->getInt("tag", tag) != kResultOk) return kInvalidArgument;
    const void* data = nullptr;
    Steinberg::uint32 size = 0;
    if (attributes->getBinary("data", data, size) != kResultOk) {
        data = nullptr;
        size = 0;
    }
    mIdle.OnHostCall(false);
    std::vector<uint8_t> reply;
    if (!mPlug->OnToolMessage(static_cast<int>(tag), data, static_cast<int>(size), reply)) return kResultFalse;
    // The answer goes into the attributes of the same message, where the sender finds it once
    // notify returns. An empty reply sets no attribute.
    if (!reply.empty()) attributes->setBinary("reply", reply.data(), static_cast<Steinberg::uint32>(reply.size()));
    return kResultOk;
}

// --- Editor gestures ---

bool Component::PopupParamContextMenu(IPlugView* view, int paramIdx, int x, int y) {
    if (!mHandler || !mPlug->GetParam(paramIdx)) return false;
    Vst::IComponentHandler3* handler3 = nullptr;
    // Success hands over a reference to handler3, which is released once the menu has been
    // requested, whether or not one came back.
    if (mHandler->queryInterface(Vst::IComponentHandler3::iid, reinterpret_cast<void**>(&handler3)) != kResultOk ||
        !handler3)
        return false;
    // The index serves as the ID; it needs a variable because createContextMenu takes its address.
    const Vst::ParamID id = Vst::ParamID(paramIdx);
    Vst::IContextMenu* menu = handler3->createContextMenu(view, &id);
    handler3->release();
    if (!menu) return false;
    // The host fills the menu with its own items for the parameter and shows it.
    const bool shown = menu->popup(UCoord(x), UCoord(y)) == kResultOk;
    menu->release();
    return shown;
}

// The three edit calls form one gesture: begin, any number of performs, then end, so the host can
// record it as a unit. Without a handler they do nothing.
void Component::BeginEdit(int paramIdx) {
    if (mHandler) mHandler->beginEdit(Vst::ParamID(paramIdx));
}

// The value is in the normalized range 0 to 1, not in the parameter's own units.
void Component::PerformEdit(int paramIdx, double normalized) {
    if (mHandler) mHandler->performEdit(Vst::ParamID(paramIdx), normalized);
}

void Component::EndEdit(int paramIdx) {
    if (mHandler) mHandler->endEdit(Vst::ParamID(paramIdx));
}

Vst::SpeakerArrangement Component::ArrangementFor(int channels) const {
    switch (channels) {
    case 1: return Vst::SpeakerArr::kMono;
    case 2: return Vst::SpeakerArr::kStereo;
    }
    // Other counts, zero included, map to the empty arrangement, whose channel count is 0.
    return Vst::SpeakerArr::kEmpty;
}

} // namespace iplug::vst3
