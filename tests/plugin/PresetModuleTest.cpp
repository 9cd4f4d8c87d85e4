// Presets and targets through the real module, as the preset bar and the learn menu reach them:
// a saved preset brings back the sound it was saved with.
#include "Base64.h"
#include "ModuleTestKit.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

using namespace alvemorne;
using namespace alvemorne::plugin;
using alvemorne::test::Blocks;

// With kSettleBlocks this gives 200 x 512 = 102400 frames, about 2.1 seconds at 48 kHz. It must
// not exceed the block size passed to Prepare.
constexpr int kFrames = 512;
// Silence long enough for every glide to end (about two seconds), so both runs start alike.
constexpr int kSettleBlocks = 200;

// The payload is the text's bytes with no terminator. A zero byte inside the string is carried
// along, because the string's own length counts.
std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// The data folder of the module's instances is a scratch folder for this test.
class PresetModule : public ::testing::Test {
protected:

    // An empty reply means the target loaded; otherwise the reply is the error text. A fatal
    // assertion in these helpers leaves only the helper, so the calling test goes on.
    static void LoadTarget(vst3host::Plugin& p, const std::string& nameOrPath) {
        std::vector<uint8_t> reply;
        ASSERT_TRUE(p.SendToolMessage(kToolLoadTarget, Bytes(nameOrPath), &reply));
        EXPECT_EQ(std::string(reply.begin(), reply.end()), "") << nameOrPath;
    }
    static void Silence(vst3host::Plugin& p, int blocks) {
        Blocks<double> b(2, kFrames);
        for (int i = 0; i < blocks; ++i) ASSERT_TRUE(b.Run(p));
    }
    // The first settings: every group of parameters away from its default, and a factory target.
    static void SetUpFirstSound(vst3host::Plugin& p) {
        test::SetPlain(p, kParamAmount, 73);
        test::SetPlain(p, kParamSpeed, 90);
        test::SetPlain(p, kParamMaxBoost, 9);
        test::SetPlain(p, kParamHPFreq, 120);
        test::SetPlain(p, kParamLPFreq, 11000);
        test::SetPlain(p, kParamOutput, -3.5);
        test::SetPlain(p, kParamLowTarget, 2.5);
        test::SetPlain(p, kParamPresenceFreq, 2500);
        test::SetPlain(p, kParamPreEQ2Gain, 4);
        test::SetPlain(p, kParamTilt, -0.5);
        LoadTarget(p, "Female vocals pop");
    }
    // Noise through the instance; the processed audio.
    static std::vector<double> Run(vst3host::Plugin& p) {
        // The seed is fixed and the generator is made anew on each call, so two instances get
        // exactly the same noise and their outputs can be compared sample by sample.
        std::mt19937 rng(7);
        Blocks<double> b(2, kFrames);
        std::vector<double> out;
        for (int i = 0; i < 400; ++i) { // about four seconds: the gains adapt
            b.Noise(rng, 0.1);
            // This is EXPECT because the function returns a value; GoogleTest's ASSERT macros work
            // only in functions that return void.
            EXPECT_TRUE(b.Run(p));
            // Samples are stored block by block, one channel after the other within a block, so an
            // index means the same moment and channel in every recording.
            for (const auto& ch : b.out) out.insert(out.end(), ch.begin(), ch.end());
        }
        return out;
    }

    // GoogleTest builds a new fixture object for each test, so each test gets its own
    // TempDataHome.
    test::TempDataHome mScratch;
};

