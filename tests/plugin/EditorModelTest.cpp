// The plug-in seen only through the editor's model: what the layout's callbacks do reaches the
// audio thread and comes back published, and the accent choice asks for one rebuild per change.
#include "EditorModel.h"
#include "PluginTestKit.h"

#include <gtest/gtest.h>

namespace statetest {
namespace {

using alvemorne::plugin::AlvemorneTestAccess;
using alvemorne::plugin::EditorModel;
using alvemorne::plugin::kAccentColours;
using iplug::igraphics::IColor;

// Requests go in through mModel, Block() runs the audio side on the same thread, and the results
// are read back through mModel again. AlvemorneTestAccess serves only for what the model does not
// offer, such as taking the rebuild request or setting the screen scale. SetUp already runs one
// block after the reset, so the tests start with an analysis published.
class EditorModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        mPlug->OnReset();
        Block();
    }
    void Block() {
        double in[2][64] = {}, out[2][64] = {};
        for (int i = 0; i < 64; ++i) in[0][i] = in[1][i] = (i % 2 ? 0.3 : -0.3);
        double* ins[2] = {in[0], in[1]};
        double* outs[2] = {out[0], out[1]};
        mPlug->ProcessBlock(ins, outs, 64);
    }

    std::unique_ptr<Alvemorne> mPlug = MakePlug();
    EditorModel& mModel = *mPlug;
};

// The steps build on each other. 9 is no valid index and is stored as 0, a change from 2, so it
// asks for a rebuild; -1 also becomes 0, which is already stored, so it asks for none.
TEST_F(EditorModelTest, AnAccentChoiceAsksForOneRebuildPerChange) {
    const struct {
        int32_t chosen, stored;
        bool rebuild;
    } steps[] = {{2, 2, true}, {2, 2, false}, {9, 0, true}, {-1, 0, false}, {5, 5, true}};
    for (const auto& s : steps) {
        mModel.SetAccentIndex(s.chosen);
        EXPECT_EQ(mModel.GetAccentIndex(), s.stored) << "chose " << s.chosen;
        // Taking the request also clears it, or the second choice of 2 would still find the one
        // left by the first.
        EXPECT_EQ(AlvemorneTestAccess::TakeRebuildRequest(*mPlug), s.rebuild) << "chose " << s.chosen;
    }
    mModel.SetAccentIndex(3);
    EXPECT_EQ(mModel.GetAccentColour(200), IColor(200, kAccentColours[3].red, kAccentColours[3].green,
                                                  kAccentColours[3].blue));
}

TEST_F(EditorModelTest, LearningRequestsReachTheAudioThreadAndComeBackPublished) {
    EXPECT_FALSE(mModel.HasLearnedTarget());
    mModel.RequestLearnFromInput();
    Block();
    EXPECT_TRUE(mModel.GetAnalysis().learning);
    mModel.RequestCancelLearning();
    Block();
    EXPECT_FALSE(mModel.GetAnalysis().learning);
    EXPECT_FALSE(mModel.HasLearnedTarget()) << "a cancelled learning leaves no target";

    const auto factory = mModel.FactoryTargets();
    // Stops the test on another count, since factory[3] is used below.
    ASSERT_EQ(factory.size(), 6u);
    mModel.LoadTarget(factory[3]);
    Block();
    EXPECT_TRUE(mModel.HasLearnedTarget());
    EXPECT_EQ(mModel.GetTargetSource(), factory[3].mName);
    alvemorne::plugin::CurveSnapshot::Curves published;
    // The read can fail, and the curves would then hold nothing to compare, so the test stops
    // here.
    ASSERT_TRUE(mModel.TryReadPublishedTarget(published));
    for (int b = 0; b < alvemorne::kBandCount; ++b) EXPECT_EQ(published.second[b], factory[3].mBalance[b]) << b;

    mModel.RequestClearTarget();
    // The name is dropped at once on the calling side, while HasLearnedTarget is checked only
    // after the block has carried the request out.
    EXPECT_EQ(mModel.GetTargetSource(), "") << "the source goes with the request, before the block";
    Block();
    EXPECT_FALSE(mModel.HasLearnedTarget());
}

// The scale is the stored width over 720 times the screen scale: 1440 at screen scale 2 gives 1440
// / (720 * 2) = 1. A stored size of 0 x 0 counts as no size and gives 1.
TEST_F(EditorModelTest, WithoutAnEditorTheWindowScaleFollowsTheStoredSize) {
    const struct {
        float screen;
        int width, height;
        float scale;
    } cases[] = {{1.0f, 0, 0, 1.0f}, {1.0f, 1080, 798, 1.5f}, {2.0f, 1440, 1064, 1.0f}, {1.0f, 540, 399, 0.75f}};
    for (const auto& c : cases) {
        AlvemorneTestAccess::SetScreenScale(*mPlug, c.screen);
        mPlug->SetEditorSize(c.width, c.height);
        EXPECT_FLOAT_EQ(mModel.GetWindowScale(), c.scale) << c.width << " x " << c.height << " at " << c.screen;
    }
    EXPECT_EQ(mModel.GetVersionText(), "0.9.22");
    EXPECT_EQ(mModel.GetTitle(), "") << "no host track";
}

} // namespace
} // namespace statetest
