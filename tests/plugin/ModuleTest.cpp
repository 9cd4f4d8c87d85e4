// The Alvemorne module as a host meets it: factory, buses, parameters, processing, host bypass,
// the denormal and non-finite guards, learning through the audio thread, and no allocation.
#include "AllocationCounter.h"
#include "MatchEngine.h"
#include "ModuleTestKit.h"
#include "TestFiles.h"

#include "base/source/fstring.h"
#include "pluginterfaces/base/funknown.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <limits>
#include <xmmintrin.h>

namespace {

using namespace alvemorne;
using namespace alvemorne::test;
using namespace alvemorne::plugin;
using alvemorne::vst3host::ParameterInfo;

constexpr int FourCC(const char (&c)[5]) { return (c[0] << 24) | (c[1] << 16) | (c[2] << 8) | c[3]; }

TEST(Module, FactoryOffersOneAudioEffectClass) {
    auto m = AlvemorneModule();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->GetFactoryInfo().vendor, "Ostravelle");
    const auto classes = m->Classes();
    ASSERT_EQ(classes.size(), 1u);
    const auto& c = classes[0];
    EXPECT_EQ(c.category, "Audio Module Class");
    EXPECT_EQ(c.name, "Alvemorne");
    EXPECT_EQ(c.subCategories, "Fx|EQ");
    EXPECT_EQ(c.vendor, "Ostravelle");
    EXPECT_EQ(c.version, "0.9.22");
    Steinberg::TUID expected;
    Steinberg::FUID(0xF2AEE70D, 0x00DE4F4E, FourCC("Ovle"), FourCC("OvMw")).toTUID(expected);
    EXPECT_EQ(std::memcmp(c.cid.data(), expected, 16), 0) << "class ID from the maker and plug-in codes";
}

TEST(Module, BusesAreExactlyMonoAndStereo) {
    using namespace Steinberg::Vst::SpeakerArr;
    struct Case {
        const char* name;
        Steinberg::Vst::SpeakerArrangement in, out;
        bool accepted;
    } const cases[] = {
        {"mono", kMono, kMono, true},          {"stereo", kStereo, kStereo, true},
        {"mono to stereo", kMono, kStereo, false}, {"stereo to mono", kStereo, kMono, false},
        {"5.1", k51, k51, false},                 {"empty", kEmpty, kEmpty, false},
    };
    for (const Case& c : cases) {
        auto p = MakeAlvemorne();
        ASSERT_TRUE(p);
        EXPECT_EQ(p->SetBusArrangements({c.in}, {c.out}), c.accepted) << c.name;
    }
}

TEST(Module, ParameterInfoFollowsTheTable) {
    auto p = MakeAlvemorne();
    ASSERT_TRUE(p);
    const auto& table = ParamTable();
    ASSERT_EQ(p->ParameterCount(), kNumParams + 1) << "the 56 parameters and the host bypass";
    for (int i = 0; i < kNumParams; ++i) {
        const ParameterInfo info = p->GetParameterInfo(i);
        const ParamSpec& s = table[i];
        SCOPED_TRACE(s.name);
        EXPECT_EQ(info.id, uint32_t(i)) << "IDs are the indices";
        EXPECT_EQ(info.title, s.name);
        EXPECT_EQ(info.units, s.kind == ParamKind::Frequency ? "Hz" : s.label);
        EXPECT_NEAR(p->ToPlain(info.id, 0), s.minValue, 1e-9);
        EXPECT_NEAR(p->ToPlain(info.id, 1), s.maxValue, 1e-9);
        EXPECT_NEAR(p->ToPlain(info.id, info.defaultNormalized), s.defaultValue, 1e-9 * std::max(1.0, s.maxValue));
        const int steps = s.kind == ParamKind::Switch ? 1 : s.kind == ParamKind::List ? 5 : 0;
        EXPECT_EQ(info.stepCount, steps);
        EXPECT_EQ(info.CanAutomate(), s.canAutomate);
        EXPECT_EQ(info.IsList(), s.kind == ParamKind::List);
        EXPECT_FALSE(info.IsBypass());
    }
    const ParameterInfo bypass = p->GetParameterInfo(kNumParams);
    EXPECT_TRUE(bypass.IsBypass());
    EXPECT_GE(bypass.id, uint32_t(kNumParams)) << "outside the plug-in's own IDs";
    EXPECT_EQ(p->ValueText(kParamHPSlope, p->ToNormalized(kParamHPSlope, 3)), "24 dB/oct");
}

