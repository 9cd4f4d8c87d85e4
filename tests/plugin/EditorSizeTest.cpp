// Editor sizing: the size limits and aspect at window scales 1 and 2, and the window-scale
// menu's sizes.
#include "PluginTestKit.h"

#include <gtest/gtest.h>

namespace statetest {
namespace {

using alvemorne::plugin::AlvemorneTestAccess;
using alvemorne::plugin::kWindowScales;

// Sizes are checked here as plain arithmetic on a plug-in that has no editor open. Each table row
// makes a new plug-in and sets its screen scale before asking for a size, so no row depends on the
// one before. Asked sizes are held to 720 : 532 and to a smallest and largest size; the largest
// grows with a screen scale above 1, the smallest does not.
struct ResizeCase {
    float screen;
    int width, height;
    int wantWidth, wantHeight;
    bool accepted;
};

TEST(EditorSize, ConstrainEditorResizeKeepsTheLimitsAndTheAspect) {
    // The side that allows less decides: 1000 x 532 becomes 720 x 532, and 800 x 800 becomes 800 x
    // 591, from 800 * 532 / 720 = 591.1. The largest size is 1440 x 1064 at screen scales 0.5 and
    // 1, and 2880 x 2128 at 2.
    const ResizeCase cases[] = {
        {1, 720, 532, 720, 532, true},      {1, 540, 399, 540, 399, true},     {1, 1080, 798, 1080, 798, true},
        {1, 1440, 1064, 1440, 1064, true},  {1, 100, 100, 540, 399, false},    {1, 2000, 2000, 1440, 1064, false},
        {1, 1000, 532, 720, 532, false},    {1, 800, 800, 800, 591, false},    {1, 2880, 2128, 1440, 1064, false},
        {1, -5, 0, 540, 399, false},        {2, 2880, 2128, 2880, 2128, true}, {2, 720, 532, 720, 532, true},
        {2, 3000, 3000, 2880, 2128, false}, {2, 100, 100, 540, 399, false},    {2, 1440, 1064, 1440, 1064, true},
        {0.5f, 1440, 1064, 1440, 1064, true}, {0.5f, 2880, 2128, 1440, 1064, false},
    };
    for (const ResizeCase& c : cases) {
        auto plug = MakePlug();
        AlvemorneTestAccess::SetScreenScale(*plug, c.screen);
        int w = c.width, h = c.height;
        // Changes w and h in place and returns true only if they could stay as they were, hence
        // the copies.
        const bool accepted = plug->ConstrainEditorResize(w, h);
        const std::string what = std::to_string(c.width) + " x " + std::to_string(c.height) + " at window scale " +
                                 std::to_string(c.screen);
        EXPECT_EQ(w, c.wantWidth) << what;
        EXPECT_EQ(h, c.wantHeight) << what;
        EXPECT_EQ(accepted, c.accepted) << what;
    }
}

TEST(EditorSize, WindowScalesAskForTheirSizeAndDrawScale) {
    struct ScaleCase {
        float screen, scale;
        int width, height;
        float drawScale;
    };
    // Scales of 0 and below count as 1, and 0.5 is raised to 0.75. A scale of 3 is cut to 2 on a
    // screen of scale 1 but stands on one of scale 2, where it asks for 3 * 720 = 2160 by 3 * 532
    // = 1596.
    const ScaleCase cases[] = {
        {1, 0.75f, 540, 399, 0.75f}, {1, 1, 720, 532, 1},           {1, 1.25f, 900, 665, 1.25f},
        {1, 1.5f, 1080, 798, 1.5f},  {1, 2, 1440, 1064, 2},         {2, 0.75f, 540, 399, 0.75f},
        {2, 2, 1440, 1064, 2},       {1, 3, 1440, 1064, 2},         {2, 3, 2160, 1596, 3},
        {1, 0, 720, 532, 1},         {1, -2, 720, 532, 1},          {1, 0.5f, 540, 399, 0.75f},
    };
    for (const ScaleCase& c : cases) {
        auto plug = MakePlug();
        AlvemorneTestAccess::SetScreenScale(*plug, c.screen);
        const auto r = plug->MakeWindowScaleRequest(c.scale);
        const std::string what = "scale " + std::to_string(c.scale) + " at window scale " + std::to_string(c.screen);
        EXPECT_EQ(r.width, c.width) << what;
        EXPECT_EQ(r.height, c.height) << what;
        EXPECT_FLOAT_EQ(r.drawScale, c.drawScale) << what;
        plug->SetWindowScale(c.scale); // without an editor: nothing further
        // The stored size stays at the default even after a scale was asked for.
        EXPECT_EQ(plug->GetEditorWidth(), 720) << what;
    }
    EXPECT_EQ(std::size(kWindowScales), 5u);
}

TEST(EditorSize, AParentResizeWithoutAnEditorChangesNothing) {
    auto plug = MakePlug();
    plug->OnParentWindowResize(1080, 798);
    EXPECT_EQ(plug->GetEditorWidth(), 720);
    EXPECT_EQ(plug->GetEditorHeight(), 532);
}

} // namespace
} // namespace statetest
