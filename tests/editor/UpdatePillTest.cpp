// The update pill on a real update check: hidden without an update, its width rule, the title's
// relayout, hover, the click that opens the page, and switching checks off.
#include "ControlsTestKit.h"
#include "UpdatePillControl.h"

#include "TempFolder.h"
#include "UpdateCheck.h"
#include "UpdateSite.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace alvemorne::testing;
using namespace iplug::igraphics;
using ostravelle::controls::UpdatePillControl;
using ostravelle::updates::UpdateCheck;

// Runs the pill in an offscreen editor against an update check whose feed is written straight into
// its cache. Announce stores a feed and refreshes the check, but the pill takes up the news at the
// next Tick, so the tests tick before they look at its label or rectangle. The pill then reports
// its rectangle through a callback that lays out the title again. A click counter lies beneath
// both and shows whether a click was taken or went through.
const IRECT kTitleRect{28, 48, 428, 82};
// Overlaps the title between x 300 and 428, which is why the title must give way when the pill
// shows.
const IRECT kPillBounds{300, 49, 460, 79};
const IColor kFill{255, 252, 120, 92};
const IColor kHoverFill{255, 253, 146, 124};

// Records the clicks that reach it.
class ClickCounter : public IControl {
public:
    using IControl::IControl;
    void OnMouseDown(float, float, const IMouseMod&) override { ++clicks; }
    void Draw(IGraphics&) override {}
    int clicks = 0;
};

// Each test starts with version 0.9.22 running, an empty scratch folder and no announced update.
class UpdatePill : public ::testing::Test {
protected:
    void SetUp() override {
        h.LoadFonts();
        UpdateCheck::Config c;
        c.mProductKey = "alvemorne";
        c.mCurrentVersion = "0.9.22";
        c.mDataFolder = scratch.Path();
        c.mMayCheck = [] { return false; };
        check = std::make_unique<UpdateCheck>(std::move(c));
        IGraphics& g = h.UI();
        g.AttachPanelBackground(IColor(255, 10, 10, 10));
        g.EnableMouseOver(true);
        // Attached before the title and the pill, so it lies under them and gets the clicks they
        // leave.
        below = new ClickCounter(IRECT(0, 40, 720, 90));
        g.AttachControl(below);
        title = new ITextControl(kTitleRect, "ALVEMORNE", IText(25, kWhite, "RobotoCondensed-Bold", EAlign::Near));
        // Tag 0 is what the callback in MakePill passes to RelayoutTitle; the two must match.
        g.AttachControl(title, 0);
        pill = MakePill();
        g.AttachControl(pill);
    }
    UpdatePillControl* MakePill() {
        UpdatePillControl::Style style{kFill, kHoverFill, {255, 10, 10, 10}, PillStyle()};
        IGraphics* g = &h.UI();
        // The callback starts from the full kTitleRect each time, not from the title's present
        // rectangle, so repeated layouts don't add up and an empty pill rectangle gives the full
        // width back.
        return new UpdatePillControl(kPillBounds, style, check.get(), [g](const IRECT& r) {
            ostravelle::controls::RelayoutTitle(*g, 0, kTitleRect, r);
        });
    }
    // The feed in the cache announces this version.
    void Announce(const std::string& version) {
        // The key has to equal mProductKey, and the page is a path that Url() appends to
        // kUpdateSiteUrl.
        const std::string feed = "{\"alvemorne\":{\"version\":\"" + version + "\",\"page\":\"/alvemorne\"}}";
        ASSERT_TRUE(check->WriteCache({ostravelle::updates::NowSeconds(), feed}));
        check->Refresh();
    }
    // Measures in the style the pill is made with, so the result can be compared with the pill's
    // width.
    float TextWidth(const std::string& s) {
        IRECT r;
        return h.UI().MeasureText(PillStyle(), s.c_str(), r);
    }

