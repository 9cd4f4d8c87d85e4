// The processor as a host drives it: bus layouts, 32- and 64-bit blocks, parameter queues,
// the host bypass, odd block shapes, and no allocation inside process.
#include "AllocationCounter.h"
#include "TestPlugHost.h"

#include "pluginterfaces/vst/vstspeaker.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

using namespace alvemorne;
using namespace Steinberg::Vst;
using test::MakePlugin;
using test::ReadStats;
using testplug::kGain;

// --- Buses ---

struct BusCase {
    const char* name;
    // One entry per bus: two stereo entries mean two buses, and an empty vector means none.
    std::vector<SpeakerArrangement> in, out;
    bool accepted;
};

TEST(Buses, ExactlyMonoToMonoAndStereoToStereo) {
    const BusCase cases[] = {
        {"mono to mono", {SpeakerArr::kMono}, {SpeakerArr::kMono}, true},
        {"stereo to stereo", {SpeakerArr::kStereo}, {SpeakerArr::kStereo}, true},
        {"mono to stereo", {SpeakerArr::kMono}, {SpeakerArr::kStereo}, false},
        {"stereo to mono", {SpeakerArr::kStereo}, {SpeakerArr::kMono}, false},
        {"5.1 to 5.1", {SpeakerArr::k51}, {SpeakerArr::k51}, false},
        {"no input bus", {}, {SpeakerArr::kStereo}, false},
        {"two input buses", {SpeakerArr::kStereo, SpeakerArr::kStereo}, {SpeakerArr::kStereo}, false},
        {"empty arrangements", {SpeakerArr::kEmpty}, {SpeakerArr::kEmpty}, false},
    };
    auto p = MakePlugin();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->BusArrangement(kInput), SpeakerArr::kStereo) << "stereo by default";
    for (const BusCase& c : cases) {
        // All rows run on one instance, so a refusal is judged against the layout the rows before
        // it left: after the second row that is stereo, and it must still be stereo after the
        // last.
        const SpeakerArrangement before = p->BusArrangement(kOutput);
        EXPECT_EQ(p->SetBusArrangements(c.in, c.out), c.accepted) << c.name;
        if (c.accepted) {
            EXPECT_EQ(p->BusArrangement(kInput), c.in[0]) << c.name;
            EXPECT_EQ(p->BusArrangement(kOutput), c.out[0]) << c.name;
        } else {
            EXPECT_EQ(p->BusArrangement(kOutput), before) << c.name << " leaves the layout as it was";
        }
    }
}

TEST(Buses, BusInfoFollowsTheLayout) {
    auto p = MakePlugin();
    ASSERT_TRUE(p);
    // Moves away from the stereo default, so a channel count of 1 below can only come from the new
    // layout.
    ASSERT_TRUE(p->SetChannels(1));
    BusInfo info{};
    ASSERT_EQ(p->Component()->getBusInfo(kAudio, kInput, 0, info), Steinberg::kResultOk);
    EXPECT_EQ(info.channelCount, 1);
    EXPECT_EQ(info.busType, kMain);
    EXPECT_EQ(p->Component()->getBusCount(kAudio, kOutput), 1);
    EXPECT_EQ(p->Component()->getBusCount(kEvent, kInput), 0) << "no MIDI";
    // There is one input bus, at index 0, so index 1 must be refused.
    EXPECT_NE(p->Component()->getBusInfo(kAudio, kInput, 1, info), Steinberg::kResultOk);
}

// --- Processing, templated over the host's sample type ---

