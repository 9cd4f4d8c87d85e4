// The controller as a host reads it: parameter information and texts, state round trips with
// the trailing host bypass, channel context, units, and REAPER's interface at start-up.
#include "TestPlugHost.h"

#include "ReaperHostApplication.h"

#include "public.sdk/source/common/memorystream.h"

#include "pluginterfaces/vst/ivstunits.h"

#include <cmath>

namespace {

using namespace alvemorne;
using namespace Steinberg::Vst;
using test::MakePlugin;
using test::ReadStats;

// --- Parameter information ---

struct InfoCase {
    // The rows are read by parameter index, so their order must follow the IDs.
    uint32_t id;
    const char* title;
    const char* units;
    // Counts steps, not values: 0 is continuous, 1 a switch, and 2 the three choices of a list.
    int32_t stepCount;
    // In the parameter's own unit; the test converts the reported normalised default before
    // comparing.
    double defaultPlain;
    bool automatable, list, bypass;
};

TEST(ParameterInfo, EveryParameterAndTheHostBypass) {
    const InfoCase cases[] = {
        {testplug::kGain, "Gain", "dB", 0, 0, true, false, false},
        {testplug::kFreq, "Freq", "Hz", 0, 1000, true, false, false},
        {testplug::kMode, "Mode", "", 2, 1, true, true, false},
        {testplug::kActive, "Active", "", 1, 1, true, false, false},
        {testplug::kLocked, "Locked", "%", 0, 50, false, false, false},
        {testplug::kPing, "Ping", "", 1, 0, true, false, false},
        {testplug::kQ, "Q", "", 0, 0.707, true, false, false},
    };
    auto p = MakePlugin();
    ASSERT_TRUE(p);
    // A parameter added to the test plug-in needs a row in the table above, as the loop below
    // indexes it up to kNumParams.
    ASSERT_EQ(p->ParameterCount(), testplug::kNumParams + 1) << "the parameters and the host bypass";
    for (int i = 0; i < testplug::kNumParams; ++i) {
        const InfoCase& c = cases[i];
        const vst3host::ParameterInfo info = p->GetParameterInfo(i);
        EXPECT_EQ(info.id, c.id) << c.title << ": the ID is the index";
        EXPECT_EQ(info.title, c.title);
        EXPECT_EQ(info.units, c.units) << c.title;
        EXPECT_EQ(info.stepCount, c.stepCount) << c.title;
        EXPECT_NEAR(p->ToPlain(info.id, info.defaultNormalized), c.defaultPlain, 1e-9) << c.title;
        EXPECT_EQ(info.CanAutomate(), c.automatable) << c.title;
        EXPECT_EQ(info.IsList(), c.list) << c.title;
        EXPECT_EQ(info.IsBypass(), c.bypass) << c.title;
        EXPECT_EQ(info.unitId, kRootUnitId) << c.title;
    }
    // The bypass is listed right after the plug-in's own parameters, so its index is kNumParams,
    // while its ID only has to lie outside their range.
    const vst3host::ParameterInfo bypass = p->GetParameterInfo(testplug::kNumParams);
    EXPECT_TRUE(bypass.IsBypass());
    EXPECT_TRUE(bypass.CanAutomate());
    EXPECT_EQ(bypass.stepCount, 1);
    EXPECT_GE(bypass.id, uint32_t(testplug::kNumParams)) << "its own ID outside the parameters' indices";
    EXPECT_EQ(bypass.defaultNormalized, 0);
    // Asks the controller directly for the first index after the bypass and for a negative one;
    // both must be refused.
    Steinberg::Vst::ParameterInfo raw{};
    EXPECT_NE(p->Controller()->getParameterInfo(testplug::kNumParams + 1, raw), Steinberg::kResultOk);
    EXPECT_NE(p->Controller()->getParameterInfo(-1, raw), Steinberg::kResultOk);
}

TEST(ParameterInfo, ExponentialDefaultIsNormalisedThroughItsShape) {
    auto p = MakePlugin();
    ASSERT_TRUE(p);
    const double n = p->GetParameterInfo(testplug::kFreq).defaultNormalized;
    // The range 20 to 20000 is logarithmic, so 1000 Hz sits at ln(50) / ln(1000), about 0.566; a
    // linear mapping would give about 0.049.
    EXPECT_NEAR(n, std::log(1000.0 / 20) / std::log(20000.0 / 20), 1e-12);
}

struct TextCase {
    uint32_t id;
    double plain;
    const char* text;
};

TEST(ParameterText, DisplayStringsAndTheirWayBack) {
    auto p = MakePlugin();
    ASSERT_TRUE(p);
    const TextCase cases[] = {
        {testplug::kGain, -6, "-6.0"},    {testplug::kGain, 0, "0.0"},     {testplug::kFreq, 1000, "1000.0"},
        {testplug::kMode, 2, "Hot"},      {testplug::kActive, 0, "off"},   {testplug::kLocked, 33, "33"},
        {testplug::kQ, 0.707, "0.71"},
    };
    // The round trip compares texts and not values because the text is rounded: 0.707 shows as
    // "0.71" and reads back as 0.71, which must show as "0.71" again.
    for (const TextCase& c : cases) {
        const double n = p->ToNormalized(c.id, c.plain);
        const std::string text = p->ValueText(c.id, n);
        EXPECT_EQ(text, c.text) << "parameter " << c.id;
        const auto back = p->NormalizedFromText(c.id, text);
        ASSERT_TRUE(back) << text;
        EXPECT_EQ(p->ValueText(c.id, *back), text) << "text round trip of " << text;
    }
    // The bypass ID is looked up by title, since the plug-in's own parameter list does not contain
    // it.
    const uint32_t bypass = p->FindParameter("Host Bypass")->id;
    EXPECT_EQ(p->ValueText(bypass, 1), "on");
    EXPECT_EQ(p->NormalizedFromText(bypass, "on"), 1.0);
    EXPECT_FALSE(p->NormalizedFromText(testplug::kGain, "loud")) << "junk is refused";
    EXPECT_FALSE(p->NormalizedFromText(9999, "1")) << "an unknown ID is refused";
    EXPECT_EQ(p->ValueText(9999, 0.5), "") << "an unknown ID has no text";
}

TEST(ParameterValues, HostSetsNormalisedValuesThroughTheShape) {
    auto p = MakePlugin();
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->SetNormalized(testplug::kFreq, 0.5));
    // Halfway on the exponential range is the geometric mean, about 632.5 Hz, where a linear range
    // would give 10010.
    EXPECT_NEAR(p->ToPlain(testplug::kFreq, p->GetNormalized(testplug::kFreq)), std::sqrt(20.0 * 20000), 1e-6);
    ASSERT_TRUE(p->SetNormalized(testplug::kMode, 0.6)); // 1.2 of 0..2 snaps to 1
    // The stored value is the snapped one: step 1 of 2 reads back as 0.5, not as the 0.6 that was
    // set.
    EXPECT_DOUBLE_EQ(p->GetNormalized(testplug::kMode), 0.5);
    EXPECT_FALSE(p->SetNormalized(9999, 0.5));
}

