// The fake REAPER, host context and channel-context list.
#include "HostFakes.h"

#include "pluginterfaces/vst/ivstchannelcontextinfo.h"

#include <cstring>

namespace statetest {

namespace {

FakeTrack* gTrack = nullptr; // REAPER's functions are free functions: they find the track here

bool GetSetMediaTrackInfoString(void* track, const char* parm, char* buffer, bool set) {
    // Only reading P_NAME succeeds. A write, another parameter or a foreign track pointer gets
    // false and leaves the buffer untouched.
    if (track != gTrack || set || std::strcmp(parm, "P_NAME") != 0 || !gTrack->nameCallSucceeds) return false;
    std::strncpy(buffer, gTrack->name.c_str(), 511);
    return true;
}

double GetMediaTrackInfoValue(void* track, const char* parm) {
    if (track != gTrack) return 0;
    if (std::strcmp(parm, "IP_TRACKNUMBER") == 0) return gTrack->number;
    if (std::strcmp(parm, "I_CUSTOMCOLOR") == 0) return gTrack->customColour;
    return 0;
}

// Windows' native order: red in the low byte.
void ColorFromNative(int colour, int* r, int* g, int* b) {
    *r = colour & 0xFF;
    *g = (colour >> 8) & 0xFF;
    *b = (colour >> 16) & 0xFF;
}

bool Is(const TUID a, const FUID& b) { return FUnknownPrivate::iidEqual(a, b); }

} // namespace

tresult PLUGIN_API FakeReaper::queryInterface(const TUID iid, void** obj) {
    *obj = Is(iid, IReaperHostApplication::iid) || Is(iid, FUnknown::iid) ? this : nullptr;
    return *obj ? kResultOk : kNoInterface;
}

void* PLUGIN_API FakeReaper::getReaperApi(CStringA name) {
    // Both entry points set gTrack, so the free functions serve the fake that was asked last. A
    // track pointer from an earlier fake then fails their comparison instead of reading the wrong
    // track.
    gTrack = &mTrack;
    if (std::strcmp(name, "GetSetMediaTrackInfo_String") == 0 && mTrack.offersNames)
        return reinterpret_cast<void*>(&GetSetMediaTrackInfoString);
    if (std::strcmp(name, "GetMediaTrackInfo_Value") == 0 && mTrack.offersValues)
        return reinterpret_cast<void*>(&GetMediaTrackInfoValue);
    if (std::strcmp(name, "ColorFromNative") == 0 && mTrack.offersColours)
        return reinterpret_cast<void*>(&ColorFromNative);
    return nullptr;
}

void* PLUGIN_API FakeReaper::getReaperParent(uint32 w) {
    gTrack = &mTrack;
    // Only request 1 yields the track. With exists off the caller gets null, as in a REAPER that
    // reports no track for the plug-in.
    return w == 1 && mTrack.exists ? &mTrack : nullptr;
}

tresult PLUGIN_API FakeHostContext::queryInterface(const TUID iid, void** obj) {
    *obj = nullptr;
    // Without a fake REAPER the context answers FUnknown alone, which is how a test gets a host
    // that is not REAPER.
    if (mReaper && Is(iid, IReaperHostApplication::iid)) *obj = static_cast<IReaperHostApplication*>(mReaper);
    if (Is(iid, FUnknown::iid)) *obj = this;
    return *obj ? kResultOk : kNoInterface;
}

void FakeAttributeList::SetName(const std::string& text) {
    // Test names are ASCII or two-byte UTF-8 (Latin-1 letters).
    std::u16string u;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // A lead byte takes five bits and the byte after it six: C3 A9 gives (3 << 6) | 0x29 =
        // 0xE9, the letter é. The ++i inside the expression consumes the second byte, so the loop
        // does not add it again.
        if (c >= 0xC0 && i + 1 < text.size()) {
            u.push_back(char16_t(((c & 0x1F) << 6) | (static_cast<unsigned char>(text[++i]) & 0x3F)));
        } else {
            u.push_back(char16_t(c));
        }
    }
    mStrings[Vst::ChannelContext::kChannelNameKey] = u;
}

tresult PLUGIN_API FakeAttributeList::getInt(AttrID id, int64& value) {
    const auto it = mInts.find(id);
    // A key that was not set returns false and leaves value alone; this is what a test's "not
    // sent" looks like to the plug-in.
    if (it == mInts.end()) return kResultFalse;
    value = it->second;
    return kResultTrue;
}

tresult PLUGIN_API FakeAttributeList::getString(AttrID id, Vst::TChar* string, uint32 sizeInBytes) {
    const auto it = mStrings.find(id);
    // Sizes below 2 are refused before the subtraction, because 0 / 2 - 1 would wrap to a huge
    // unsigned count.
    if (it == mStrings.end() || sizeInBytes < 2) return kResultFalse;
    // The size is in bytes and a character takes two, with one kept for the terminator: 256 bytes
    // hold 127 characters and the zero. Longer names are cut.
    const size_t room = sizeInBytes / 2 - 1;
    const size_t n = std::min(room, it->second.size());
    for (size_t i = 0; i < n; ++i) string[i] = Vst::TChar(it->second[i]);
    string[n] = 0;
    return kResultTrue;
}

} // namespace statetest