// The first instance never touches a preset and gives the reference audio. The second saves, is
// changed in every setting, loads, and must then sound the same, so an error in either the save or
// the load shows.
TEST_F(PresetModule, ALoadedPresetProcessesAsTheSettingsItWasSavedWith) {
    auto first = test::MakeAlvemorne();
    ASSERT_TRUE(first);
    ASSERT_TRUE(first->Prepare(48000, kFrames, true));
    SetUpFirstSound(*first);
    Silence(*first, kSettleBlocks);
    const std::vector<double> expected = Run(*first);

    auto p = test::MakeAlvemorne();
    ASSERT_TRUE(p);
    ASSERT_TRUE(p->Prepare(48000, kFrames, true));
    SetUpFirstSound(*p);
    // A few blocks let the audio side take the target before the state goes into the preset.
    Silence(*p, 4);
    ASSERT_TRUE(p->SendToolMessage(kToolSavePreset, Bytes("Round trip")));
    ASSERT_TRUE(std::filesystem::is_regular_file(mScratch.Presets() /
                                                 "Round trip.mwpreset"));

    // Everything else: other values for every parameter set above, another target.
    test::SetPlain(*p, kParamAmount, 20);
    test::SetPlain(*p, kParamSpeed, 10);
    test::SetPlain(*p, kParamMaxBoost, 3);
    test::SetPlain(*p, kParamHPFreq, 400);
    test::SetPlain(*p, kParamLPFreq, 5000);
    test::SetPlain(*p, kParamOutput, 6);
    test::SetPlain(*p, kParamLowTarget, -6);
    test::SetPlain(*p, kParamPresenceFreq, 1200);
    test::SetPlain(*p, kParamPreEQ2Gain, -8);
    test::SetPlain(*p, kParamTilt, 1);
    LoadTarget(*p, "Male speech");
    Silence(*p, 4);

    // The preset is asked for by its name, without the folder or the .mwpreset ending that the
    // file on disk has.
    ASSERT_TRUE(p->SendToolMessage(kToolLoadUserPreset, Bytes("Round trip")));
    std::vector<uint8_t> status;
    ASSERT_TRUE(p->SendToolMessage(kToolPresetStatus, {}, &status));
    // The name starts after the first four bytes of the reply. Without this check a shorter reply
    // would make begin() + 4 run past the end.
    ASSERT_GE(status.size(), 4u);
    EXPECT_EQ(std::string(status.begin() + 4, status.end()), "Round trip");
    // This shows only that some target is present. That it is the saved one and not "Male speech"
    // comes out in the audio comparison below.
    EXPECT_EQ(test::ReadAnalysis(*p).targetPresent, 1);
    // The load moves values a long way, for example the amount from 20 back to 73. The glides must
    // end before recording, as they did for the reference.
    Silence(*p, kSettleBlocks);

    const std::vector<double> got = Run(*p);
    ASSERT_EQ(got.size(), expected.size());
    double worst = 0;
    for (size_t i = 0; i < got.size(); ++i) worst = std::max(worst, std::fabs(got[i] - expected[i]));
    EXPECT_LT(worst, 1e-9) << "the loaded preset does not sound like the saved one";
}

TEST_F(PresetModule, ATargetFileThatDoesNotReadSaysWhy) {
    auto p = test::MakeAlvemorne();
    ASSERT_TRUE(p);
    std::vector<uint8_t> reply;
    // The message itself is accepted although the load fails; the reason travels in the reply. It
    // names the file without its folder and ending, so none.mwtarget is reported as "none".
    ASSERT_TRUE(p->SendToolMessage(kToolLoadTarget, Bytes(mScratch.File("none.mwtarget")), &reply));
    EXPECT_EQ(std::string(reply.begin(), reply.end()), "not an Alvemorne target: none");
}

// Every state the plug-in reaches through its flows, tool messages and parameters restores,
// and restores to itself: whatever a user or a hostile file does, the host's project reopens.
class ReachableStates : public PresetModule {
protected:
    std::string PresetFolder() const { return (mScratch.Path() / "Alvemorne" / "Presets").string(); }
    static void WriteFile(const std::string& path, const std::string& bytes) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // Binary mode keeps line ends and odd bytes as given. The temporary stream closes at the
        // end of the statement, so the file is complete before a message asks the plug-in to read
        // it.
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // The caller passes the whole name line with its line break, or an empty string to leave the
    // line out. The balance has twelve values, one for each band.
    static std::string TargetText(const std::string& nameLine) {
        return "Alvemorne target 1\n" + nameLine + "balance=1 2 3 4 5 6 7 8 9 10 11 12\n";
    }
    // A preset file holding a valid state of another instance.
    static std::string PresetText(const std::string& nameLine) {
        auto donor = test::MakeAlvemorne();
        test::SetPlain(*donor, kParamAmount, 12);
        std::vector<uint8_t> state;
        EXPECT_TRUE(donor->GetState(state));
        state.resize(state.size() - 4); // a preset holds the plug-in's bytes, not the host's bypass
        return "Alvemorne preset 1\n" + nameLine + "state=" + ostravelle::util::Base64Encode(state) + "\n";
    }
    static void LoadUserPreset(vst3host::Plugin& p, const std::string& name) {
        ASSERT_TRUE(p.SendToolMessage(kToolLoadUserPreset, Bytes(name)));
    }
    // The learning runs in a worker, so the helper waits until it is idle. Without the wait the
    // state could be saved before there is a result in it.
    static void LearnReference(vst3host::Plugin& p, const std::string& path) {
        ASSERT_TRUE(p.SendToolMessage(kToolLearnReference, Bytes(path)));
        ASSERT_EQ(test::WaitForReferenceWorker(p).status, kReferenceIdle);
    }
    static void SetEveryParameter(vst3host::Plugin& p, double normalized) {
        // The parameter index serves directly as the id here. The host bypass comes after these,
        // at index kNumParams, and has a case of its own below.
        for (int i = 0; i < kNumParams; ++i) ASSERT_TRUE(p.SetNormalized(uint32_t(i), normalized)) << i;
    }
    static void Noise(vst3host::Plugin& p, int blocks) {
        std::mt19937 rng(11);
        // Blocks of 480 frames match the Prepare call in this fixture's test. The inherited
        // Silence runs 512 frames and would exceed that size.
        Blocks<double> b(2, 480);
        for (int i = 0; i < blocks; ++i) {
            b.Noise(rng, 0.1);
            ASSERT_TRUE(b.Run(p));
        }
    }
};