template <typename T>
class ModuleProcessing : public ::testing::Test {};
using SampleTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(ModuleProcessing, SampleTypes);

TYPED_TEST(ModuleProcessing, AParameterChangeThroughTheQueueReachesTheEngine) {
    using T = TypeParam;
    auto p = MakeAlvemorne();
    ASSERT_TRUE(p);
    MakeTransparent(*p);
    ASSERT_TRUE(p->Prepare(48000, 480, std::is_same_v<T, double>));
    std::mt19937 rng(3);
    Blocks<T> b(2, 480);
    b.Noise(rng, 0.1);
    ASSERT_TRUE(b.Run(*p));
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < 480; ++n) ASSERT_EQ(b.out[c][n], b.in[c][n]) << "transparent before the change";
    p->QueueParameterChange(kParamOutput, p->ToNormalized(kParamOutput, 6.0));
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(b.Run(*p)); // 200 ms: the 10 ms glide has landed
    const double gain = std::pow(10.0, 6.0 / 20.0);
    const double tolerance = std::is_same_v<T, float> ? 1e-6 : 1e-12;
    for (int n = 0; n < 480; ++n) ASSERT_NEAR(b.out[0][n], b.in[0][n] * gain, tolerance);
}

TYPED_TEST(ModuleProcessing, HostBypassPassesTheInputUnchanged) {
    using T = TypeParam;
    auto p = MakeAlvemorne();
    ASSERT_TRUE(p);
    SetPlain(*p, kParamOutput, 12); // would change every sample if the engine ran
    ASSERT_TRUE(p->Prepare(44100, 256, std::is_same_v<T, double>));
    const uint32_t bypassId = p->GetParameterInfo(kNumParams).id;
    p->QueueParameterChange(bypassId, 1.0);
    std::mt19937 rng(5);
    Blocks<T> b(2, 256);
    for (int i = 0; i < 4; ++i) {
        b.Noise(rng, 0.3);
        ASSERT_TRUE(b.Run(*p));
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < 256; ++n) ASSERT_EQ(b.out[c][n], b.in[c][n]);
    }
}

TEST(ModuleProcessing, SingleAndDoublePrecisionAgree) {
    auto p32 = MakeAlvemorne(), p64 = MakeAlvemorne();
    ASSERT_TRUE(p32 && p64);
    for (auto* p : {p32.get(), p64.get()}) {
        SetPlain(*p, kParamAmount, 100);
        SetPlain(*p, kParamHPFreq, 80);
        SetPlain(*p, kParamPreEQ2Gain, 4);
    }
    ASSERT_TRUE(p32->Prepare(48000, 512, false));
    ASSERT_TRUE(p64->Prepare(48000, 512, true));
    std::mt19937 rng(9);
    Blocks<float> f(2, 512);
    Blocks<double> d(2, 512);
    double worst = 0;
    for (int i = 0; i < 200; ++i) {
        f.Noise(rng, 0.1);
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < 512; ++n) d.in[c][n] = f.in[c][n];
        ASSERT_TRUE(f.Run(*p32));
        ASSERT_TRUE(d.Run(*p64));
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < 512; ++n) worst = std::max(worst, std::abs(double(f.out[c][n]) - d.out[c][n]));
    }
    EXPECT_LT(worst, 1e-6) << "the 32-bit path only rounds the output";
}

