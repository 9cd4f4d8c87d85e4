// The kebab menu's items, ticks and choices, the update-check item on a real update check, and
// the corner's free scaling, on the scripted event source.
#include "ControlsTestKit.h"
#include "KebabMenuControl.h"
#include "UpdatePillControl.h"

#include "AccentColours.h"
#include "TempFolder.h"
#include "UpdateCheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace alvemorne::testing;
using namespace iplug::igraphics;
using ostravelle::controls::UpdatePillControl;
using ostravelle::updates::UpdateCheck;
using Item = IPopupMenu::Item;

// Passed to ShowMenu as the menu's anchor: 32 units square, with its right edge at 720, the base
// width the corner tests resize to.
const IRECT kKebabAnchor{688, 0, 720, 32};

// Flags are kept as the raw integer, so an item that is both ticked and greyed would differ from
// one that is only ticked. In IPopupMenu, 1 is disabled, 4 is checked and 8 is a separator.
struct ItemSpec {
    std::string text;
    int flags;
};

// Flattens the menu into plain values that can be compared row by row. Separators take a row of
// their own and read as "-", so an index here is the same index GetItem and Choose use.
std::vector<ItemSpec> Items(const IPopupMenu& menu) {
    std::vector<ItemSpec> items;
    for (int i = 0; i < menu.NItems(); ++i) {
        const Item* it = menu.GetItem(i);
        items.push_back({it->GetIsSeparator() ? std::string("-") : it->GetText(), it->GetFlags()});
    }
    return items;
}

// An update check on a scratch folder that never touches the network.
std::unique_ptr<UpdateCheck> MakeUpdateCheck(const std::string& folder) {
    UpdateCheck::Config c;
    c.mProductKey = "alvemorne";
    c.mCurrentVersion = "0.9.22";
    c.mDataFolder = folder;
    // Refuses each check, which is separate from the user's on/off setting: the update item still
    // starts out ticked on an empty folder.
    c.mMayCheck = [] { return false; };
    return std::make_unique<UpdateCheck>(std::move(c));
}

// The callbacks the layout fills, recording what the menu asked for.
struct Recorder {
    // The getters below read these three when called, not when the callbacks are made, so a test
    // can change them after SetUp and see the change at the next BuildMenu.
    float scale = 1.f;
    int accent = 5;
    bool learned = false;
    std::vector<std::string> calls;
    // Not owned. It must be set before a menu is built, because mAddExtraItems dereferences it.
    UpdatePillControl* pill = nullptr;

    // The lambdas capture this, so the recorder must stay at the same address for as long as a
    // control may call them.
    KebabMenuControl::Callbacks Callbacks() {
        KebabMenuControl::Callbacks c;
        c.mGetWindowScale = [this] { return scale; };
        // Only records the request and leaves the scale member alone. std::to_string writes six
        // decimals, so a choice of 0.75x is logged as "scale 0.750000".
        c.mSetWindowScale = [this](float s) { calls.push_back("scale " + std::to_string(s)); };
        c.mGetAccentIndex = [this] { return accent; };
        c.mSetAccentIndex = [this](int i) { calls.push_back("accent " + std::to_string(i)); };
        c.mHasLearnedTarget = [this] { return learned; };
        c.mClearLearnedTarget = [this] { calls.push_back("clear"); };
        c.mAddExtraItems = [this](IPopupMenu& m) { ostravelle::controls::AddUpdateCheckItems(m, *pill); };
        // Logs the index, then passes it on to the real handler, so choosing the update item
        // really changes the update check. The index counts from the first extra item: menu row 15
        // arrives here as 0.
        c.mOnExtraItem = [this](int i) {
            calls.push_back("extra " + std::to_string(i));
            ostravelle::controls::ChooseUpdateCheckItem(i, *pill);
        };
        return c;
    }
};