// --- State ---

TEST(State, RoundTripWithTheTrailingHostBypass) {
    auto a = MakePlugin();
    ASSERT_TRUE(a && a->Prepare(48000, 256, true));
    const uint32_t bypass = a->FindParameter("Host Bypass")->id;
    a->SetNormalized(testplug::kGain, a->ToNormalized(testplug::kGain, -7.5));
    a->SetNormalized(testplug::kMode, 1.0);
    // The bypass arrives the way a host automates it, as a queued change that the next Process
    // call delivers, while the two values above are set directly.
    a->QueueParameterChange(bypass, 1.0);
    // With zero samples no audio is touched, so null channel pointers will do; the call exists
    // only to deliver the queued change.
    double* none[] = {nullptr, nullptr};
    a->Process(none, none, 0);
    std::vector<uint8_t> state;
    ASSERT_TRUE(a->GetState(state));
    ASSERT_GE(state.size(), 4u);
    EXPECT_EQ(std::vector<uint8_t>(state.end() - 4, state.end()), (std::vector<uint8_t>{1, 0, 0, 0}))
        << "the host bypass follows the plug-in's bytes as a little-endian int32";

    // A fresh instance starts at the defaults, so gain, mode and bypass can only get these values
    // from the chunk.
    auto b = MakePlugin();
    ASSERT_TRUE(b);
    ASSERT_TRUE(b->SetState(state));
    EXPECT_NEAR(b->ToPlain(testplug::kGain, b->GetNormalized(testplug::kGain)), -7.5, 1e-9);
    EXPECT_EQ(b->GetNormalized(testplug::kMode), 1.0);
    EXPECT_EQ(b->GetNormalized(bypass), 1.0);
    // The handler may have recorded other edits as well, so one restart carrying the
    // values-changed flag is enough.
    bool restarted = false;
    for (const vst3host::Edit& e : b->Handler().Edits())
        restarted = restarted || (e.kind == vst3host::Edit::kRestart && (e.flags & kParamValuesChanged));
    EXPECT_TRUE(restarted) << "the host is told to re-read the values";
}