TEST(ModuleGuards, DenormalsAreFlushedInsideTheBlockAndTheControlWordIsRestored) {
    auto p = MakeAlvemorne(1);
    ASSERT_TRUE(p);
    SetPlain(*p, kParamLPOn, 0); // HP on: the input goes through arithmetic
    ASSERT_TRUE(p->Prepare(48000, 64, true));
    Blocks<double> b(1, 64);
    for (double& x : b.in[0]) x = 1e-310; // a denormal
    const unsigned before = _mm_getcsr();
    ASSERT_TRUE(b.Run(*p));
    EXPECT_EQ(_mm_getcsr(), before) << "the host's control word is back after the block";
    for (double y : b.out[0]) ASSERT_EQ(y, 0.0) << "denormals-are-zero was in force";
}

struct GuardCase {
    const char* name;
    double bad;
};

TEST(ModuleGuards, ANonFiniteOutputGivesTheDryInputAndResetsTheEngine) {
    const GuardCase cases[] = {{"NaN", std::numeric_limits<double>::quiet_NaN()},
                               {"infinity", std::numeric_limits<double>::infinity()},
                               {"beyond float range", 1e300}};
    for (const GuardCase& gc : cases) {
        SCOPED_TRACE(gc.name);
        auto p = MakeAlvemorne(), fresh = MakeAlvemorne();
        ASSERT_TRUE(p && fresh);
        for (auto* q : {p.get(), fresh.get()}) SetPlain(*q, kParamAmount, 100);
        ASSERT_TRUE(p->Prepare(48000, 256, true));
        ASSERT_TRUE(fresh->Prepare(48000, 256, true));
        std::mt19937 rng(1);
        Blocks<double> b(2, 256);
        for (int i = 0; i < 50; ++i) {
            b.Noise(rng, 0.1);
            ASSERT_TRUE(b.Run(*p));
        }
        ASSERT_TRUE(p->SendToolMessage(kToolLearnFromInput));
        b.Noise(rng, 0.1);
        ASSERT_TRUE(b.Run(*p));
        ASSERT_TRUE(ReadAnalysis(*p).learning);

        b.Noise(rng, 0.1);
        b.in[1][100] = gc.bad;
        ASSERT_TRUE(b.Run(*p));
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < 256; ++n) {
                const double dry = (c == 1 && n == 100 && !(std::abs(gc.bad) <= 3.4028234663852886e38)) ? 0.0 : b.in[c][n];
                ASSERT_EQ(b.out[c][n], dry) << "channel " << c << " frame " << n;
            }
        EXPECT_FALSE(ReadAnalysis(*p).learning) << "learning ends";

        // The next finite block runs from clean state: exactly what a fresh instance gives.
        Blocks<double> f(2, 256);
        b.Noise(rng, 0.1);
        f.in = b.in;
        ASSERT_TRUE(b.Run(*p));
        ASSERT_TRUE(f.Run(*fresh));
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < 256; ++n) ASSERT_EQ(b.out[c][n], f.out[c][n]) << "frame " << n;
    }
}

TEST(ModuleGuards, TheGuardIsOffOnlyForTheExactValueOff) {
    const struct {
        const char* value; // null: unset
        bool guarded;
    } cases[] = {{nullptr, true}, {"off", false}, {"OFF", true}, {"0", true}, {"", true}};
    for (const auto& c : cases) {
        if (c.value)
            setenv("OSTRAVELLE_OUTPUT_GUARD", c.value, 1);
        else
            unsetenv("OSTRAVELLE_OUTPUT_GUARD");
        auto p = MakeAlvemorne(1);
        unsetenv("OSTRAVELLE_OUTPUT_GUARD");
        ASSERT_TRUE(p);
        ASSERT_TRUE(p->Prepare(48000, 32, true));
        Blocks<double> b(1, 32);
        b.in[0][5] = std::numeric_limits<double>::quiet_NaN();
        ASSERT_TRUE(b.Run(*p));
        EXPECT_EQ(std::isnan(b.out[0][5]), !c.guarded) << (c.value ? c.value : "(unset)");
    }
}

