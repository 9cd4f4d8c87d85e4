// The learn pill drawn and driven on the offscreen editor: the menu at the pill, a choice by a
// scripted click, the save-name entry, and the dot and border for each state.
#include "EditorHarness.h"
#include "LearnPillControl.h"

#include <gtest/gtest.h>

namespace editortest {
namespace {

using alvemorne::testing::EditorHarness;
using alvemorne::testing::Rgba;
using namespace iplug::igraphics;
using State = LearnPillControl::State;

constexpr IRECT kPillRect{470, 49, 582, 79};
constexpr IColor kAccent{255, 21, 232, 121};

// Runs each test at the scale given as its parameter. Positions are written in layout units and
// stay the same at both scales.
class LearnPillOnScreen : public ::testing::TestWithParam<float> {
protected:
    // The callbacks for user targets, deleting, cancelling and clearing stay unset, so the menu's
    // order is the full one but Load and Delete have nothing to offer.
    void SetUp() override {
        mHarness = std::make_unique<EditorHarness>(GetParam());
        H().LoadFonts();
        LearnPillControl::Callbacks c;
        // Reads the member on each call, so a test changes what the pill shows by changing mState,
        // without building a new pill.
        c.mGetState = [this] { return mState; };
        c.mLearnFromInput = [this] { mCalls.push_back("input"); };
        c.mLearnFromFile = [this] { mCalls.push_back("file"); };
        c.mListFactoryTargets = [] {
            alvemorne::offline::SavedTarget t;
            t.mName = "Male speech";
            t.mFactory = true;
            return std::vector<alvemorne::offline::SavedTarget>{t};
        };
        c.mLoadTarget = [this](const alvemorne::offline::SavedTarget& t) { mCalls.push_back("load " + t.mName); };
        c.mSuggestTargetName = [] { return std::string("mix"); };
        c.mSaveTarget = [this](const std::string& n) { mCalls.push_back(std::string("save [").append(n).append("]")); };
        mPill = new LearnPillControl(kPillRect, IText(11.5f, {255, 250, 250, 250}),
                                     IText(13.f, {255, 250, 250, 250}, "Roboto-Regular", EAlign::Near,
                                           EVAlign::Middle, 0.f, {255, 30, 30, 30}, {255, 250, 250, 250}),
                                     kAccent, std::move(c));
        // The graphics context owns the control from here on; mPill is a borrowed pointer, valid
        // as long as the harness.
        H().UI().AttachControl(mPill);
    }
    EditorHarness& H() { return *mHarness; }
    // Level 0 is the pill's own menu and level 1 an open submenu. The click goes through the
    // popup's real hit testing, so disabled items count here. A failed assertion leaves this
    // helper but not the calling test.
    void ClickItem(int level, int item) {
        const IRECT r = H().UI().GetPopupMenuItemRect(level, item);
        ASSERT_FALSE(r.Empty()) << "item " << item << " of level " << level << " is not shown";
        H().Click(r.MW(), r.MH());
    }

