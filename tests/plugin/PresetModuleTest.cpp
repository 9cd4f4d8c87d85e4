// Presets and targets through the real module, as the preset bar and the learn menu reach them:
// a saved preset brings back the sound it was saved with.
#include "ModuleTestKit.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace alvemorne;
using namespace alvemorne::plugin;
using alvemorne::test::Blocks;

constexpr int kFrames = 512;
// Silence long enough for every glide to end (about two seconds), so both runs start alike.
constexpr int kSettleBlocks = 200;

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// The data folder of the module's instances is a scratch folder for this test.
class PresetModule : public ::testing::Test {
protected:
    void SetUp() override { setenv("XDG_DATA_HOME", mScratch.Path().c_str(), 1); }
    void TearDown() override { unsetenv("XDG_DATA_HOME"); }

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
        std::mt19937 rng(7);
        Blocks<double> b(2, kFrames);
        std::vector<double> out;
        for (int i = 0; i < 400; ++i) { // about four seconds: the gains adapt
            b.Noise(rng, 0.1);
            EXPECT_TRUE(b.Run(p));
            for (const auto& ch : b.out) out.insert(out.end(), ch.begin(), ch.end());
        }
        return out;
    }

    test::ScratchDirectory mScratch;
};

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
    Silence(*p, 4);
    ASSERT_TRUE(p->SendToolMessage(kToolSavePreset, Bytes("Round trip")));
    ASSERT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(mScratch.Path()) / "Alvemorne" / "Presets" /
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

    ASSERT_TRUE(p->SendToolMessage(kToolLoadUserPreset, Bytes("Round trip")));
    std::vector<uint8_t> status;
    ASSERT_TRUE(p->SendToolMessage(kToolPresetStatus, {}, &status));
    ASSERT_GE(status.size(), 4u);
    EXPECT_EQ(std::string(status.begin() + 4, status.end()), "Round trip");
    EXPECT_EQ(test::ReadAnalysis(*p).targetPresent, 1);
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
    ASSERT_TRUE(p->SendToolMessage(kToolLoadTarget, Bytes(mScratch.File("none.mwtarget")), &reply));
    EXPECT_EQ(std::string(reply.begin(), reply.end()), "not an Alvemorne target: none");
}

} // namespace
