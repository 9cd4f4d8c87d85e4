// Idle work: the title and colour from the host track (a fake REAPER and a VST3 channel
// context through the real framework object), the accent colours, rebuild requests, the status
// line, queued saves and the end of an input learning.
#include "HostFakes.h"
#include "PluginTestKit.h"

#include "Component.h"

#include "pluginterfaces/vst/ivstchannelcontextinfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace statetest {
namespace {

using alvemorne::plugin::AlvemorneTestAccess;
using alvemorne::plugin::kAccentColours;
using iplug::igraphics::IColor;

// What a host's channel context sends; an empty name, index -1 and colour -1 are not sent.
struct ChannelInfo {
    std::string name;
    int64 index = -1;
    // The 64-bit type matters: 0xFF102030 stays positive here, while in a signed 32-bit integer it
    // would be negative and count as not sent.
    int64 colour = -1;
};

// A plug-in inside the framework's VST3 object, started by a host that may be REAPER.
class HostedPlug {
public:
    // With a track, the host is REAPER.
    explicit HostedPlug(const FakeTrack* reaperTrack = nullptr) {
        if (reaperTrack) {
            // The fake REAPER holds a reference to this copy, not to the caller's track, so later
            // changes must go through Track().
            mTrack = *reaperTrack;
            mReaper.emplace(mTrack);
        }
        mContext.emplace(mReaper ? &*mReaper : nullptr);
        auto owned = MakePlug();
        // Ownership moves into the component on the next line; the raw pointer is kept for the
        // tests and is valid only as long as the component keeps the plug-in.
        plug = owned.get();
        mComponent = new iplug::vst3::Component(std::move(owned));
        EXPECT_EQ(mComponent->initialize(&*mContext), kResultOk);
    }
    // The destructor body runs before the members are destroyed, so the context and the fake
    // REAPER still exist while the component terminates. The release gives back the reference that
    // came with new.
    ~HostedPlug() {
        mComponent->terminate();
        mComponent->release();
    }
    void SendChannel(const ChannelInfo& info) {
        // The list lives only for this call. Fields left at their defaults are not put in it, so
        // asking for them returns kResultFalse; a list with no entries at all is still sent.
        FakeAttributeList list;
        if (!info.name.empty()) list.SetName(info.name);
        if (info.index >= 0) list.setInt(Vst::ChannelContext::kChannelIndexKey, info.index);
        if (info.colour >= 0) list.setInt(Vst::ChannelContext::kChannelColorKey, info.colour);
        EXPECT_EQ(mComponent->setChannelContextInfos(&list), kResultTrue);
    }
    FakeTrack& Track() { return mTrack; }