    std::unique_ptr<EditorHarness> mHarness;
    LearnPillControl* mPill = nullptr;
    State mState;
    std::vector<std::string> mCalls;
};

// Rows count separators: 0 and 1 are the two learn entries, 2 the separator, 3 the factory
// targets, 4 Load, 5 Save and 6 Delete.
TEST_P(LearnPillOnScreen, APressOpensTheMenuAtThePillAndAClickChooses) {
    H().Click(kPillRect.MW(), kPillRect.MH());
    ASSERT_TRUE(H().UI().IsPopupMenuOpen());
    EXPECT_GE(H().UI().GetPopupMenuItemRect(0, 0).T, kPillRect.T);
    ClickItem(0, 0);
    H().Click(kPillRect.MW(), kPillRect.MH());
    const IRECT factory = H().UI().GetPopupMenuItemRect(0, 3);
    // Resting the pointer on the row opens its submenu; before that, level 1 has no rectangle to
    // click.
    H().MoveTo(factory.MW(), factory.MH());
    ClickItem(1, 0);
    EXPECT_EQ(mCalls, (std::vector<std::string>{"input", "load Male speech"}));
}

// The second click also shows that the menu stayed open after the first, since ClickItem fails
// when the row has no rectangle.
TEST_P(LearnPillOnScreen, DisabledEntriesCannotBeChosenWhileLearning) {
    mState.learning = true;
    mState.progress = 0.3f;
    H().Click(kPillRect.MW(), kPillRect.MH());
    ClickItem(0, 0); // "Learn from input", disabled
    ClickItem(0, 1);
    EXPECT_TRUE(mCalls.empty());
}

TEST_P(LearnPillOnScreen, SaveTargetOpensTheEntryPrefilledWithTheSuggestion) {
    mState.hasLearnedTarget = true;
    H().Click(kPillRect.MW(), kPillRect.MH());
    ClickItem(0, 5); // "Save target…"
    ASSERT_EQ(H().UI().GetControlInTextEntry(), mPill);
    EXPECT_EQ(H().UI().GetTextEntryString(), "mix");
    // Return without typing commits the suggestion.
    H().Key(IKeyPress::kReturn);
    H().Click(kPillRect.MW(), kPillRect.MH());
    ClickItem(0, 5);
    // The record shows the typed name without "mix" in front of it, so the suggestion is selected
    // when the entry opens and typing replaces it.
    H().Type("  Warm  ");
    H().Key(IKeyPress::kReturn);
    H().Click(kPillRect.MW(), kPillRect.MH());
    ClickItem(0, 5);
    // For the same reason one backspace clears all three letters and leaves an empty name.
    H().Key(IKeyPress::kBackspace);
    H().Key(IKeyPress::kReturn);
    EXPECT_EQ(mCalls, (std::vector<std::string>{"save [mix]", "save [  Warm  ]", "save []"}))
        << "the entry's text reaches the save flow as typed, an empty one too";
}

// The expected green blends the dot over the fill: fill + (colour - fill) * alpha / 255. At
// progress 0 that is 20 + 212 * 110 / 255 = 111, at 0.426 it is 162, and an opaque accent dot
// gives 232 itself.
TEST_P(LearnPillOnScreen, TheDotAndBorderShowTheState) {
    const IRECT dot = mPill->DotRect();
    struct Case {
        const char* why;
        State state;
        int dotGreen; // the dot's middle over the pill's fill (20)
        bool activeBorder;
    };
    // The idle case must stay first: it sets the border brightness that the later cases are
    // compared with.
    const Case cases[] = {
        {"idle", {}, 20 + (250 - 20) * 56 / 255, false},
        {"learning at 0", {true, false, false, 0.f}, 20 + (232 - 20) * 110 / 255, true},
        {"learning at 0.426", {true, false, false, 0.426f}, 20 + (232 - 20) * 171 / 255, true},
        {"analysing", {false, false, true, 0.f}, 232, true},
        {"a target", {false, true, false, 0.f}, 232, true},
    };
    int idleBorder = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        mState = c.state;
        // The tick makes the pill ask for the new state and redraw; without it the probes would
        // read the previous case.
        H().Tick();
        EXPECT_NEAR(H().Probe(dot.MW(), dot.MH()).g, c.dotGreen, 6);
        // The border's brightness at the middle of the top edge.
        const int border = H().Probe(kPillRect.MW(), kPillRect.T + 0.25f).g;
        if (!c.activeBorder) idleBorder = border;
        else EXPECT_GT(border, idleBorder + 10);
    }
}

// A press that arrives as a double click must act as a plain one, or the pill would seem dead just
// after a choice.
TEST_P(LearnPillOnScreen, AQuickSecondPressOpensTheMenuAgain) {
    H().Click(kPillRect.MW(), kPillRect.MH());
    ClickItem(0, 0);
    H().AdvanceMs(100); // within the double-click time of the press before
    H().Press(kPillRect.MW(), kPillRect.MH());
    H().Release(kPillRect.MW(), kPillRect.MH());
    EXPECT_TRUE(H().UI().IsPopupMenuOpen());
}

// Nothing changes between the two ticks, yet both must redraw: the pill polls its state and is not
// told when progress moves.
TEST_P(LearnPillOnScreen, ItRedrawsOnEveryTick) {
    EXPECT_TRUE(H().Tick());
    EXPECT_TRUE(H().Tick());
}

// The names are spelled out because a test name may hold just letters, digits and underscores, so
// "1.0" would not do.
INSTANTIATE_TEST_SUITE_P(Scales, LearnPillOnScreen, ::testing::Values(1.f, 2.f),
                         [](const ::testing::TestParamInfo<float>& i) { return i.param == 1.f ? "x1" : "x2"; });

} // namespace
} // namespace editortest