template <typename T>
struct Block {
    std::vector<std::vector<T>> in, out;
    std::vector<T*> inPtrs, outPtrs;
    // The phase shift by c makes the channels differ, so swapped channels show up. Outputs start
    // at 99, far above what a sine of 0.5 reaches at the gains used here, so an unwritten frame
    // fails as well. The pointers are taken after each vector has its final size, because resizing
    // could move the data; for the same reason a copied Block would still point into the original.
    Block(int channels, int frames) : in(size_t(channels)), out(size_t(channels)) {
        for (int c = 0; c < channels; ++c) {
            in[size_t(c)].resize(size_t(frames));
            out[size_t(c)].assign(size_t(frames), T(99));
            for (int i = 0; i < frames; ++i) in[size_t(c)][size_t(i)] = T(0.5 * std::sin(0.01 * i + c));
            inPtrs.push_back(in[size_t(c)].data());
            outPtrs.push_back(out[size_t(c)].data());
        }
    }
};

template <typename T>
class Processing : public ::testing::Test {
protected:
    static constexpr bool kDouble = std::is_same_v<T, double>;
    // Neighbouring floats near 0.5 lie about 6e-8 apart, so the 1e-12 used for double could not
    // hold for float.
    static double Tolerance() { return kDouble ? 1e-12 : 1e-6; }

    // Prepares stereo at 48 kHz with blocks of up to 512 frames; tests that need another layout or
    // size call SetChannels or Prepare again. When an ASSERT fails here, googletest skips the test
    // body, so the bodies may use plugin without checking it.
    void SetUp() override {
        plugin = MakePlugin();
        ASSERT_TRUE(plugin);
        ASSERT_TRUE(plugin->SetChannels(2));
        ASSERT_TRUE(plugin->Prepare(48000, 512, kDouble));
    }
    // Decibels become a factor by 10^(db/20): -6 gives about 0.501 and 6 about 1.995. The ASSERT
    // leaves only this helper at the first wrong frame; the calling test goes on.
    void ExpectGain(const Block<T>& b, double db, const char* what) {
        const double g = std::pow(10.0, db / 20.0);
        for (size_t c = 0; c < b.in.size(); ++c)
            for (size_t i = 0; i < b.in[c].size(); ++i)
                ASSERT_NEAR(b.out[c][i], b.in[c][i] * g, Tolerance()) << what << ", channel " << c << " frame " << i;
    }
    std::unique_ptr<vst3host::Plugin> plugin;
};

using SampleTypes = ::testing::Types<float, double>;
// Every TYPED_TEST below runs once with float and once with double, and kDouble makes the prepared
// sample size match the buffers.
TYPED_TEST_SUITE(Processing, SampleTypes);

TYPED_TEST(Processing, LastPointOfAQueueSetsTheParameterBeforeTheBlock) {
    // The this-> is required: the base class depends on TypeParam, so the compiler does not look
    // up a bare member name in it.
    auto& p = *this->plugin;
    Block<TypeParam> b(2, 256);
    const auto before = ReadStats(p);
    p.QueueParameterChange(kGain, test::Norm(p, kGain, -12), 0);
    // The point at frame 100 decides the whole block: frames 0 to 99 also run at -6 dB, and the
    // -12 at frame 0 is never heard.
    p.QueueParameterChange(kGain, test::Norm(p, kGain, -6), 100);
    ASSERT_TRUE(p.Process(b.inPtrs.data(), b.outPtrs.data(), 256));
    this->ExpectGain(b, -6, "the block runs at the queue's last value");
    EXPECT_NEAR(p.ToPlain(kGain, p.GetNormalized(kGain)), -6, 1e-9) << "the controller side sees it";
    const auto after = ReadStats(p);
    // The counters run from the creation of the instance, so differences are compared. Two points
    // in one queue count as a single change.
    EXPECT_EQ(after.paramChanges - before.paramChanges, 1) << "the plug-in is informed once per queue";
    EXPECT_EQ(after.lastParamChange, kGain);
    EXPECT_EQ(after.processCalls - before.processCalls, 1);
    EXPECT_EQ(after.connectedIn, 2);
    EXPECT_EQ(after.connectedOut, 2);
    EXPECT_DOUBLE_EQ(after.sampleRate, 48000);
    EXPECT_EQ(after.blockSize, 512);
}