TEST(State, ChunkWithoutTheBypassKeepsTheBypassAndAppliesTheRest) {
    auto a = MakePlugin();
    ASSERT_TRUE(a);
    a->SetNormalized(testplug::kGain, a->ToNormalized(testplug::kGain, 4));
    std::vector<uint8_t> state;
    ASSERT_TRUE(a->GetState(state));
    // Removes the trailing int32 of the bypass, leaving only the plug-in's own bytes.
    state.resize(state.size() - 4);
    auto b = MakePlugin();
    ASSERT_TRUE(b && b->SetState(state));
    EXPECT_NEAR(b->ToPlain(testplug::kGain, b->GetNormalized(testplug::kGain)), 4, 1e-9);
    // The missing bypass is no error: the load succeeds and the new instance keeps its bypass off.
    EXPECT_EQ(b->GetNormalized(b->FindParameter("Host Bypass")->id), 0);
}

TEST(State, RefusedChunksReportFailure) {
    auto p = MakePlugin();
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->SetState({1, 2, 3})) << "too short for the plug-in";
    EXPECT_FALSE(p->SetState({})) << "empty";
    std::vector<uint8_t> state;
    ASSERT_TRUE(p->GetState(state));
    // Flipping every bit is certain to change the byte, whatever it was, while the length stays
    // right, so only the content can cause the refusal.
    state[0] ^= 0xFF; // the tag no longer matches
    EXPECT_FALSE(p->SetState(state));
}

// The component's state already carries everything, so the controller has nothing to save, and a
// host that hands it the component state must not cause a second load. The unread stream and the
// unchanged reset count show that.
TEST(State, ControllerStateIsEmptyAndComponentStateIsNotAppliedTwice) {
    auto p = MakePlugin();
    ASSERT_TRUE(p);
    Steinberg::MemoryStream stream;
    EXPECT_EQ(p->Controller()->getState(&stream), Steinberg::kResultOk);
    EXPECT_EQ(stream.getSize(), 0);
    // Read before the state is fetched and handed back, so a reset caused by either step would
    // show.
    const int resets = ReadStats(*p).resets;
    std::vector<uint8_t> state;
    ASSERT_TRUE(p->GetState(state));
    Steinberg::MemoryStream again(state.data(), Steinberg::TSize(state.size()));
    // Reports success although nothing is read, so the host sees no error.
    EXPECT_EQ(p->Controller()->setComponentState(&again), Steinberg::kResultOk);
    Steinberg::int64 pos = 0;
    again.tell(&pos);
    EXPECT_EQ(pos, 0) << "setComponentState leaves the stream unread";
    EXPECT_EQ(ReadStats(*p).resets, resets);
}

// --- Channel context ---

TEST(ChannelContext, NameIndexAndColourKeepWhatIsNotSent) {
    auto p = MakePlugin();
    ASSERT_TRUE(p);
    // The name holds a non-ASCII letter, so its way through the host's string type and back to
    // UTF-8 is tested too.
    ASSERT_TRUE(p->SendChannelContext({std::string("Vocals ü"), 3, 0xFF336699u}));
    auto s = ReadStats(*p);
    EXPECT_EQ(s.channelName, "Vocals ü");
    EXPECT_EQ(s.channelIndex, 3);
    EXPECT_EQ(s.channelColour, 0xFF336699u);
    // Only the index is sent this time; the empty optionals are keys the host leaves out.
    ASSERT_TRUE(p->SendChannelContext({std::nullopt, 4, std::nullopt}));
    s = ReadStats(*p);
    EXPECT_EQ(s.channelName, "Vocals ü") << "a key the host does not send keeps its value";
    EXPECT_EQ(s.channelIndex, 4);
    EXPECT_EQ(s.channelColour, 0xFF336699u);
}

// --- Units, MIDI mapping, view ---

