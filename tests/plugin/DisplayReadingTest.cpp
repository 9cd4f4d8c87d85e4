// The tone display's frame of core state, as the plug-in builds it: the published analysis taken
// whole, flags from the parameters and the hand-over, the HP/LP settings, and the learning
// error, which shows only while a failure with its reason stands.
#include "EditorModel.h"
#include "PluginTestKit.h"

#include <gtest/gtest.h>

#include <string>

namespace statetest {
namespace {

using alvemorne::kBandCount;
using alvemorne::plugin::AlvemorneTestAccess;
using alvemorne::plugin::DisplayReading;
using alvemorne::plugin::EditorModel;
using alvemorne::plugin::PublishedAnalysis;
using namespace alvemorne::plugin;

// The tests here drive one plug-in object without a window: they set parameters, run audio blocks
// or plant state through AlvemorneTestAccess, then look at the DisplayReading built from it. mPlug
// and mModel are the same object, the second seen as the editor sees it. Parameter changes show at
// the next Read(), while the tests that learn, load or clear a target run Block() first, so that
// the processing side has handled the request. SetUp resets the plug-in but runs no block, which
// leaves the state before any audio open to a test.
class DisplayReadingTest : public ::testing::Test {
protected:
    void SetUp() override { mPlug->OnReset(); }
    // Processes 64 samples alternating between -0.3 and 0.3, the same in both channels, on the
    // calling thread. When it returns, the block is done, and a test can read the result without
    // waiting.
    void Block() {
        double in[2][64] = {}, out[2][64] = {};
        for (int i = 0; i < 64; ++i) in[0][i] = in[1][i] = (i % 2 ? 0.3 : -0.3);
        double* ins[2] = {in[0], in[1]};
        double* outs[2] = {out[0], out[1]};
        mPlug->ProcessBlock(ins, outs, 64);
    }
    void Set(int param, double plain) { mPlug->GetParam(param)->Set(plain); }
    // Fills mReading and hands back a copy. A test can so hold an earlier frame beside a later
    // one, while mReading keeps its own strings from call to call.
    DisplayReading Read() {
        mModel.MakeDisplayReading(mReading);
        return mReading;
    }