TYPED_TEST(Processing, HostBypassCopiesAudioWithoutCallingTheProcessBlock) {
    auto& p = *this->plugin;
    const auto bypass = p.FindParameter("Host Bypass");
    ASSERT_TRUE(bypass);
    // The gain is queued together with the bypass and not again later. The last block at -6 dB
    // therefore shows that parameters are still taken over while bypassed.
    p.QueueParameterChange(kGain, test::Norm(p, kGain, -6));
    p.QueueParameterChange(bypass->id, 1.0);
    const int callsBefore = ReadStats(p).processCalls;
    Block<TypeParam> b(2, 128);
    ASSERT_TRUE(p.Process(b.inPtrs.data(), b.outPtrs.data(), 128));
    // Exact comparison is possible because bypassed audio is copied and not multiplied, not even
    // by 1.
    EXPECT_EQ(b.out, b.in) << "bit for bit";
    EXPECT_EQ(ReadStats(p).processCalls, callsBefore);
    EXPECT_EQ(p.GetNormalized(bypass->id), 1);

    p.QueueParameterChange(bypass->id, 0.0);
    Block<TypeParam> c(2, 128);
    ASSERT_TRUE(p.Process(c.inPtrs.data(), c.outPtrs.data(), 128));
    this->ExpectGain(c, -6, "after the bypass");
    EXPECT_EQ(ReadStats(p).processCalls, callsBefore + 1);
}

TYPED_TEST(Processing, BlocksLongerThanTheSetUpMaximumArriveInPieces) {
    auto& p = *this->plugin;
    ASSERT_TRUE(p.Prepare(44100, 64, this->kDouble));
    p.QueueParameterChange(kGain, test::Norm(p, kGain, 6));
    Block<TypeParam> b(2, 200);
    // 200 frames at a maximum of 64 arrive as 64, 64, 64 and 8. The gain check over the whole
    // block shows that the buffer pointers move on with each piece.
    ASSERT_TRUE(p.Process(b.inPtrs.data(), b.outPtrs.data(), 200));
    this->ExpectGain(b, 6, "every frame of a long block");
    const auto s = ReadStats(p);
    EXPECT_EQ(s.maxFrames, 64) << "ProcessBlock never sees more than the block size";
    EXPECT_EQ(s.blockSize, 64);
}

TYPED_TEST(Processing, MonoLayout) {
    auto& p = *this->plugin;
    // The layout is changed before Prepare, so the set-up runs with one channel and not with the
    // two of the fixture.
    ASSERT_TRUE(p.SetChannels(1));
    ASSERT_TRUE(p.Prepare(48000, 512, this->kDouble));
    p.QueueParameterChange(kGain, test::Norm(p, kGain, -3));
    Block<TypeParam> b(1, 100);
    ASSERT_TRUE(p.Process(b.inPtrs.data(), b.outPtrs.data(), 100));
    this->ExpectGain(b, -3, "mono");
    EXPECT_EQ(ReadStats(p).connectedOut, 1);
}