TEST(ModuleLearning, LearningFromTheInputCompletesAfterThreeSecondsAboveTheThreshold) {
    auto p = MakeAlvemorne();
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->Prepare(48000, 480, true));
    ASSERT_TRUE(p->SendToolMessage(kToolLearnFromInput));
    std::mt19937 rng(2);
    Blocks<double> b(2, 480);
    double lastProgress = 0;
    int blocks = 0;
    for (; blocks < 500; ++blocks) {
        b.Noise(rng, 0.1);
        ASSERT_TRUE(b.Run(*p));
        const ToolAnalysis a = ReadAnalysis(*p);
        ASSERT_GE(a.learnProgress, lastProgress);
        lastProgress = a.learnProgress;
        if (blocks > 0 && !a.learning) break;
    }
    const ToolAnalysis a = ReadAnalysis(*p);
    EXPECT_TRUE(a.targetPresent);
    // Three seconds of gated signal plus the gate's settling: a little over 300 blocks of 10 ms.
    EXPECT_GT(blocks, 300);
    EXPECT_LT(blocks, 320);
    // White noise rises 2 dB per band (equal power per hertz); the learned balance says so.
    for (int i = 1; i < 10; ++i)
        EXPECT_NEAR(a.targetBalanceDb[i] - a.targetBalanceDb[i - 1], 2.0, 0.6) << "band " << i;
}