TEST(ControllerExtras, RootUnitOnlyNoMidiNoView) {
    auto p = MakePlugin();
    ASSERT_TRUE(p);
    IUnitInfo* units = nullptr;
    // The component is asked for what belongs to the controller, because one object serves as
    // both. Each successful query adds a reference, which the release calls below give back.
    ASSERT_EQ(p->Component()->queryInterface(IUnitInfo::iid, reinterpret_cast<void**>(&units)), Steinberg::kResultOk);
    EXPECT_EQ(units->getUnitCount(), 1);
    EXPECT_EQ(units->getProgramListCount(), 0) << "one preset slot: no program list";
    UnitInfo u{};
    ASSERT_EQ(units->getUnitInfo(0, u), Steinberg::kResultOk);
    EXPECT_EQ(u.id, kRootUnitId);
    EXPECT_EQ(u.parentUnitId, kNoParentUnitId);
    units->release();
    IMidiMapping* midi = nullptr;
    ASSERT_EQ(p->Component()->queryInterface(IMidiMapping::iid, reinterpret_cast<void**>(&midi)), Steinberg::kResultOk);
    ParamID id = 0;
    // The mapping interface is there but assigns nothing; kResultFalse is the answer for a MIDI
    // controller without a parameter.
    EXPECT_EQ(midi->getMidiControllerAssignment(0, 0, 7, id), Steinberg::kResultFalse);
    midi->release();
    IProcessContextRequirements* req = nullptr;
    ASSERT_EQ(p->Component()->queryInterface(IProcessContextRequirements::iid, reinterpret_cast<void**>(&req)),
              Steinberg::kResultOk);
    req->release();
    EXPECT_EQ(p->Controller()->createView("editor"), nullptr);
    IEditController2* c2 = nullptr;
    EXPECT_EQ(p->Component()->queryInterface(IEditController2::iid, reinterpret_cast<void**>(&c2)), Steinberg::kResultOk);
    // EXPECT goes on after a failure, so the pointer may still be null here.
    if (c2) c2->release();
    Steinberg::TUID cid{};
    // A failure here tells the host to look for the controller on the component itself.
    EXPECT_NE(p->Component()->getControllerClassId(cid), Steinberg::kResultOk) << "no separate controller class";
}

// --- REAPER ---

struct FakeTrack {
    double number = 42;
};
// Its address serves as the track handle, which TrackValue compares against.
FakeTrack gTrack;

// Answers 42 only for the right track and the right attribute. Anything else gives -3, which
// differs from both the expected 42 and the -1 seen without REAPER, so a wrong call can be told
// from no call.
double TrackValue(void* track, const char* name) {
    return track == &gTrack && std::string(name) == "IP_TRACKNUMBER" ? gTrack.number : -3;
}

// REAPER's host interface as REAPER's context answers it.
class FakeReaper final : public IReaperHostApplication {
public:
    void* PLUGIN_API getReaperApi(Steinberg::CStringA name) override {
        // REAPER hands out functions by name as untyped pointers, which the caller casts back; an
        // unknown name gives null.
        return std::string(name) == "GetMediaTrackInfo_Value" ? reinterpret_cast<void*>(&TrackValue) : nullptr;
    }
    // Only the value 1 asks for the track here.
    void* PLUGIN_API getReaperParent(Steinberg::uint32 w) override { return w == 1 ? &gTrack : nullptr; }
    void* PLUGIN_API reaperExtended(Steinberg::uint32, void*, void*, void*) override { return nullptr; }
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** obj) override {
        *obj = nullptr;
        // Answers no further queries, so the plug-in can get this object only through the host
        // context.
        return Steinberg::kNoInterface;
    }
    // Only counts and never destroys the object, which lives on the test's stack. Counting starts
    // at 0, so a balanced user ends at 0.
    Steinberg::uint32 PLUGIN_API addRef() override { return ++refs; }
    Steinberg::uint32 PLUGIN_API release() override { return --refs; }
    int refs = 0;
};

TEST(Reaper, InterfaceFromTheHostContextReachesTheOverriddenInitialize) {
    FakeReaper reaper;
    vst3host::HostOptions options;
    vst3host::Extension e;
    // The host context hands out the object under this ID when the plug-in asks for REAPER's
    // interface.
    IReaperHostApplication::iid.toTUID(e.iid);
    // A plain pointer, so reaper is declared before the plug-in and outlives it.
    e.object = &reaper;
    options.extensions.push_back(e);
    {
        // The inner scope destroys the plug-in before the references are checked, so whatever it
        // held to the end has been released by then.
        auto p = MakePlugin(options);
        ASSERT_TRUE(p);
        EXPECT_EQ(ReadStats(*p).reaperValue, 42) << "the plug-in called REAPER's track function";
    }
    EXPECT_EQ(reaper.refs, 0) << "what was queried is released";
    // The same plug-in without the extension must still start up, leaving its value at -1.
    auto plain = MakePlugin();
    ASSERT_TRUE(plain);
    EXPECT_EQ(ReadStats(*plain).reaperValue, -1) << "no REAPER, nothing called";
}

} // namespace
