// REAPER's extension interface as the framework finds and holds it: found only where the host
// context answers it, its reference given back exactly once, and its track functions turned
// into plain answers.
#include "HostExtensions.h"
#include "ReaperHostApplication.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace {

using namespace Steinberg;

// TrackValue is handed out as a bare function pointer with no object behind it, so the colour it
// reports lives here. The colour test must write it before each GetTrackColour call.
double gCustomColour = 0;

// Answers only a read of P_NAME. No buffer size is passed in, so the caller's buffer must hold at
// least the 512 bytes written here.
bool TrackName(void*, const char* parm, char* buffer, bool set) {
    if (set || std::strcmp(parm, "P_NAME") != 0) return false;
    std::memset(buffer, 'x', 512); // a full buffer without its terminator
    return true;
}
// A key other than I_CUSTOMCOLOR yields NaN; that is how the track number becomes "not a number"
// in the test that expects 0.
double TrackValue(void*, const char* parm) {
    return std::strcmp(parm, "I_CUSTOMCOLOR") == 0 ? gCustomColour : std::numeric_limits<double>::quiet_NaN();
}
// Red sits in the lowest byte: 0x01332211 gives r 0x11, g 0x22 and b 0x33, which the test expects
// packed as 0x112233. The masks drop bits 24 and up.
void FromNative(int colour, int* r, int* g, int* b) {
    *r = colour & 0xFF;
    *g = (colour >> 8) & 0xFF;
    *b = (colour >> 16) & 0xFF;
}

// A REAPER that counts the references handed out.
class CountingReaper final : public IReaperHostApplication {
public:
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        *obj = FUnknownPrivate::iidEqual(iid, IReaperHostApplication::iid) ? this : nullptr;
        // The count rises only when the pointer is really handed out, so a refused query leaves
        // nothing to release.
        if (*obj) addRef();
        return *obj ? kResultOk : kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return uint32(++refs); }
    uint32 PLUGIN_API release() override { return uint32(--refs); }
    void* PLUGIN_API getReaperApi(CStringA name) override {
        if (std::strcmp(name, "GetSetMediaTrackInfo_String") == 0) return reinterpret_cast<void*>(&TrackName);
        if (std::strcmp(name, "GetMediaTrackInfo_Value") == 0) return reinterpret_cast<void*>(&TrackValue);
        if (std::strcmp(name, "ColorFromNative") == 0) return reinterpret_cast<void*>(&FromNative);
        return nullptr;
    }
    void* PLUGIN_API getReaperParent(uint32 w) override { return w == 1 ? this : nullptr; }
    void* PLUGIN_API reaperExtended(uint32, void*, void*, void*) override { return nullptr; }

    // Starts at 0 and release never deletes, as the object lives on the test's stack. It is
    // signed, so one release too many shows as -1.
    int refs = 0;
};

// A host context that hands out the REAPER it was given, if any.
class Context final : public FUnknown {
public:
    explicit Context(CountingReaper* reaper) : mReaper(reaper) {}
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
        // Forwarding means the reference is counted on the REAPER object, never on this context.
        if (mReaper) return mReaper->queryInterface(iid, obj);
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

private:
    CountingReaper* mReaper;
};

TEST(ReaperApi, IsFoundOnlyWhereTheHostContextAnswersIt) {
    EXPECT_FALSE(iplug::ReaperApi::Find(nullptr).IsPresent());
    Context other(nullptr);
    const iplug::ReaperApi none = iplug::ReaperApi::Find(&other);
    EXPECT_FALSE(none.IsPresent());
    EXPECT_FALSE(none.GetTrackName());
    EXPECT_FALSE(none.GetTrackColour());
}

TEST(ReaperApi, GivesTheQueriedReferenceBackExactlyOnce) {
    CountingReaper reaper;
    Context context(&reaper);
    {
        iplug::ReaperApi api = iplug::ReaperApi::Find(&context);
        EXPECT_TRUE(api.IsPresent());
        EXPECT_EQ(reaper.refs, 1);
        iplug::ReaperApi moved = std::move(api);
        iplug::ReaperApi assigned;
        assigned = std::move(moved);
        EXPECT_EQ(reaper.refs, 1) << "moving hands the one reference on";
        // Find takes a second reference while the old one is still held, so the count falls back
        // to 1 only if the assignment releases the old one.
        assigned = iplug::ReaperApi::Find(&context);
        EXPECT_EQ(reaper.refs, 1) << "replacing it gives the old one back";
    }
    // Moved-from objects are destroyed here too; if they also released, the count would end below
    // 0.
    EXPECT_EQ(reaper.refs, 0);
}

TEST(ReaperApi, TurnsTheTrackFunctionsIntoPlainAnswers) {
    CountingReaper reaper;
    Context context(&reaper);
    const iplug::ReaperApi api = iplug::ReaperApi::Find(&context);
    const auto name = api.GetTrackName();
    ASSERT_TRUE(name);
    EXPECT_EQ(name->name, std::string(511, 'x')) << "a full name buffer is cut before its last byte";
    EXPECT_EQ(name->number, 0) << "a track number that is not a number reads as 0";

    // The first two rows differ only in bit 24, without which a colour does not count as custom.
    // Converting 1e12 or infinity to a 32-bit int is undefined in C++, so both must be refused
    // before the conversion.
    const struct {
        const char* name;
        double custom;
        std::optional<int32_t> colour;
    } cases[] = {
        {"no custom colour", 0x00332211, std::nullopt},
        {"custom colour in the native order", 0x01332211, 0x112233},
        {"beyond int32", 1e12, std::nullopt},
        {"not finite", std::numeric_limits<double>::infinity(), std::nullopt},
    };
    for (const auto& c : cases) {
        gCustomColour = c.custom;
        EXPECT_EQ(api.GetTrackColour(), c.colour) << c.name;
    }
}

} // namespace