// Bit 0 stands for the left channel and bit 1 for the right, so 0b01 means that only the left one
// is silent. The flags must come out right both when ProcessBlock runs and when bypass copies the
// input.
TYPED_TEST(Processing, OutputSilenceFlagsMarkTheChannelsThatAreAllZero) {
    auto& p = *this->plugin;
    const auto bypass = p.FindParameter("Host Bypass");
    ASSERT_TRUE(bypass);
    const struct {
        const char* name;
        bool silentLeft, silentRight, bypassed;
        uint64_t flags;
    } cases[] = {
        {"both silent", true, true, false, 0b11},  {"left silent", true, false, false, 0b01},
        {"right silent", false, true, false, 0b10}, {"neither silent", false, false, false, 0},
        {"both silent, bypassed", true, true, true, 0b11}, {"left silent, bypassed", true, false, true, 0b01},
    };
    for (const auto& c : cases) {
        // The bypass keeps its value between blocks, so each row sets it, whether on or off.
        p.QueueParameterChange(bypass->id, c.bypassed ? 1.0 : 0.0);
        Block<TypeParam> b(2, 256);
        if (c.silentLeft) std::fill(b.in[0].begin(), b.in[0].end(), TypeParam(0));
        if (c.silentRight) std::fill(b.in[1].begin(), b.in[1].end(), TypeParam(0));
        // The input flags are kept in step with the buffers: a channel is flagged only when it was
        // filled with zeros above.
        p.SetInputSilenceFlags((c.silentLeft ? 1 : 0) | (c.silentRight ? 2 : 0));
        ASSERT_TRUE(p.Process(b.inPtrs.data(), b.outPtrs.data(), 256)) << c.name;
        EXPECT_EQ(p.OutputSilenceFlags(), c.flags) << c.name;
    }
    std::vector<TypeParam> l(64, TypeParam(7)), r(64, TypeParam(7));
    TypeParam* out[] = {l.data(), r.data()};
    // The last row left the bypass on; switching it off sends this block through normal
    // processing. The outputs hold 7 beforehand, so silence has to be written.
    p.QueueParameterChange(bypass->id, 0.0);
    ASSERT_TRUE(p.Process(nullptr, out, 64));
    EXPECT_EQ(p.OutputSilenceFlags(), 0b11u) << "no input bus";
}

TYPED_TEST(Processing, NothingAllocatesInsideProcess) {
    auto& p = *this->plugin;
    const auto bypass = p.FindParameter("Host Bypass");
    ASSERT_TRUE(bypass);
    // Both blocks are built before any counting starts, since their vectors allocate.
    Block<TypeParam> b(2, 512), big(2, 1500);
    struct Step {
        const char* name;
        std::function<void()> queue;
        Block<TypeParam>* block;
        int frames;
    };
    // The order matters: "bypass off" needs the step before it. 1500 frames at the fixture's
    // maximum of 512 are split into 512, 512 and 476.
    const Step steps[] = {
        {"first block after set-up", [] {}, &b, 512},
        {"parameter changes", [&] {
             p.QueueParameterChange(kGain, 0.3, 0);
             p.QueueParameterChange(testplug::kFreq, 0.7, 10);
             p.QueueParameterChange(testplug::kMode, 1.0, 20);
         }, &b, 512},
        {"bypass on", [&] { p.QueueParameterChange(bypass->id, 1.0); }, &b, 512},
        {"bypass off", [&] { p.QueueParameterChange(bypass->id, 0.0); }, &b, 512},
        {"a block split in pieces", [] {}, &big, 1500},
        {"an empty block", [] {}, &b, 0},
    };
    for (const Step& s : steps) {
        // Runs before the counter exists, because queuing a change is the host's side and may
        // allocate; only the call to Process is measured.
        s.queue();
        test::AllocationCounter count;
        ASSERT_TRUE(p.Process(s.block->inPtrs.data(), s.block->outPtrs.data(), s.frames)) << s.name;
        EXPECT_EQ(count.Count(), 0) << s.name;
    }
}

// --- Odd shapes a host may send (64-bit, built by hand) ---

TEST(ProcessShapes, InPlaceDoubleBuffers) {
    auto p = MakePlugin();
    ASSERT_TRUE(p && p->Prepare(48000, 256, true));
    p->QueueParameterChange(kGain, test::Norm(*p, kGain, -6));
    std::vector<double> l(64, 0.5), r(64, -0.25);
    double* io[] = {l.data(), r.data()};
    // Input and output are the same memory, so clearing or writing an output before its input has
    // been read would destroy the signal.
    ASSERT_TRUE(p->Process(io, io, 64));
    const double g = std::pow(10.0, -6 / 20.0);
    EXPECT_NEAR(l[10], 0.5 * g, 1e-12);
    EXPECT_NEAR(r[63], -0.25 * g, 1e-12);
}