class Kebab : public ::testing::Test {
protected:
    void SetUp() override {
        h.LoadFonts();
        check = MakeUpdateCheck(scratch.Path().string());
        // The pill holds a raw pointer to the check, and the graphics context owns the pill once
        // it is attached. rec.pill is therefore just a borrowed pointer into the harness.
        rec.pill = new UpdatePillControl(IRECT(300, 49, 460, 79), {}, check.get(), nullptr);
        h.UI().AttachControl(rec.pill);
        kebab = new KebabMenuControl(IRECT(), rec.Callbacks(), "0.9.22");
        h.UI().AttachControl(kebab);
    }
    // Opens the menu and chooses item i with a click, as a user does.
    void Choose(int i) {
        kebab->ShowMenu(kKebabAnchor);
        ASSERT_TRUE(h.UI().IsPopupMenuOpen());
        const IRECT r = h.UI().GetPopupMenuItemRect(0, i);
        // An ASSERT in a helper returns from the helper only: the failure is recorded, but the
        // calling test carries on with its next statement.
        ASSERT_FALSE(r.Empty()) << i;
        h.Click(r.MW(), r.MH());
        if (h.UI().IsPopupMenuOpen()) h.Key(IKeyPress::kEscape); // an item that does not choose
    }

    // Members are destroyed in reverse order: the harness goes with its controls before the check
    // that the pill points to, and the check goes before its folder.
    alvemorne::test::TempFolder scratch;
    std::unique_ptr<UpdateCheck> check;
    EditorHarness h{1.f};
    Recorder rec;
    KebabMenuControl* kebab = nullptr;
};

TEST_F(Kebab, ItemsInOrderWithTheirFlags) {
    rec.accent = 2;
    rec.scale = 1.25f;
    rec.learned = true;
    kebab->BuildMenu();
    // Rows 0 to 5 are accents, 7 to 11 window sizes, 13 the learned target, 15 the update check
    // and 17 the version, with separators between the groups. Accent 2 ticks "Orange" and scale
    // 1.25 ticks row 9. Other tests use these row numbers directly, so a new item shifts them too.
    const std::vector<ItemSpec> expected = {
        {"Green", 0},        {"Red", 0},          {"Orange", 4},       {"Blue", 0},
        {"Purple", 0},       {"DAW color", 0},    {"-", 8},            {"Window 0.75x", 0},
        {"Window 1x", 0},    {"Window 1.25x", 4}, {"Window 1.5x", 0},  {"Window 2x", 0},
        {"-", 8},            {"Clear learned target (use the balanced target)", 0},
        {"-", 8},            {"Check for updates", 4},                 {"-", 8},
        {"Alvemorne 0.9.22", 1},
    };
    const std::vector<ItemSpec> items = Items(kebab->GetMenu());
    // Has to stop the test on a mismatch, since the loop below indexes both lists by the same
    // count.
    ASSERT_EQ(items.size(), expected.size());
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i].text, expected[i].text) << i;
        EXPECT_EQ(items[i].flags, expected[i].flags) << i;
    }
    for (size_t i = 0; i < std::size(alvemorne::plugin::kAccentColours); ++i)
        EXPECT_EQ(items[i].text, alvemorne::plugin::kAccentColours[i].label);
}

TEST_F(Kebab, WindowSizeTickedWithinTwoHundredthsOfTheScale) {
    struct Case {
        float scale;
        int ticked; // row of the window table, -1 none
    };
    // The tolerance is 0.02 either side: 1.26 is 0.01 from 1.25 and ticks row 2, 0.77 is 0.02 from
    // 0.75 and still ticks row 0, and 1.28 is 0.03 away and ticks nothing. The sizes lie at least
    // 0.25 apart, so no scale can match two rows.
    const Case cases[] = {{1.25f, 2}, {1.26f, 2}, {1.24f, 2}, {1.28f, -1}, {1.f, 1}, {0.75f, 0}, {0.77f, 0},
                          {0.8f, -1}, {1.5f, 3},  {2.f, 4},   {1.9f, -1},  {1.125f, -1}};
    for (const Case& c : cases) {
        rec.scale = c.scale;
        kebab->BuildMenu();
        for (int row = 0; row < 5; ++row)
            EXPECT_EQ(kebab->GetMenu().GetItem(KebabMenuControl::kFirstWindowItem + row)->GetChecked(), row == c.ticked)
                << c.scale << " row " << row;
    }
}