    std::unique_ptr<Alvemorne> mPlug = MakePlug();
    // Bound to the object mPlug owns, so it must stay declared after mPlug: members are
    // initialised in the order of their declaration.
    EditorModel& mModel = *mPlug;
    DisplayReading mReading;
};

TEST_F(DisplayReadingTest, TheAnalysisComesFromThePublishedBlock) {
    PublishedAnalysis a{};
    // Each band gets its own value, so a shifted or swapped band would show: band 0 has a gain of
    // -3 and a level of -20, band 1 has -2.5 and -24. Floats hold these numbers exactly, and the
    // comparisons below can ask for equality.
    for (int b = 0; b < kBandCount; ++b) {
        a.bandGainDb[b] = 0.5f * float(b) - 3.f;
        a.bandLevelDb[b] = -20.f - 4.f * float(b);
    }
    a.gateOpen = true;
    a.learning = true;
    a.learnProgress = 0.42f;
    AlvemorneTestAccess::PublishAnalysis(*mPlug, a);
    const DisplayReading r = Read();
    for (int b = 0; b < kBandCount; ++b) {
        EXPECT_EQ(r.bandGainDb[b], a.bandGainDb[b]) << "band " << b;
        EXPECT_EQ(r.bandLevelDb[b], a.bandLevelDb[b]) << "band " << b;
    }
    // The published gateOpen arrives in the reading under the name adapting.
    EXPECT_TRUE(r.adapting);
    EXPECT_TRUE(r.learning);
    EXPECT_EQ(r.progress, 0.42f);

    // A block run by the plug-in itself publishes what the engine holds.
    Block();
    const DisplayReading after = Read();
    // The levels the engine measures are not known here as numbers, so the reading is compared
    // with the analysis the model itself gives out.
    const PublishedAnalysis published = mModel.GetAnalysis();
    for (int b = 0; b < kBandCount; ++b) EXPECT_EQ(after.bandLevelDb[b], published.bandLevelDb[b]) << "band " << b;
    // The planted analysis said learning; the engine was never asked to learn, so a true here
    // would mean that the block had not replaced the planted values.
    EXPECT_FALSE(after.learning);
}

TEST_F(DisplayReadingTest, BeforeAnyBlockNothingIsMeasured) {
    const DisplayReading r = Read();
    for (int b = 0; b < kBandCount; ++b) {
        // With nothing measured, a level reads -120 and not 0, which would stand for a loud band.
        EXPECT_EQ(r.bandLevelDb[b], -120.f) << "band " << b;
        EXPECT_EQ(r.bandGainDb[b], 0.f) << "band " << b;
    }
    EXPECT_FALSE(r.adapting);
    EXPECT_EQ(r.sampleRate, 44100) << "the host's rate";
    EXPECT_TRUE(r.hpOn) << "HP and LP are on by default";
    EXPECT_TRUE(r.lpOn);
    EXPECT_EQ(r.hpHz, 20);
    EXPECT_EQ(r.lpHz, 20000);
    EXPECT_EQ(r.hpSlopeDb, 12);
    EXPECT_EQ(r.lpSlopeDb, 12);
    EXPECT_FALSE(r.hasLearnedTarget);
    EXPECT_EQ(r.targetName, "");
    EXPECT_EQ(r.errorText, "");
}

// The rows run in order on one plug-in and their settings stay, so "Bypass off" really switches
// back what "Bypass on" set. No block runs in this test: the reading takes these values from the
// parameters.
TEST_F(DisplayReadingTest, FlagsAndFiltersFollowTheParameters) {
    struct Case {
        const char* name;
        int param;
        double value;
        bool DisplayReading::*flag;
        bool want;
    };
    const Case cases[] = {
        {"Amount 0 is idle", kParamAmount, 0, &DisplayReading::idle, true},
        {"Amount 1 is not", kParamAmount, 1, &DisplayReading::idle, false},
        {"Bypass on", kParamBypass, 1, &DisplayReading::bypassed, true},
        {"Bypass off", kParamBypass, 0, &DisplayReading::bypassed, false},
        {"HP off", kParamHPOn, 0, &DisplayReading::hpOn, false},
        {"LP off", kParamLPOn, 0, &DisplayReading::lpOn, false},
    };
    for (const Case& c : cases) {
        Set(c.param, c.value);
        // The row names its flag by a pointer to member, and .* picks that flag out of the fresh
        // reading.
        EXPECT_EQ(Read().*c.flag, c.want) << c.name;
    }
    Set(kParamHPFreq, 80);
    Set(kParamLPFreq, 9000);
    EXPECT_EQ(Read().hpHz, 80);
    EXPECT_EQ(Read().lpHz, 9000);
    // The slope parameters hold a choice's index and the reading gives dB per octave: choice 0
    // reads 6, choice 5 reads 48.
    const int slopes[6] = {6, 12, 18, 24, 36, 48};
    for (int i = 0; i < 6; ++i) {
        Set(kParamHPSlope, i);
        // LP runs through the choices backwards, so the two filters never have the same slope and
        // a mix-up shows: at i = 2 HP reads 18 and LP reads 24.
        Set(kParamLPSlope, 5 - i);
        EXPECT_EQ(Read().hpSlopeDb, slopes[i]) << "HP slope choice " << i;
        EXPECT_EQ(Read().lpSlopeDb, slopes[5 - i]) << "LP slope choice " << 5 - i;
    }
}

TEST_F(DisplayReadingTest, TheTargetAndItsSource) {
    const auto factory = mModel.FactoryTargets();
    ASSERT_FALSE(factory.empty());
    mModel.LoadTarget(factory[0]);
    // The request is carried out in the block, so the reading is taken after it.
    Block();
    const DisplayReading r = Read();
    EXPECT_TRUE(r.hasLearnedTarget);
    EXPECT_EQ(r.targetName, factory[0].mName);
    mModel.RequestClearTarget();
    Block();
    EXPECT_FALSE(Read().hasLearnedTarget);
    EXPECT_EQ(Read().targetName, "");
}

TEST_F(DisplayReadingTest, TheErrorShowsOnlyWhileAFailureWithItsReasonStands) {
    struct Case {
        const char* name;
        int32_t status;
        const char* reason;
        const char* text;
        bool analysing;
    };
    const Case cases[] = {
        {"a failure with its reason", kReferenceFailed, "the file is too short to learn from",
         "COULD NOT LEARN: the file is too short to learn from", false},
        {"a failure without a reason shows no bare prefix", kReferenceFailed, "", "", false},
        {"an old reason while a new file is analysed", kReferenceRunning, "the file is silent", "", true},
        {"an old reason after a success", kReferenceIdle, "the file is silent", "", false},
    };
    for (const Case& c : cases) {
        AlvemorneTestAccess::FailReference(*mPlug, c.reason);
        // Must follow FailReference, which leaves the status at failed itself; the other way
        // round, the running and idle rows would be tested as failures.
        AlvemorneTestAccess::SetReferenceStatus(*mPlug, c.status);
        const DisplayReading r = Read();
        EXPECT_EQ(r.errorText, c.text) << c.name;
        EXPECT_EQ(r.analysingFile, c.analysing) << c.name;
    }
}

// Each row plants the failure anew, takes one of the ways to another target and runs a block; both
// the text and the failed status must then be gone.
TEST_F(DisplayReadingTest, AFailureNoLongerShowsOnceTheTargetComesFromElsewhere) {
    const auto factory = mModel.FactoryTargets();
    ASSERT_FALSE(factory.empty());
    struct Case {
        const char* name;
        // The lambdas below capture nothing, so they convert to this plain function pointer; those
        // that need no target leave the parameter unnamed.
        void (*act)(EditorModel&, const alvemorne::offline::SavedTarget&);
    };
    const Case cases[] = {
        {"learning from the input", [](EditorModel& m, const alvemorne::offline::SavedTarget&) { m.RequestLearnFromInput(); }},
        {"clearing the target", [](EditorModel& m, const alvemorne::offline::SavedTarget&) { m.RequestClearTarget(); }},
        {"loading a target", [](EditorModel& m, const alvemorne::offline::SavedTarget& t) { m.LoadTarget(t); }},
    };
    for (const Case& c : cases) {
        AlvemorneTestAccess::FailReference(*mPlug, "the file is silent or too quiet to learn from");
        // Checked before the action, since an error that never showed would make the empty text
        // below prove nothing.
        ASSERT_EQ(Read().errorText, "COULD NOT LEARN: the file is silent or too quiet to learn from") << c.name;
        c.act(mModel, factory[0]);
        Block();
        EXPECT_EQ(Read().errorText, "") << c.name;
        EXPECT_EQ(mModel.GetReferenceStatus(), kReferenceIdle) << c.name << ": the failure is over";
    }
    // A state restore (a host project or a preset) takes the reason too.
    AlvemorneTestAccess::FailReference(*mPlug, "the file is silent or too quiet to learn from");
    iplug::IByteChunk chunk;
    ASSERT_TRUE(mPlug->SerializeState(chunk));
    // Starts at byte 0 and returns the position after the last byte read, so a result above 0
    // means that the state was taken. No block runs before the check: the restore itself removes
    // the reason.
    ASSERT_GT(mPlug->UnserializeState(chunk, 0), 0);
    EXPECT_EQ(Read().errorText, "");
}

TEST_F(DisplayReadingTest, AFrameKeepsItsStringsRoom) {
    // Names of 60 and 70 characters are too long for the room a std::string has inside itself in
    // the usual libraries. A short text would sit in the object and keep its address even if it
    // were assigned anew each frame.
    AlvemorneTestAccess::SetTargetSource(*mPlug, std::string(60, 'n'));
    AlvemorneTestAccess::FailReference(*mPlug, std::string(70, 'r'));
    Read();
    // Taken from mReading and not from what Read() returns, because that copy has buffers of its
    // own. The first Read() may allocate; the second must find enough room.
    const char* name = mReading.targetName.data();
    const char* error = mReading.errorText.data();
    Read();
    EXPECT_EQ(mReading.targetName.data(), name) << "filled in place";
    EXPECT_EQ(mReading.errorText.data(), error);
}

} // namespace
} // namespace statetest
