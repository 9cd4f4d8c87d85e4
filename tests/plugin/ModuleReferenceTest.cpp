// Learning from a reference file through the real module: the worker flow as the editor sees
// it, and the whole road from a reference mix to an output that matches its balance.
#include "AudioFileFixture.h"
#include "ModuleTestKit.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace alvemorne;
using namespace alvemorne::test;
using namespace alvemorne::plugin;

// The reply comes back as raw bytes, so the string is built from its range. An empty reply gives
// an empty string, which stands for a target that names no file.
std::string TargetSource(vst3host::Plugin& p) {
    std::vector<uint8_t> reply;
    EXPECT_TRUE(p.SendToolMessage(kToolTargetSource, {}, &reply));
    return std::string(reply.begin(), reply.end());
}

// The path travels as bare bytes without a terminating zero. True means just that the message was
// taken: a broken file also starts with true, and its failure shows later in the worker's state.
bool StartLearning(vst3host::Plugin& p, const std::string& path) {
    return p.SendToolMessage(kToolLearnReference, std::vector<uint8_t>(path.begin(), path.end()));
}

// Holds one instance running at 48 kHz in 64-bit blocks of 480 frames, or 10 ms. The audio thread
// and the reference worker meet here: the worker leaves a curve pending, and a processed block
// puts it in force.
class ModuleReferenceTest : public AudioFileTest {
protected:
    void SetUp() override {
        plug = MakeAlvemorne();
        ASSERT_TRUE(plug);
        ASSERT_TRUE(plug->Prepare(48000, 480, true));
    }
    // Analysis results are read after such a block, because a pending curve shows up as the target
    // only once a block has run.
    void ProcessOneBlock() {
        Blocks<double> b(2, 480);
        ASSERT_TRUE(b.Run(*plug));
    }
    std::unique_ptr<vst3host::Plugin> plug;
};

TEST_F(ModuleReferenceTest, ASuccessNamesTheFileAndTheNextBlockTakesTheCurve) {
    // The file is at 44.1 kHz while the instance runs at 48 kHz, so the learned balance must not
    // depend on equal sample rates. Pink noise has equal power in bands of equal ratio, which
    // makes the treble lift stand out.
    ASSERT_TRUE(Run("{sox} -R -n -r 44100 -c 2 {dir}/Mix.wav synth 6 pinknoise vol 0.3 treble +6 4000"));
    ASSERT_TRUE(StartLearning(*plug, Path("Mix.wav")));
    const ReferenceState s = WaitForReferenceWorker(*plug);
    ASSERT_EQ(s.status, kReferenceIdle) << s.error;
    EXPECT_EQ(s.error, "");
    EXPECT_EQ(TargetSource(*plug), "Mix.wav");
    // Idle is set only after the curve is pending, so the very next block applies it.
    ProcessOneBlock();
    const ToolAnalysis a = ReadAnalysis(*plug);
    EXPECT_TRUE(a.targetPresent);
    EXPECT_GT(a.targetBalanceDb[9], 2.0) << "the treble lift was learned";
}

TEST_F(ModuleReferenceTest, AFailureReportsTheMessageAndANewStartClearsIt) {
    WriteBytes(Path("broken.wav"), "this is not a wave file at all");
    ASSERT_TRUE(StartLearning(*plug, Path("broken.wav")));
    ReferenceState s = WaitForReferenceWorker(*plug);
    EXPECT_EQ(s.status, kReferenceFailed);
    EXPECT_EQ(s.error, "could not read broken.wav");
    // Without this block the next check would prove nothing, since even a good curve is not
    // present before a block takes it.
    ProcessOneBlock();
    EXPECT_FALSE(ReadAnalysis(*plug).targetPresent) << "a failure leaves the target as it was";

    ASSERT_TRUE(Run("{sox} -R -n -r 48000 -c 1 {dir}/good.flac synth 5 pinknoise vol 0.3"));
    ASSERT_TRUE(StartLearning(*plug, Path("good.flac")));
    // This holds whether the worker is still running or has finished, because the new file is a
    // good one.
    EXPECT_EQ(ReadReferenceState(*plug).error, "") << "the old error is cleared at the start";
    s = WaitForReferenceWorker(*plug);
    EXPECT_EQ(s.status, kReferenceIdle);
    EXPECT_EQ(s.error, "");
}