TEST_F(Kebab, ClearLearnedTargetIsGreyedWithoutALearnedTarget) {
    for (bool learned : {false, true}) {
        rec.learned = learned;
        kebab->BuildMenu();
        EXPECT_EQ(kebab->GetMenu().GetItem(KebabMenuControl::kClearTargetItem)->GetEnabled(), learned);
        rec.calls.clear();
        // With no learned target the click lands on a greyed item, nothing is chosen, and Choose
        // closes the menu with Escape if it is still open; the call list must then stay empty.
        Choose(KebabMenuControl::kClearTargetItem);
        EXPECT_EQ(rec.calls, learned ? std::vector<std::string>{"clear"} : std::vector<std::string>{});
    }
}

TEST_F(Kebab, ChoicesReachTheirCallbacks) {
    // Enables row 13; without it the "clear" case below would record nothing.
    rec.learned = true;
    struct Case {
        int item;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {0, {"accent 0"}},         {4, {"accent 4"}},       {5, {"accent 5"}},
        {6, {}},                   {7, {"scale 0.750000"}}, {8, {"scale 1.000000"}},
        {9, {"scale 1.250000"}},   {10, {"scale 1.500000"}}, {11, {"scale 2.000000"}},
        {13, {"clear"}},           {16, {}},                {17, {}}, // the version does nothing
    };
    for (const Case& c : cases) {
        rec.calls.clear();
        Choose(c.item);
        EXPECT_EQ(rec.calls, c.calls) << c.item;
    }
    // Dismissed: nothing.
    rec.calls.clear();
    kebab->ShowMenu(kKebabAnchor);
    h.Key(IKeyPress::kEscape);
    EXPECT_FALSE(h.UI().IsPopupMenuOpen());
    EXPECT_TRUE(rec.calls.empty());
}

TEST_F(Kebab, CheckForUpdatesTogglesTheMarkerForEveryInstance) {
    // The setting is stored as a file whose presence means off, so the first choice creates it and
    // the second removes it.
    const std::filesystem::path marker = scratch / "updates-off";
    kebab->BuildMenu();
    EXPECT_TRUE(kebab->GetMenu().GetItem(15)->GetChecked());
    Choose(15);
    EXPECT_TRUE(std::filesystem::exists(marker));
    EXPECT_FALSE(check->IsEnabled());
    kebab->BuildMenu();
    EXPECT_FALSE(kebab->GetMenu().GetItem(15)->GetChecked());
    Choose(15);
    EXPECT_FALSE(std::filesystem::exists(marker));
    EXPECT_TRUE(check->IsEnabled());
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"extra 0", "extra 0"}));
}

