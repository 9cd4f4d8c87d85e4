// IPluginFactory3 with the plug-in's one class; instances are created under a process-wide lock.
#include "Factory.h"

#include "Component.h"
#include "IPlugVST3.h"
#include "PlugEntry.h"
#include "Utf16.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/vsttypes.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

namespace iplug::vst3 {

namespace {

// Describes the plug-in's one class to the host and creates its instances. The descriptive calls
// read PluginConfig each time and differ mainly in text format and detail. ClassIdFor supplies the
// class ID both for the descriptions and for the check in createInstance, so what the host reads
// is exactly what it can create. The factory is a single static object handed out by GetFactory,
// and its reference count does not control its lifetime.
constexpr uint32 kPrefix1 = 0xF2AEE70D;
constexpr uint32 kPrefix2 = 0x00DE4F4E;

// Copies into a fixed char8 field, cut to fit and always terminated.
template <size_t N>
void CopyText(char8 (&dst)[N], const std::string& src) {
    // One place is kept for the terminator: a field of 8 takes at most 7 characters. The cut
    // counts bytes, not characters.
    const size_t n = std::min(src.size(), N - 1);
    std::memcpy(dst, src.data(), n);
    dst[n] = 0;
}

std::mutex& CreationLock() {
    // A function-local static is built on first use, and the language makes that first use
    // thread-safe.
    static std::mutex lock;
    return lock;
}

class Factory final : public IPluginFactory3 {
public:
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        const auto is = [&](const FUID& id) { return FUnknownPrivate::iidEqual(iid, id); };
        // These interfaces form a single inheritance chain, so one pointer serves for each of
        // them.
        if (is(FUnknown::iid) || is(IPluginFactory::iid) || is(IPluginFactory2::iid) || is(IPluginFactory3::iid)) {
            addRef();
            *obj = static_cast<IPluginFactory3*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    // The factory lives as long as the module; references are counted only for the host's sake.
    uint32 PLUGIN_API addRef() override { return ++mRefs; }
    // Stops at zero instead of wrapping round and deletes nothing, since the object is static.
    uint32 PLUGIN_API release() override { return mRefs > 0 ? --mRefs : 0; }

    tresult PLUGIN_API getFactoryInfo(PFactoryInfo* info) override {
        if (!info) return kInvalidArgument;
        const Config& c = PluginConfig();
        *info = {};
        CopyText(info->vendor, c.mfrName);
        CopyText(info->url, c.vendorUrl);
        CopyText(info->email, c.vendorEmail);
        // Announces Unicode class information, which the host reads through getClassInfoUnicode.
        info->flags = PFactoryInfo::kUnicode;
        return kResultOk;
    }

    int32 PLUGIN_API countClasses() override { return 1; }

    // The basic description. Class ID, category and name must agree with the two fuller versions
    // below, since a host may use any of them.
    tresult PLUGIN_API getClassInfo(int32 index, PClassInfo* info) override {
        if (index != 0 || !info) return kInvalidArgument;
        const Config& c = PluginConfig();
        *info = {};
        ClassIdFor(c.mfrID, c.uniqueID).toTUID(info->cid);
        info->cardinality = PClassInfo::kManyInstances;
        CopyText(info->category, kVstAudioEffectClass);
        CopyText(info->name, c.pluginName);
        return kResultOk;
    }

    tresult PLUGIN_API getClassInfo2(int32 index, PClassInfo2* info) override {
        if (index != 0 || !info) return kInvalidArgument;
        const Config& c = PluginConfig();
        *info = {};
        ClassIdFor(c.mfrID, c.uniqueID).toTUID(info->cid);
        info->cardinality = PClassInfo::kManyInstances;
        CopyText(info->category, kVstAudioEffectClass);
        CopyText(info->name, c.pluginName);
        // Declares support for the simple I/O mode. The distributable flag is left out, which
        // suits a processor and controller that share one object.
        info->classFlags = Vst::kSimpleModeSupported;
        CopyText(info->subCategories, c.vst3Subcategory);
        CopyText(info->vendor, c.mfrName);
        CopyText(info->version, VersionString(c.vendorVersion));
        CopyText(info->sdkVersion, kVstVersionString);
        return kResultOk;
    }

    // Same content as getClassInfo2, with name, vendor and versions in UTF-16. Category and
    // subcategories remain char8 in this structure, hence the mix of copy functions.
    tresult PLUGIN_API getClassInfoUnicode(int32 index, PClassInfoW* info) override {
        if (index != 0 || !info) return kInvalidArgument;
        const Config& c = PluginConfig();
        *info = {};
        ClassIdFor(c.mfrID, c.uniqueID).toTUID(info->cid);
        info->cardinality = PClassInfo::kManyInstances;
        CopyText(info->category, kVstAudioEffectClass);
        CopyToUtf16(c.pluginName, info->name, PClassInfo::kNameSize);
        info->classFlags = Vst::kSimpleModeSupported;
        CopyText(info->subCategories, c.vst3Subcategory);
        CopyToUtf16(c.mfrName, info->vendor, PClassInfo2::kVendorSize);
        CopyToUtf16(VersionString(c.vendorVersion), info->version, PClassInfo2::kVersionSize);
        CopyToUtf16(kVstVersionString, info->sdkVersion, PClassInfo2::kVersionSize);
        return kResultOk;
    }

    // Creates a component around a new plug-in and returns the requested interface. The output
    // pointer is nulled first, so it stays null when the class ID is refused or construction
    // throws.
    tresult PLUGIN_API createInstance(FIDString cid, FIDString iid, void** obj) override {
        if (!obj) return kInvalidArgument;
        *obj = nullptr;
        const Config& c = PluginConfig();
        if (!cid || !iid || !FUnknownPrivate::iidEqual(cid, ClassIdFor(c.mfrID, c.uniqueID).toTUID()))
            return kInvalidArgument;
        try {
            // Held until the end of the try block, so construction and the interface query of two
            // instances never overlap. The guard also unlocks when a constructor throws.
            std::lock_guard<std::mutex> guard(CreationLock());
            auto* component = new Component(std::unique_ptr<IPlugVST3>(MakePlug(InstanceInfo{})));
            const tresult r = component->queryInterface(iid, obj);
            // Gives up the creator's reference. After a successful query the host's own reference
            // keeps the component alive; after a failed one nothing should hold it any more.
            component->release();
            return r == kResultOk ? kResultOk : kNoInterface;
        } catch (...) {
            // Any exception is reported this way, including those that have nothing to do with
            // memory.
            return kOutOfMemory;
        }
    }

    // The context is accepted but not kept, as nothing in the factory uses it.
    tresult PLUGIN_API setHostContext(FUnknown* /*context*/) override { return kResultOk; }

private:
    std::atomic<uint32> mRefs{0};
};

} // namespace

// Hosts find the plug-in in saved projects by this ID, so changing either code or a prefix makes
// it a different plug-in to them. The casts keep the bits of negative codes.
FUID ClassIdFor(int mfrID, int uniqueID) { return FUID(kPrefix1, kPrefix2, uint32(mfrID), uint32(uniqueID)); }

IPluginFactory* GetFactory() {
    static Factory factory;
    // Balances the release the host makes when it is done with the factory.
    factory.addRef();
    return &factory;
}

} // namespace iplug::vst3