    Alvemorne* plug = nullptr;

private:
    FakeTrack mTrack;
    std::optional<FakeReaper> mReaper;
    std::optional<FakeHostContext> mContext;
    iplug::vst3::Component* mComponent = nullptr;
};

FakeTrack Track(std::string name, double number, double colour = 0) {
    FakeTrack t;
    t.name = std::move(name);
    t.number = number;
    t.customColour = colour;
    return t;
}

// Repeats a whole string, since std::string's count constructor repeats a single byte and é takes
// two in UTF-8.
std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// --- Title ---

TEST(IdleTitle, FollowsTheHostTrackThroughReaperOrTheChannelContext) {
    struct TitleCase {
        const char* name;
        bool reaper;
        FakeTrack track;
        std::string channelName; // empty: not sent
        int64 channelIndex;      // -1: not sent
        std::string title;
    };
    const FakeTrack none;
    // Each variant below takes away one thing from an otherwise complete track, so the case shows
    // what that one loss does to the title.
    FakeTrack noTrack = Track("Vocals", 3);
    noTrack.exists = false;
    FakeTrack nameFails = Track("Vocals", 3);
    nameFails.nameCallSucceeds = false;
    FakeTrack noValues = Track("Vocals", 3);
    noValues.offersValues = false;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::string e = "\xC3\xA9"; // é
    // The last REAPER failures expect the channel context's name and number together, never a mix
    // of the two sources. A NaN track number shows as 0. The long name has 350 two-byte letters:
    // "#12: " takes 5 bytes and 277 letters take 554, which makes 559, and one more letter would
    // pass the limit of 560. The 511-byte REAPER name needs only 515 and stays whole.
    const TitleCase cases[] = {
        {"REAPER track 3 named Vocals", true, Track("Vocals", 3), "", -1, "#3: Vocals"},
        {"REAPER's unnamed track 3", true, Track("", 3), "", -1, "#3"},
        {"REAPER before the channel context", true, Track("Vocals", 3), "Bass", 2, "#3: Vocals"},
        {"REAPER without a track", true, noTrack, "Bass", 2, "#2: Bass"},
        {"REAPER's name call fails", true, nameFails, "Keys", 5, "#5: Keys"},
        {"REAPER without GetMediaTrackInfo_Value", true, noValues, "Drums", 1, "#1: Drums"},
        {"REAPER's track number not a number", true, Track("X", nan), "", -1, "#0: X"},
        {"a 511-byte REAPER name fits", true, Track(std::string(511, 'a'), 7), "", -1, "#7: " + std::string(511, 'a')},
        {"channel context", false, none, "Gitarre " + e, 4, "#4: Gitarre " + e},
        {"long channel name cut on a character boundary", false, none, Repeat(e, 350), 12, "#12: " + Repeat(e, 277)},
        {"no name anywhere", false, none, "", -1, ""},
        {"an index without a name", false, none, "", 9, ""},
    };
    for (const TitleCase& c : cases) {
        HostedPlug host(c.reaper ? &c.track : nullptr);
        host.SendChannel({c.channelName, c.channelIndex, -1});
        host.plug->OnIdle();
        EXPECT_EQ(host.plug->GetTitle(), c.title) << c.name;
        // The limit counts bytes, not characters, and includes the number in front of the name.
        EXPECT_LE(host.plug->GetTitle().size(), 560u) << c.name;
    }
}

TEST(IdleTitle, ChangesWhenTheTrackIsRenamed) {
    FakeTrack t = Track("Vocals", 3);
    HostedPlug host(&t);
    host.plug->OnIdle();
    EXPECT_EQ(host.plug->GetTitle(), "#3: Vocals");
    // Nothing tells the plug-in about the rename; the next idle tick has to read the track again
    // to notice it.
    host.Track().name = "Lead";
    host.Track().number = 4;
    host.plug->OnIdle();
    EXPECT_EQ(host.plug->GetTitle(), "#4: Lead");
}

// --- Host colour and accent ---

TEST(IdleColour, TheHostColourAndTheAccentItGives) {
    struct ColourCase {
        const char* name;
        bool reaper;
        FakeTrack track;
        int64 channelColour; // -1: not sent
        int32_t host;
        IColor accent;
    };
    const FakeTrack none;
    // IColor takes alpha first, so this is an opaque green with red 21, green 232 and blue 121,
    // expected where the host gives no usable colour.
    const IColor daw(255, 21, 232, 121);
    // The native colour 0xFF8040 has red in its low byte: red 0x40, green 0x80, blue 0xFF, hence
    // the expected host colour 0x4080FF. The bit 0x1000000 marks the colour as set; without it the
    // channel colour is expected instead.
    FakeTrack noColourApi = Track("T", 1, 0x1000000 | 0x00FF8040);
    noColourApi.offersColours = false;
    // The expected accents fit a luma held between 47 and 200, with fractions dropped. Yellow has
    // a Rec. 709 luma of about 236.6, so 255 * 200 / 236.6 = 215.6 becomes 215. Dark blue (0, 10,
    // 40) has about 10.04, so a factor near 4.68 gives 46 and 187. Black reports host colour 0,
    // not -1, yet shows the green; a channel colour with zero alpha counts as none.
    const ColourCase cases[] = {
        {"REAPER custom colour", true, Track("T", 1, 0x1000000 | 0x00FF8040), 0xFF102030, 0x4080FF,
         {255, 64, 128, 255}},
        {"REAPER colour without its flag", true, Track("T", 1, 0x00FF8040), 0xFF102030, 0x102030, {255, 25, 50, 75}},
        {"REAPER colour not a number", true, Track("T", 1, std::numeric_limits<double>::quiet_NaN()), -1, -1, daw},
        {"REAPER without ColorFromNative", true, noColourApi, 0xFF3060A0, 0x3060A0, {255, 48, 96, 160}},
        {"channel colour without alpha", false, none, 0x00102030, -1, daw},
        {"no colour at all", false, none, -1, -1, daw},
        {"black keeps the DAW row", false, none, 0xFF000000, 0x000000, daw},
        {"white scaled down to luma 200", false, none, 0xFFFFFFFF, 0xFFFFFF, {255, 200, 200, 200}},
        {"grey of luma 10 scaled up by 4.7", false, none, 0xFF0A0A0A, 0x0A0A0A, {255, 47, 47, 47}},
        {"dark blue of luma 10 scaled up", false, none, 0xFF000A28, 0x000A28, {255, 0, 46, 187}},
        {"bright yellow scaled down", false, none, 0xFFFFFF00, 0xFFFF00, {255, 215, 215, 0}},
        {"a middle colour unchanged", false, none, 0xFF3060A0, 0x3060A0, {255, 48, 96, 160}},
    };
    for (const ColourCase& c : cases) {
        HostedPlug host(c.reaper ? &c.track : nullptr);
        host.SendChannel({"", -1, c.channelColour});
        // Both values are read without an idle tick, so they must follow the channel context and
        // the track directly.
        EXPECT_EQ(host.plug->GetHostTrackColour(), c.host) << c.name;
        EXPECT_EQ(host.plug->GetAccentColour(255), c.accent) << c.name;
    }
}

TEST(IdleColour, FixedAccentsIgnoreTheHostAndOutOfRangeIndicesShowGreen) {
    HostedPlug host;
    // White would show as a 200 grey if the accent followed the host, so neither a fixed row nor
    // the green can be mistaken for it.
    host.SendChannel({"", -1, 0xFFFFFFFF});
    for (int i = 0; i < 5; ++i) {
        AlvemorneTestAccess::SetAccent(*host.plug, i);
        const auto& row = kAccentColours[i];
        EXPECT_EQ(host.plug->GetAccentColour(128), IColor(128, row.red, row.green, row.blue)) << row.label;
    }
    // Index 5 is left out because it is the row that follows the host; the values on either side
    // of the table must fall back to the green.
    for (int i : {-1, 6, 1000}) {
        AlvemorneTestAccess::SetAccent(*host.plug, i);
        EXPECT_EQ(host.plug->GetAccentColour(255), IColor(255, 21, 232, 121)) << "accent index " << i;
    }
}

TEST(IdleColour, EachHostColourChangeRequestsExactlyOneRebuild) {
    HostedPlug host;
    Alvemorne& p = *host.plug;
    // Taking the request also clears it, so each call reports only what its own FollowHostColour
    // asked for.
    auto follow = [&] {
        AlvemorneTestAccess::FollowHostColour(p);
        return AlvemorneTestAccess::TakeRebuildRequest(p);
    };
    EXPECT_FALSE(follow()) << "no colour: nothing to follow";
    EXPECT_EQ(AlvemorneTestAccess::LastHostColour(p), -1);
    host.SendChannel({"", -1, 0xFF102030});
    EXPECT_TRUE(follow()) << "a colour shows up";
    EXPECT_FALSE(follow()) << "the same colour again";
    host.SendChannel({"", -1, 0xFF405060});
    EXPECT_TRUE(follow()) << "the colour changes";
    EXPECT_FALSE(follow());

    AlvemorneTestAccess::SetAccent(p, 2);
    host.SendChannel({"", -1, 0xFF708090});
    EXPECT_FALSE(follow()) << "a fixed accent does not follow the host";
    // The remembered colour must stay at the last one followed. Had it moved to 0x708090 under the
    // fixed accent, switching back to index 5 would find no difference and the editor would keep
    // its old colours.
    EXPECT_EQ(AlvemorneTestAccess::LastHostColour(p), 0x405060);
    AlvemorneTestAccess::SetAccent(p, 5);
    EXPECT_TRUE(follow()) << "back to the DAW colour: compared with the last colour seen";

    host.SendChannel({"", -1, 0xFF112233});
    p.OnIdle();
    EXPECT_FALSE(AlvemorneTestAccess::TakeRebuildRequest(p)) << "without an editor OnIdle drops the request";
    // The second tick shows that the first one remembered 0x112233 although it dropped the
    // request; otherwise the same colour would count as new on every tick.
    p.OnIdle();
    EXPECT_FALSE(AlvemorneTestAccess::TakeRebuildRequest(p)) << "and does not ask again";
}

// --- Status line ---

TEST(IdleStatusLine, NamesTheTarget) {
    struct StatusCase {
        const char* name;
        int32_t hasTarget;
        std::string source;
        std::string text;
    };
    // The head pins the version and the latency as well, so a change to either fails every case
    // here, not just one about the target.
    const std::string head = "Alvemorne 0.9.22 \xC2\xB7 0 samples latency \xC2\xB7 target: ";
    // Without a target the source name is ignored, even when the state carries one. The 40-letter
    // name keeps 27 letters and gains an ellipsis, which is three bytes in UTF-8, so the shortened
    // name takes 30 bytes.
    const StatusCase cases[] = {
        {"no target", 0, "Mix.wav", head + "balanced"},
        {"learned from the input", 1, "", head + "learned from input"},
        {"learned from a file", 1, "Mix.wav", head + "learned from Mix.wav"},
        {"a long file name", 1, std::string(40, 'n'), head + "learned from " + std::string(27, 'n') + "\xE2\x80\xA6"},
    };
    for (const StatusCase& c : cases) {
        auto plug = MakePlug();
        ChunkFields f = TypicalFields(7);
        f.hasTarget = c.hasTarget;
        f.source = c.source;
        // The state goes in through the same chunk path a host restore uses, and a result above 0
        // means the chunk was accepted.
        ASSERT_GT(plug->UnserializeState(ToChunk(WriteChunkBytes(f)), 0), 0) << c.name;
        std::string text;
        ASSERT_TRUE(plug->MakeStatusText(text)) << c.name;
        EXPECT_EQ(text, c.text) << c.name;
        // MakeStatusText only builds the text; the idle tick is what would push it, and with no
        // editor the stored text has to stay empty.
        plug->OnIdle();
        EXPECT_EQ(AlvemorneTestAccess::StatusText(*plug), "") << c.name << ": without an editor nothing is pushed";
    }
}

// --- Queued work ---

TEST(IdleQueuedWork, SavesRunWithoutAnEditorAndAFinishedInputLearningClearsTheSource) {
    auto plug = MakePlug();
    AlvemorneTestAccess::QueueSaves(*plug, "My target", "My preset");
    // The old source is set before the learning is marked finished, so one tick finds both saves,
    // the finished learning and a name to clear.
    AlvemorneTestAccess::SetTargetSource(*plug, "Old.wav");
    AlvemorneTestAccess::FinishInputLearning(*plug);
    plug->OnIdle();
    EXPECT_FALSE(AlvemorneTestAccess::SavesQueued(*plug)) << "both queued saves ran";
    EXPECT_EQ(plug->GetTargetSource(), "") << "a target learned from the input has no source";

    // A new source followed by a second tick shows that the finished mark was used up; if it were
    // still set, this name would be cleared too.
    AlvemorneTestAccess::SetTargetSource(*plug, "Kept.wav");
    plug->OnIdle();
    EXPECT_EQ(plug->GetTargetSource(), "Kept.wav") << "the learning was taken once";
}

} // namespace
} // namespace statetest