TEST(KebabMenu, EmptyCallbacksMakeAMenuWhoseItemsDoNothing) {
    EditorHarness h(1.f);
    h.LoadFonts();
    auto* kebab = new KebabMenuControl(IRECT(), {});
    h.UI().AttachControl(kebab);
    EXPECT_TRUE(kebab->IsHidden());
    EXPECT_TRUE(kebab->GetIgnoreMouse());
    kebab->BuildMenu();
    const std::vector<ItemSpec> items = Items(kebab->GetMenu());
    // Two rows fewer than the full menu of 18: with no extra items, the update row and one
    // separator are gone, which puts the version at row 15.
    ASSERT_EQ(items.size(), 16u);
    EXPECT_EQ(items[0].flags, Item::kChecked);  // accent 0
    EXPECT_EQ(items[8].flags, Item::kChecked);  // 1x
    EXPECT_EQ(items[13].flags, Item::kDisabled);
    EXPECT_EQ(items[15].text, "Alvemorne ");
    EXPECT_EQ(items[15].flags, Item::kDisabled);
    // Every choice, straight to the control, even those the menu would not let through.
    IPopupMenu chosen;
    // Calls the handler directly, past the popup's own refusal of separators and greyed items.
    // There is no expectation in the loop: the test passes if unset callbacks are tolerated for
    // each index.
    for (int i = 0; i < 16; ++i) {
        chosen.SetChosenItemIdx(i);
        kebab->OnPopupMenuSelection(&chosen, 0);
    }
    // A null menu is how the framework reports that the popup closed without a choice.
    kebab->OnPopupMenuSelection(nullptr, 0);
}

// --- Corner scale ---

class Corner : public ::testing::Test {
protected:
    void SetUp() override {
        h.LoadFonts();
        h.UI().AttachPanelBackground(IColor(255, 10, 10, 10));
        // The framework sends mouse-over and mouse-out only when this is on, and the hover test
        // depends on both.
        h.UI().EnableMouseOver(true);
        corner = new CornerScaleControl(kCornerRect, 720.f, 0.75f, 2.f, {36, 250, 250, 250}, {90, 250, 250, 250});
        h.UI().AttachControl(corner);
    }
    // A press on the corner, moves by the pixel steps given, and a release: as a window system
    // reports a drag while the window grows under the pointer.
    void DragPx(const std::vector<std::pair<float, float>>& steps) {
        IGraphics& g = h.UI();
        // The grab point is 8 units in from the right and bottom of the 720 by 532 layout. It is
        // turned into pixels once, at the scale before the press; the steps are then added in
        // pixels, whatever scale the window reaches meanwhile.
        float px = 712 * g.GetDrawScale(), py = 524 * g.GetDrawScale();
        h.AdvanceMs(1000);
        g.OnMouseMove(px, py, IMouseMod());
        // Each press is set 1000 later than the one before, which keeps successive drags apart; a
        // double click on the corner would return it to 1x.
        g.OnMouseDown(px, py, IMouseMod(true), 50000 + ++mPresses * 1000);
        for (auto [dx, dy] : steps) {
            px += dx;
            py += dy;
            g.OnMouseMove(px, py, IMouseMod(true));
        }
        g.OnMouseUp(px, py, IMouseMod(true));
    }

    EditorHarness h{1.f};
    CornerScaleControl* corner = nullptr;
    int mPresses = 0;
};

TEST_F(Corner, DragScalesByTheLargerComponentAndShrinksOnlyUpAndLeft) {
    struct Case {
        const char* name;
        std::vector<std::pair<float, float>> steps; // pixels
        float scale;                                // from 1x
    };
    // Each move adds max(dx, dy) / 720 to the scale, for height as well as width. (72, 18) gives
    // 72 / 720 = 0.1, (-36, -90) gives -0.05, and (-72, 0) gives 0. Moves count one by one, so
    // left then right ends at 1.1 although the pointer is back where it started. The result is
    // held between 0.75 and 2.
    const std::vector<Case> cases = {
        {"right", {{36, 0}, {36, 0}}, 1.1f},
        {"down", {{0, 72}}, 1.1f},
        {"right and down: the larger", {{72, 18}}, 1.1f},
        {"left only: nothing", {{-72, 0}}, 1.f},
        {"up only: nothing", {{0, -72}}, 1.f},
        {"up and left: the shorter", {{-36, -90}}, 0.95f},
        {"left then right", {{-72, 0}, {72, 0}}, 1.1f},
        {"far beyond the top", {{4000, 0}}, 2.f},
        {"far beyond the bottom", {{-4000, -4000}}, 0.75f},
    };
    for (const Case& c : cases) {
        h.UI().Resize(720, 532, 1.f, true);
        DragPx(c.steps);
        EXPECT_NEAR(h.UI().GetDrawScale(), c.scale, 1e-5) << c.name;
        EXPECT_EQ(h.UI().WindowWidth(), int(std::lround(720 * c.scale))) << c.name;
        // Scaling changes the draw scale and the window's pixels, while the layout keeps its base
        // size.
        EXPECT_EQ(h.UI().Width(), 720) << c.name;
        EXPECT_EQ(h.UI().Height(), 532) << c.name;
    }
}