TEST(ModuleLifetime, RemovingAnInstanceDuringTheUpdateWorkersFirstWaitIsPrompt) {
    // The worker's first check comes 4 to 10 s after construction; removal must not wait for it.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 5; ++i) {
        auto p = MakeAlvemorne();
        ASSERT_TRUE(p);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

TEST(ModuleRealTime, NothingAllocatesInsideProcess) {
    auto p = MakeAlvemorne();
    ASSERT_TRUE(p);
    SetPlain(*p, kParamAmount, 100);
    SetPlain(*p, kParamPreEQ1Gain, 3);
    ASSERT_TRUE(p->Prepare(48000, 512, false));
    std::mt19937 rng(4);
    Blocks<float> b(2, 512);
    b.Noise(rng, 0.1);
    int64_t allocations = 0;
    {
        AllocationCounter counter; // the first block after a reset
        ASSERT_TRUE(b.Run(*p));
        allocations += counter.Count();
    }
    ASSERT_TRUE(p->SendToolMessage(kToolLearnFromInput)); // a request for the audio thread
    for (int i = 0; i < 400; ++i) {
        if (i % 7 == 0) { // parameter changes through the host's queues
            p->QueueParameterChange(kParamHPFreq, p->ToNormalized(kParamHPFreq, 30.0 + i));
            p->QueueParameterChange(kParamHPSlope, p->ToNormalized(kParamHPSlope, (i / 7) % 6));
            p->QueueParameterChange(kParamPreEQ4Shelf, (i / 7) % 2);
        }
        b.Noise(rng, 0.1);
        AllocationCounter counter;
        ASSERT_TRUE(b.Run(*p));
        allocations += counter.Count();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_TRUE(ReadAnalysis(*p).targetPresent) << "the learned target was handed over during the run";
    AllocationCounter control;
    std::vector<uint8_t> state;
    ASSERT_TRUE(p->GetState(state));
    EXPECT_GT(control.Count(), 0) << "the counter sees allocations made inside the module";
}

} // namespace

namespace {

// Learning from the input that ends without a result must never count as a finished input
// learning: that would erase the name of the file the current target came from.
class LearningEndsWithoutResult : public ::testing::Test {
protected:
    void SetUp() override {
        WriteNoiseWav(dir.File("Mix.wav"), 3, 6);
        p = MakeAlvemorne();
        ASSERT_TRUE(p);
        ASSERT_TRUE(p->Prepare(48000, 480, true));
        LearnReference();
        ASSERT_EQ(Source(), "Mix.wav");
        ASSERT_TRUE(p->SendToolMessage(kToolLearnFromInput));
        Run(10); // learning runs, far from complete
        ASSERT_TRUE(ReadAnalysis(*p).learning);
    }
    void LearnReference() {
        const std::string path = dir.File("Mix.wav");
        ASSERT_TRUE(p->SendToolMessage(kToolLearnReference, {path.begin(), path.end()}));
        ASSERT_EQ(WaitForReferenceWorker(*p).status, kReferenceIdle);
        Run(1);
    }
    void Run(int blocks) {
        for (int i = 0; i < blocks; ++i) {
            b.Noise(rng, 0.1);
            ASSERT_TRUE(b.Run(*p));
        }
    }
    std::string Source() {
        p->Host().GetRunLoop()->FireTimers(); // the idle work that would clear it
        std::vector<uint8_t> reply;
        EXPECT_TRUE(p->SendToolMessage(kToolTargetSource, {}, &reply));
        return std::string(reply.begin(), reply.end());
    }
    ScratchDirectory dir;
    std::unique_ptr<vst3host::Plugin> p;
    std::mt19937 rng{12};
    Blocks<double> b{2, 480};
};

TEST_F(LearningEndsWithoutResult, WhenANewTargetArrives) {
    LearnReference(); // its curve is applied while learning runs
    EXPECT_FALSE(ReadAnalysis(*p).learning);
    EXPECT_EQ(Source(), "Mix.wav");
}

TEST_F(LearningEndsWithoutResult, WhenProcessingIsSwitchedOffAndOnAgain) {
    p->Stop();
    ASSERT_TRUE(p->Prepare(48000, 480, true));
    Run(2);
    EXPECT_FALSE(ReadAnalysis(*p).learning);
    EXPECT_EQ(Source(), "Mix.wav");
}

TEST_F(LearningEndsWithoutResult, WhenTheOutputGuardTrips) {
    b.Noise(rng, 0.1);
    b.in[0][7] = std::numeric_limits<double>::quiet_NaN();
    ASSERT_TRUE(b.Run(*p));
    Run(1);
    EXPECT_FALSE(ReadAnalysis(*p).learning);
    EXPECT_EQ(Source(), "Mix.wav");
}

TEST_F(LearningEndsWithoutResult, ButACompletedRunClearsTheSource) {
    Run(320); // three seconds above the threshold
    ASSERT_FALSE(ReadAnalysis(*p).learning);
    EXPECT_EQ(Source(), "") << "a target learned from the input names no file";
}

} // namespace

namespace {

TEST(ModuleReset, TheFirstBlockAfterAResetRunsWithTheParametersInForce) {
    // A restored project: parameters set before processing starts. Nothing may glide from the
    // defaults, so the first block equals an engine prepared with these settings.
    auto p = MakeAlvemorne();
    ASSERT_TRUE(p);
    double values[kNumParams];
    for (int i = 0; i < kNumParams; ++i) values[i] = ParamTable()[i].defaultValue;
    values[kParamHPFreq] = 240;
    values[kParamLPFreq] = 6000;
    values[kParamPreEQ2Gain] = 6;
    values[kParamOutput] = -6;
    for (int i : {kParamHPFreq, kParamLPFreq, kParamPreEQ2Gain, kParamOutput}) {
        SetPlain(*p, i, values[i]);
        values[i] = p->ToPlain(i, p->GetNormalized(i)); // as the normalised round trip left it
    }
    ASSERT_TRUE(p->Prepare(48000, 256, true));

    auto engine = std::make_unique<MatchEngine>();
    engine->ApplySettings(MakeEngineSettings(values));
    engine->Prepare(48000);

    std::mt19937 rng(13);
    Blocks<double> b(2, 256), e(2, 256);
    b.Noise(rng, 0.1);
    e.in = b.in;
    ASSERT_TRUE(b.Run(*p));
    engine->Process(e.inPtr.data(), e.outPtr.data(), 2, 256);
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < 256; ++n) ASSERT_EQ(b.out[c][n], e.out[c][n]) << "channel " << c << " frame " << n;
}

} // namespace