    // Members are destroyed in reverse order: the harness with its UI goes first, then the check
    // the pill points to, then the folder that holds the cache.
    alvemorne::test::TempFolder scratch;
    std::unique_ptr<UpdateCheck> check;
    EditorHarness h{1.f};
    ClickCounter* below = nullptr;
    ITextControl* title = nullptr;
    UpdatePillControl* pill = nullptr;
};

TEST_F(UpdatePill, WithoutAnUpdateNothingShowsAndClicksPassThrough) {
    h.Tick();
    EXPECT_TRUE(pill->PillRect().AllZero());
    EXPECT_TRUE(pill->Label().empty());
    EXPECT_FALSE(pill->IsHit(440, 64));
    EXPECT_EQ(title->GetRECT(), kTitleRect);
    // x 440 is right of the title, which ends at 428, yet inside the pill's bounds, so a pill that
    // wrongly took clicks would keep this one from the counter.
    h.Click(440, 64);
    EXPECT_EQ(below->clicks, 1);
    EXPECT_TRUE(h.Platform().OpenedURLs().empty());
    h.Draw();
    // Matches both the fill and the hover fill. White or grey title pixels fail it, since their
    // blue is as high as their red.
    EXPECT_EQ(CountPixels(h, kPillBounds, [](const Rgba& p) { return p.r > 200 && p.g > 90 && p.b < 140; }), 0);
}

TEST_F(UpdatePill, ANewerVersionShowsARightAlignedPillAndShortensTheTitle) {
    Announce("1.2.0");
    EXPECT_TRUE(h.Tick());
    EXPECT_EQ(pill->Label(), "1.2.0 AVAILABLE");
    EXPECT_EQ(pill->Url(), std::string(ostravelle::updates::kUpdateSiteUrl) + "/alvemorne");
    const IRECT r = pill->PillRect();
    EXPECT_EQ(r.R, 460);
    EXPECT_EQ(r.T, 49);
    EXPECT_EQ(r.B, 79);
    EXPECT_NEAR(r.W(), 20 + TextWidth("1.2.0 AVAILABLE"), 1e-3);
    EXPECT_EQ(title->GetRECT(), IRECT(28, 48, r.L - 10, 82));
    // iPlug2 hit-tests with the target rectangle, so it has to shrink together with the drawn one.
    EXPECT_EQ(title->GetTargetRECT(), title->GetRECT());
    h.Draw();
    // Four units in from the left edge lies in the margin beside the text, so the probe meets
    // plain fill.
    EXPECT_TRUE(Near(h.Probe(r.L + 4, r.MH()), kFill, 6));
    EXPECT_GT(CountPixels(h, pill->DrawnPillRect(), [](const Rgba& p) { return p.r < 90 && p.g < 90; }), 20);
    // A version no newer than this one shows nothing.
    Announce("0.9.22");
    h.Tick();
    EXPECT_TRUE(pill->PillRect().AllZero());
    EXPECT_EQ(title->GetRECT(), kTitleRect);
}

TEST(UpdatePillWidth, TwentyUnitsWiderThanItsTextAndAtMostItsRectangle) {
    struct Case {
        float textWidth;
        float left;
    };
    // Left edge is 460 - min(textWidth + 20, 160). A text of 67.35 gives a width of 87.35 and a
    // left edge of 372.65; 140 just fills the 160 units, and from 141 on the left edge stays at
    // 300.
    const Case cases[] = {{0, 440}, {67.35f, 372.65f}, {100, 340}, {140, 300}, {141, 300}, {600, 300}};
    for (const Case& c : cases) {
        const IRECT r = UpdatePillControl::PillRectFor(kPillBounds, c.textWidth);
        EXPECT_NEAR(r.L, c.left, 1e-3) << c.textWidth;
        EXPECT_EQ(r.R, 460);
        EXPECT_EQ(r.T, 49);
        EXPECT_EQ(r.B, 79);
    }
    EXPECT_EQ(ostravelle::controls::TitleRectBesidePill(kTitleRect, IRECT()), kTitleRect);
    // The title ends 10 units before the pill: 372 - 10 = 362.
    EXPECT_EQ(ostravelle::controls::TitleRectBesidePill(kTitleRect, IRECT(372, 49, 460, 79)), IRECT(28, 48, 362, 82));
}