TEST(ProcessShapes, MissingInputBusReadsSilence) {
    auto p = MakePlugin();
    ASSERT_TRUE(p && p->Prepare(48000, 256, false));
    // Filled with 7, so a buffer that was merely left alone cannot pass for silence.
    std::vector<float> l(64, 7.f), r(64, 7.f);
    float* out[] = {l.data(), r.data()};
    ASSERT_TRUE(p->Process(nullptr, out, 64));
    EXPECT_EQ(l, std::vector<float>(64, 0.f));
    EXPECT_EQ(ReadStats(*p).connectedIn, 0);
}

TEST(ProcessShapes, NullChannelPointersReadSilenceAndAreNotWritten) {
    auto p = MakePlugin();
    ASSERT_TRUE(p && p->Prepare(48000, 256, true));
    std::vector<double> inL(32, 0.5), outL(32, 9), outR(32, 9);
    // A null entry is a channel without a buffer, while passing nullptr for the whole array, as in
    // the test above, means no bus at all. For the right channel the check is that Process returns
    // without touching the null pointers; the left one passes at the default gain of 0 dB.
    double* in[] = {inL.data(), nullptr};
    double* out[] = {outL.data(), nullptr};
    ASSERT_TRUE(p->Process(in, out, 32));
    EXPECT_DOUBLE_EQ(outL[5], 0.5);
}

TEST(ProcessShapes, ProcessWithoutSetupPreparesDefaults) {
    auto p = MakePlugin();
    ASSERT_TRUE(p);
    std::vector<float> l(128, 0.5f), r(128, 0.5f), ol(128), orr(128);
    float* in[] = {l.data(), r.data()};
    float* out[] = {ol.data(), orr.data()};
    ASSERT_TRUE(p->Process(in, out, 128));
    EXPECT_FLOAT_EQ(ol[3], 0.5f);
    const auto s = ReadStats(*p);
    // The one reset comes from Process itself, which has to prepare before its first block when no
    // set-up came before it.
    EXPECT_EQ(s.resets, 1);
    EXPECT_DOUBLE_EQ(s.sampleRate, 44100);
    EXPECT_EQ(s.maxChannelsIn, 2);
}

TEST(ProcessShapes, ParameterFlushWithoutAudio) {
    auto p = MakePlugin();
    ASSERT_TRUE(p && p->Prepare(48000, 256, true));
    p->QueueParameterChange(kGain, test::Norm(*p, kGain, 3));
    // With 0 frames null channel pointers are allowed. The queue must still be applied, so an
    // early return for an empty block may only come after the parameters are read.
    double* none[] = {nullptr, nullptr};
    ASSERT_TRUE(p->Process(none, none, 0));
    EXPECT_NEAR(p->ToPlain(kGain, p->GetNormalized(kGain)), 3, 1e-9);
}

TEST(ProcessSetup, ResetOnSetupAndOnSwitchOff) {
    auto p = MakePlugin();
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->Prepare(96000, 128, false));
    EXPECT_EQ(ReadStats(*p).resets, 1);
    p->Stop();
    EXPECT_EQ(ReadStats(*p).resets, 2) << "processing switched off";
    // Each refused set-up has a single wrong field, the sample rate here and the sample size
    // below, so neither refusal can be credited to something else.
    ProcessSetup bad{kRealtime, kSample32, 128, 0.0};
    EXPECT_NE(p->Processor()->setupProcessing(bad), Steinberg::kResultOk) << "sample rate 0";
    ProcessSetup odd{kRealtime, 7, 128, 48000.0};
    EXPECT_NE(p->Processor()->setupProcessing(odd), Steinberg::kResultOk) << "unknown sample size";
    // Still 2: the checks must come before the reset and before any value is stored.
    EXPECT_EQ(ReadStats(*p).resets, 2) << "a refused set-up changes nothing";
    EXPECT_EQ(p->Processor()->canProcessSampleSize(kSample64), Steinberg::kResultTrue);
    EXPECT_EQ(p->Processor()->getLatencySamples(), 0u);
    EXPECT_EQ(p->Processor()->getTailSamples(), kNoTail);
}

} // namespace