TEST_F(ReachableStates, EveryStateSavedAfterAFlowAToolMessageOrAParameterChangeRestores) {
    // The UTF-8 form of U+FFFD, the replacement character that stands in for a byte that cannot be
    // decoded.
    const std::string fffd = "\xEF\xBF\xBD";
    const std::string latinTarget = mScratch.File("latin.mwtarget"), zeroTarget = mScratch.File("zero.mwtarget");
    WriteFile(latinTarget, TargetText("name=Caf\xE9\n"));
    // The length 9 is needed: built from the literal alone, the string would end at the zero byte
    // and hold just "name=a".
    WriteFile(zeroTarget, TargetText(std::string("name=a\0b\n", 9)));
    WriteFile(PresetFolder() + "/Latin.mwpreset", PresetText("name=Caf\xE9\n"));
    // There is no name line, so the preset has only its file name to go by.
    WriteFile(PresetFolder() + "/Bad\xE9.mwpreset", PresetText(""));
    const std::string oddReference = mScratch.File("Mix\n\xC3\xBC \xE2\x80\x93.wav");
    test::WriteNoiseWav(oddReference, 3, 4);

    struct Way {
        const char* name;
        std::function<void(vst3host::Plugin&)> act;
    } const ways[] = {
        {"a target file whose name is not UTF-8", [&](auto& p) { LoadTarget(p, latinTarget); }},
        {"a target file whose name holds a zero byte", [&](auto& p) { LoadTarget(p, zeroTarget); }},
        {"a factory target", [&](auto& p) { LoadTarget(p, "Male vocals rock"); }},
        // The preset bar lists the file under the name the reader gives it.
        {"a user preset whose name is not UTF-8",
         [&](auto& p) {
             // The raw bytes are sent first, then the replaced form. Whichever of them finds the
             // file, the state afterwards must restore.
             LoadUserPreset(p, "Caf\xE9");
             LoadUserPreset(p, "Caf" + fffd);
         }},
        {"a user preset named by a file name that is not UTF-8",
         [&](auto& p) {
             LoadUserPreset(p, "Bad\xE9");
             LoadUserPreset(p, "Bad" + fffd);
         }},
        {"a preset saved twice under a name with a line break",
         [&](auto& p) {
             // A line break in the name could split the name line of the text file. The second
             // save meets the file left by the first.
             ASSERT_TRUE(p.SendToolMessage(kToolSavePreset, Bytes("Two\nlines")));
             ASSERT_TRUE(p.SendToolMessage(kToolSavePreset, Bytes("Two\nlines")));
         }},
        {"a preset save under a name that is not UTF-8",
         [&](auto& p) { ASSERT_TRUE(p.SendToolMessage(kToolSavePreset, Bytes("Caf\xE9"))); }},
        {"a preset saved under a very long name",
         [&](auto& p) {
             std::string name;
             // Each character takes two bytes, so the name is 300 bytes long, more than the 255
             // that common file systems allow. A cut at an odd byte would split a character.
             for (int i = 0; i < 150; ++i) name += "\xC3\xA9";
             ASSERT_TRUE(p.SendToolMessage(kToolSavePreset, Bytes(name)));
         }},
        {"a reference file whose name holds a line break and non-ASCII",
         [&](auto& p) { LearnReference(p, oddReference); }},
        {"learning from the input",
         [&](auto& p) {
             ASSERT_TRUE(p.SendToolMessage(kToolLearnFromInput));
             // 330 blocks of 480 frames are 3.3 seconds of noise at 48 kHz to learn from.
             Noise(p, 330);
         }},
        {"every parameter at its minimum", [&](auto& p) { SetEveryParameter(p, 0); }},
        {"every parameter at its maximum", [&](auto& p) { SetEveryParameter(p, 1); }},
        {"every parameter between its steps", [&](auto& p) { SetEveryParameter(p, 0.3701); }},
        {"every parameter told NaN", [&](auto& p) { SetEveryParameter(p, std::nan("")); }},
        {"the host bypass on",
         [&](auto& p) { ASSERT_TRUE(p.SetNormalized(p.GetParameterInfo(kNumParams).id, 1)); }},
    };
    for (const Way& way : ways) {
        // The trace adds the way's name to each failure below, also to those raised inside the
        // helpers.
        SCOPED_TRACE(way.name);
        auto p = test::MakeAlvemorne();
        ASSERT_TRUE(p);
        ASSERT_TRUE(p->Prepare(48000, 480, true));
        way.act(*p);
        Noise(*p, 2); // the audio thread takes what the UI side handed over
        std::vector<uint8_t> saved, again;
        ASSERT_TRUE(p->GetState(saved));
        // The second instance is never prepared and runs no block: restoring and saving must work
        // without any audio processing.
        auto q = test::MakeAlvemorne();
        ASSERT_TRUE(q);
        EXPECT_TRUE(q->SetState(saved)) << "the saved state does not restore";
        ASSERT_TRUE(q->GetState(again));
        EXPECT_EQ(again, saved) << "the restored state saves differently";
    }
}

} // namespace
