// A host as the idle work meets it: a host context that may answer REAPER's interface, a fake
// REAPER with one track, and the channel-context attribute list a VST3 host sends.
#pragma once

#include "ReaperHostApplication.h"

#include "pluginterfaces/vst/ivstattributes.h"

#include <map>
#include <string>

namespace statetest {

using namespace Steinberg;

// The one REAPER track the fake reports, and which API functions it offers.
struct FakeTrack {
    bool exists = true;
    bool nameCallSucceeds = true;
    std::string name;
    double number = 1;
    double customColour = 0; // REAPER's I_CUSTOMCOLOR: 0x1000000 | native colour
    bool offersNames = true, offersValues = true, offersColours = true;
};

// Objects with static lifetime in the tests: reference counts are not tracked.
template <typename Interface>
class Unowned : public Interface {
public:
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

class FakeReaper final : public Unowned<IReaperHostApplication> {
public:
    explicit FakeReaper(FakeTrack& track) : mTrack(track) {}
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
    void* PLUGIN_API getReaperApi(CStringA name) override;
    void* PLUGIN_API getReaperParent(uint32 w) override;
    void* PLUGIN_API reaperExtended(uint32, void*, void*, void*) override { return nullptr; }

private:
    FakeTrack& mTrack;
};

// A host context; it answers REAPER's interface when given one.
class FakeHostContext final : public Unowned<FUnknown> {
public:
    explicit FakeHostContext(FakeReaper* reaper) : mReaper(reaper) {}
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;

private:
    FakeReaper* mReaper;
};

class FakeAttributeList final : public Unowned<Vst::IAttributeList> {
public:
    void SetName(const std::string& asciiOrUtf8);
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
        *obj = nullptr;
        return kNoInterface;
    }
    tresult PLUGIN_API setInt(AttrID id, int64 value) override {
        mInts[id] = value;
        return kResultTrue;
    }
    tresult PLUGIN_API getInt(AttrID id, int64& value) override;
    tresult PLUGIN_API setFloat(AttrID, double) override { return kNotImplemented; }
    tresult PLUGIN_API getFloat(AttrID, double&) override { return kResultFalse; }
    tresult PLUGIN_API setString(AttrID, const Vst::TChar*) override { return kNotImplemented; }
    tresult PLUGIN_API getString(AttrID id, Vst::TChar* string, uint32 sizeInBytes) override;
    tresult PLUGIN_API setBinary(AttrID, const void*, uint32) override { return kNotImplemented; }
    tresult PLUGIN_API getBinary(AttrID, const void*&, uint32&) override { return kResultFalse; }

private:
    std::map<std::string, int64> mInts;
    std::map<std::string, std::u16string> mStrings;
};

} // namespace statetest