TEST_F(Corner, ResizesAskTheHostAndDoubleClickReturnsToOneX) {
    const int before = h.Platform().ResizeRequests();
    DragPx({{144, 144}});
    EXPECT_NEAR(h.UI().GetDrawScale(), 1.2f, 1e-5);
    EXPECT_GT(h.Platform().ResizeRequests(), before);
    // The double click lands on the corner at the new scale.
    h.DoubleClick(712, 524);
    EXPECT_FLOAT_EQ(h.UI().GetDrawScale(), 1.f);
    EXPECT_EQ(h.UI().WindowWidth(), 720);
}

TEST_F(Corner, ALostPointerCaptureEndsTheDragAtTheSizeReached) {
    IGraphics& g = h.UI();
    g.OnMouseMove(712, 524, IMouseMod());
    g.OnMouseDown(712, 524, IMouseMod(true), 90000);
    // At 1x pixels and layout units coincide, so 72 pixels add 72 / 720 = 0.1.
    g.OnMouseMove(712 + 72, 524, IMouseMod(true));
    EXPECT_NEAR(g.GetDrawScale(), 1.1f, 1e-5);
    g.OnMouseCaptureLost();
    EXPECT_EQ(g.GetCapturedControl(), nullptr);
    // The pointer goes on moving (no button reported): the window stays as it was.
    g.OnMouseMove(712 + 300, 524 + 300, IMouseMod(true));
    g.OnMouseMove(100, 100, IMouseMod());
    EXPECT_NEAR(g.GetDrawScale(), 1.1f, 1e-5);
    EXPECT_EQ(g.WindowWidth(), 792);
    // A new drag starts from the size reached.
    g.OnMouseMove(712 * 1.1f, 524 * 1.1f, IMouseMod());
    // At 1.1 the grab point lies at about (783, 576) pixels. The next 72 pixels add another 0.1 to
    // the size reached, giving 1.2 and not 1.1.
    g.OnMouseDown(712 * 1.1f, 524 * 1.1f, IMouseMod(true), 95000);
    g.OnMouseMove(712 * 1.1f + 72, 524 * 1.1f, IMouseMod(true));
    g.OnMouseUp(712 * 1.1f + 72, 524 * 1.1f, IMouseMod(true));
    EXPECT_NEAR(g.GetDrawScale(), 1.2f, 1e-5);
}

TEST_F(Corner, HoverShowsTheResizeCursorAndLeavingRestoresThePreviousOne) {
    // A cursor other than the arrow, so that restoring the previous one can be told from merely
    // resetting to the default.
    h.UI().SetMouseCursor(ECursor::IBEAM);
    h.MoveTo(400, 300);
    h.MoveTo(714, 528);
    EXPECT_EQ(h.UI().GetMouseCursor(), ECursor::SIZENWSE);
    h.Draw();
    const Rgba over = h.Probe(716, 528);
    h.MoveTo(400, 300);
    EXPECT_EQ(h.UI().GetMouseCursor(), ECursor::IBEAM);
    h.Draw();
    const Rgba idle = h.Probe(716, 528);
    // Over the panel's 10, a fully covered pixel blends to about 44 at alpha 36 and about 95 at
    // alpha 90, so a margin of 20 leaves room for partly covered edges.
    EXPECT_GT(over.r, idle.r + 20); // the lighter hover colour
}

} // namespace