TEST_F(ModuleReferenceTest, ASecondStartWhileRunningIsIgnored) {
    // Two minutes of audio keep the worker busy long enough for the second start to arrive while
    // it runs. The garbage file would turn the final state into a failure if that start were
    // queued or replaced the first.
    ASSERT_TRUE(Run("{sox} -R -n -r 48000 -c 2 {dir}/long.wav synth 120 pinknoise vol 0.3"));
    WriteBytes(Path("other.wav"), "garbage");
    ASSERT_TRUE(StartLearning(*plug, Path("long.wav")));
    ASSERT_EQ(ReadReferenceState(*plug).status, kReferenceRunning);
    ASSERT_TRUE(StartLearning(*plug, Path("other.wav"))); // taken, and dropped
    const ReferenceState s = WaitForReferenceWorker(*plug);
    EXPECT_EQ(s.status, kReferenceIdle) << s.error;
    EXPECT_EQ(TargetSource(*plug), "long.wav");
}

TEST_F(ModuleReferenceTest, OutputOfADifferentlyColouredInputComesToTheReferenceBalance) {
    ASSERT_TRUE(Run("{sox} -R -n -r 48000 -c 2 {dir}/reference.wav synth 8 pinknoise vol 0.3 treble +5 3000"));
    ASSERT_TRUE(Run("{sox} -R -n -r 48000 -c 2 -e floating-point -b 32 {dir}/input.wav synth 20 pinknoise vol 0.3 "
                    "bass +5 250"));
    const std::vector<double> wanted = ScipyBalance(Path("reference.wav"));

    // A separate instance gets its settings before processing starts, so nothing glides from the
    // defaults while the output is recorded.
    auto p = MakeAlvemorne();
    ASSERT_TRUE(p);
    SetPlain(*p, kParamAmount, 100);
    SetPlain(*p, kParamSpeed, 100);
    ASSERT_TRUE(p->Prepare(48000, 512, true));
    ASSERT_TRUE(StartLearning(*p, Path("reference.wav")));
    ASSERT_EQ(WaitForReferenceWorker(*p).status, kReferenceIdle);

    AudioData in;
    std::string error;
    ASSERT_TRUE(ReadAudioFile(Path("input.wav"), in, error)) << error;
    AudioData out = in;
    Blocks<double> b(2, 512);
    // Twenty seconds at 48 kHz are 960000 frames, exactly 1875 blocks of 512, so no input is left
    // unprocessed at the end. The first four seconds are cut off again before measuring.
    for (int64_t start = 0; start + 512 <= in.Frames(); start += 512) {
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < 512; ++n) b.in[c][n] = in.interleaved[(start + n) * 2 + c];
        ASSERT_TRUE(b.Run(*p));
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < 512; ++n) out.interleaved[(start + n) * 2 + c] = b.out[c][n];
    }
    ASSERT_TRUE(WriteWavFile(Path("output.wav"), out, error)) << error;
    // Measured once the engine has settled, by an analysis of its own (scipy).
    ASSERT_TRUE(Run("{sox} {dir}/output.wav {dir}/settled.wav trim 4"));
    const std::vector<double> got = ScipyBalance(Path("settled.wav"));
    const std::vector<double> before = ScipyBalance(Path("input.wav"));
    ASSERT_EQ(got.size(), 12u);
    // The comparison covers the middle bands and allows 1 dB each way; the input's own value is
    // printed to show how far the band had to move.
    for (int i = kMidBandFirst; i <= kMidBandLast; ++i) {
        EXPECT_NEAR(got[i], wanted[i], 1.0) << "band " << i << " (input was " << before[i] << ")";
    }
}

} // namespace