TEST_F(UpdatePill, HoverShowsTheHandAndTheLighterFillAndAClickOpensThePage) {
    Announce("1.2.0");
    h.Tick();
    const IRECT r = pill->PillRect();
    h.MoveTo(r.MW(), r.MH());
    EXPECT_TRUE(pill->IsHover());
    EXPECT_EQ(h.Platform().GetCursor(), ECursor::HAND);
    h.Draw();
    EXPECT_TRUE(Near(h.Probe(r.L + 4, r.MH()), kHoverFill, 6));
    // Inside the control's rectangle but left of the pill: not the pill.
    h.MoveTo(r.L - 5, r.MH());
    EXPECT_FALSE(pill->IsHover());
    EXPECT_EQ(h.Platform().GetCursor(), ECursor::ARROW);
    h.MoveTo(r.MW(), r.MH());
    // Leaves the control's bounds altogether, unlike the move above, which stays within them.
    h.MoveTo(600, 300);
    EXPECT_FALSE(pill->IsHover());
    EXPECT_EQ(h.Platform().GetCursor(), ECursor::ARROW);

    h.Click(r.MW(), r.MH());
    h.Click(r.MW(), r.MH(), IMouseMod(false, true)); // any button
    const std::string url = std::string(ostravelle::updates::kUpdateSiteUrl) + "/alvemorne";
    EXPECT_EQ(h.Platform().OpenedURLs(), (std::vector<std::string>{url, url}));
    EXPECT_EQ(below->clicks, 0);
}

TEST_F(UpdatePill, SwitchingChecksOffRemovesThePillAtTheNextTick) {
    // As plain text 0.10.0 sorts before 0.9.22, so the pill appears only if the version parts are
    // compared as numbers.
    Announce("0.10.0");
    h.Tick();
    ASSERT_FALSE(pill->PillRect().AllZero());
    check->SetEnabled(false);
    EXPECT_FALSE(pill->PillRect().AllZero()); // until the next display tick
    EXPECT_TRUE(h.Tick());
    EXPECT_TRUE(pill->PillRect().AllZero());
    EXPECT_EQ(title->GetRECT(), kTitleRect);
    // Even the narrowest pill spans 440 to 460, so this point was on the pill before it went.
    h.Click(440, 64);
    EXPECT_TRUE(h.Platform().OpenedURLs().empty());
    // No new Announce: the check still has the feed and offers it again once enabled.
    check->SetEnabled(true);
    h.Tick();
    EXPECT_EQ(pill->Label(), "0.10.0 AVAILABLE");
}

TEST_F(UpdatePill, ANewPillAfterARebuildShowsTheUpdateAtItsFirstTick) {
    Announce("1.2.0");
    h.Tick();
    h.UI().RemoveAllControls();
    // The new title needs tag 0 again, as the new pill's callback looks it up by that tag.
    title = new ITextControl(kTitleRect, "ALVEMORNE", IText(25, kWhite, "RobotoCondensed-Bold", EAlign::Near));
    h.UI().AttachControl(title, 0);
    pill = MakePill();
    h.UI().AttachControl(pill);
    h.Tick();
    EXPECT_EQ(pill->Label(), "1.2.0 AVAILABLE");
    EXPECT_LT(title->GetRECT().R, 428);
}

TEST_F(UpdatePill, ANewTextStyleResizesThePill) {
    Announce("1.2.0");
    h.Tick();
    const float w = pill->PillRect().W();
    // No tick follows: SetText itself must measure again and pass the new rectangle to the title.
    pill->SetText(PillStyle().WithSize(9.f));
    EXPECT_LT(pill->PillRect().W(), w);
    EXPECT_EQ(title->GetRECT().R, pill->PillRect().L - 10);
}

} // namespace
