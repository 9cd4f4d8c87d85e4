// The learn pill's decisions on their own: its label and dot for each state, the learn menu's
// entries and enabled states, and what a choice or a committed name reaches, with test callbacks.
#include "LearnPillControl.h"
#include "PresetBarFake.h"

#include <gtest/gtest.h>

#include <memory>

namespace editortest {
namespace {

using iplug::igraphics::IColor;
using iplug::igraphics::IMouseMod;
using iplug::igraphics::IPopupMenu;
using iplug::igraphics::IRECT;
using iplug::igraphics::IText;
using State = LearnPillControl::State;
using alvemorne::offline::SavedTarget;

// The pill is 112 wide and 30 high; the name-entry rectangle checked further down shares its right
// edge and its vertical middle.
constexpr IRECT kPillRect{470, 49, 582, 79};
constexpr IColor kAccent{255, 21, 232, 121};

// Builds a list entry by hand. A user target gets a path made from its name, so "U1" becomes
// "/targets/U1.mwtarget", while a factory target keeps its path empty; the recorded calls below
// depend on that difference.
SavedTarget Target(const std::string& name, bool factory = false) {
    SavedTarget t;
    t.mName = name;
    t.mFactory = factory;
    if (!factory) t.mPath = "/targets/" + name + ".mwtarget";
    return t;
}

// Test callbacks: a state to report, lists to offer, and a record of what was asked.
struct FakeLearning {
    // Read through the callback each time the pill asks, so a test may change it after the pill
    // has been made.
    State state;
    std::vector<SavedTarget> user, factory = {Target("Female speech", true), Target("Male speech", true)};
    std::string suggestion = "mix";
    std::vector<std::string> calls;

    // The lambdas capture this object's address, so it must stay in place and outlive the pill
    // that holds them. The lists are returned by value, which lets a test replace them between a
    // press and a choice.
    LearnPillControl::Callbacks Callbacks() {
        LearnPillControl::Callbacks c;
        c.mGetState = [this] { return state; };
        c.mLearnFromInput = [this] { calls.push_back("input"); };
        c.mLearnFromFile = [this] { calls.push_back("file"); };
        c.mCancelLearning = [this] { calls.push_back("cancel"); };
        c.mClearLearnedTarget = [this] { calls.push_back("clear"); };
        c.mListUserTargets = [this] { return user; };
        c.mListFactoryTargets = [this] { return factory; };
        c.mSuggestTargetName = [this] { return suggestion; };
        // The record tells the two kinds apart: "load Male speech (factory)" for a factory target,
        // "load U2 /targets/U2.mwtarget" for a user target.
        c.mLoadTarget = [this](const SavedTarget& t) {
            std::string call = "load " + t.mName;
            call.append(t.mFactory ? std::string(" (factory)") : std::string(" ").append(t.mPath.string()));
            calls.push_back(call);
        };
        // The brackets make outer spaces and an empty name visible in the record.
        c.mSaveTarget = [this](const std::string& n) { calls.push_back(std::string("save [").append(n).append("]")); };
        c.mDeleteTarget = [this](const SavedTarget& t) { calls.push_back("delete " + t.mName + " " + t.mPath.string()); };
        return c;
    }
};

// Works the pill by calling its handlers directly. It is never attached to a graphics context
// here, so the tests look at the menu it builds, not at anything on screen.
class LearnPill : public ::testing::Test {
protected:
    // Replaces any earlier pill, so a test that loops over cases starts each one without a
    // leftover menu. The fake and its record of calls carry over.
    LearnPillControl& Make() {
        mPill = std::make_unique<LearnPillControl>(kPillRect, IText(11.5f, {255, 250, 250, 250}),
                                                   IText(13.f, {255, 250, 250, 250}), kAccent, mFake.Callbacks());
        return *mPill;
    }
    // A left press in the middle of the pill builds the menu from the state and lists of that
    // moment; IndexOf and Choose need a press first.
    void Press() { mPill->OnMouseDown(kPillRect.MW(), kPillRect.MH(), IMouseMod(true)); }
    // The item of the built menu with that text (top level).
    int IndexOf(const std::string& text) {
        // A missing text fails the test and gives -1, which Choose takes as its cue to stop before
        // it indexes the menu.
        IPopupMenu& menu = mPill->GetMenu();
        for (int i = 0; i < menu.NItems(); ++i)
            if (menu.GetItem(i)->GetText() == text) return i;
        ADD_FAILURE() << "no item " << text;
        return -1;
    }
    // Stands in for the popup: marks an item as chosen and hands its menu to the pill. With
    // subIndex 0 or higher the submenu itself is handed over, so the pill has to recognise the
    // item from a menu other than its top one. Whether the item is enabled is not looked at here.
    void Choose(const std::string& text, int subIndex = -1) {
        IPopupMenu* menu = &mPill->GetMenu();
        int index = IndexOf(text);
        if (index < 0) return;
        if (subIndex >= 0) {
            menu = menu->GetItem(index)->GetSubmenu();
            index = subIndex;
        }
        menu->SetChosenItemIdx(index);
        mPill->OnPopupMenuSelection(menu, 0);
    }

    // Declared before the pill so that it is destroyed after it; the pill's callbacks point into
    // it.
    FakeLearning mFake;
    std::unique_ptr<LearnPillControl> mPill;
};

struct LabelCase {
    const char* why;
    State state;
    std::string label;
    IColor dot;
};

// The state's values stand in the order learning, target in use, analysing, progress. Learning
// wins over a target in use, and so does analysing. The dot's alpha runs from 110 to 255 with
// progress and drops the fraction: at 0.426 it is 110 + 145 * 0.426 = 171.77, so 171. The label
// rounds instead: 42.6 becomes 43%.
TEST_F(LearnPill, LabelAndDotFollowTheState) {
    const IColor idle = LearnPillControl::kIdleDot;
    const LabelCase cases[] = {
        {"idle without a target", {}, "LEARN TARGET", idle},
        {"learning at 0.426", {true, false, false, 0.426f}, "LEARNING 43%", {171, 21, 232, 121}},
        {"learning at the start", {true, false, false, 0.f}, "LEARNING 0%", {110, 21, 232, 121}},
        {"learning done", {true, false, false, 1.f}, "LEARNING 100%", {255, 21, 232, 121}},
        {"learning rounds to the nearest percent", {true, false, false, 0.016f}, "LEARNING 2%", {112, 21, 232, 121}},
        {"learning while a target is in use", {true, true, false, 0.5f}, "LEARNING 50%", {182, 21, 232, 121}},
        {"analysing a file", {false, false, true, 0.f}, "ANALYSING", kAccent},
        {"analysing with a target", {false, true, true, 0.f}, "ANALYSING", kAccent},
        {"a target in use", {false, true, false, 0.f}, "LEARNED", kAccent},
        {"progress out of range is held to 0..1", {true, false, false, 1.7f}, "LEARNING 100%", {255, 21, 232, 121}},
    };
    Make();
    // The label needs nothing but the state, while the dot needs a pill because its colour comes
    // from the accent that pill was given.
    for (const LabelCase& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(LearnPillControl::Label(c.state), c.label);
        EXPECT_EQ(mPill->DotColour(c.state), c.dot);
    }
}

// The sizes count bytes: the ellipsis takes three in UTF-8, so 25 letters and spaces plus 3 give
// 28, and 11 plus 3 give 14. A source file read in another encoding would change them.
TEST_F(LearnPill, MenuTextsAreExact) {
    EXPECT_EQ(std::string(LearnPillControl::kLearnFromFileText).size(), 28u);
    EXPECT_EQ(std::string(LearnPillControl::kSaveTargetText).size(), 14u);
    EXPECT_EQ(std::string(LearnPillControl::kLearnFromFileText), "Learn from reference file\u2026");
}

// The two flags choose between a filled and an empty list; an empty one must disable the entries
// that depend on it.
struct MenuCase {
    const char* why;
    State state;
    bool userTargets;
    bool factoryTargets;
    std::string menu;
};

// In the expected strings a leading "-" marks a disabled item, "---" a separator, braces a submenu
// and "#" an item's tag. A tag is a base plus the index in the list: loading starts at 10000,
// deleting at 20000 and factory targets at 30000, so "U2#20001" is the second user target under
// Delete.
TEST_F(LearnPill, MenuEntriesFollowTheState) {
    // Item names in DescribeMenu's notation; factory targets F1 F2, user targets U1 U2.
    const std::string fFree = "Factory targets{Female speech#30000; Male speech#30001}";
    // While learning or analysing, the submenu's entry and the items inside it are both disabled.
    const std::string fBusy = "-Factory targets{-Female speech#30000; -Male speech#30001}";
    const std::string uFree = "Load target{U1#10000; U2#10001}";
    const std::string uBusy = "-Load target{-U1#10000; -U2#10001}";
    // There is no busy form of this one, since deleting a saved target stays possible while
    // learning or analysing.
    const std::string del = "Delete target{U1#20000; U2#20001}";
    const std::string top = "Learn from input; Learn from reference file\u2026; ---; ";
    const std::string topBusy = "-Learn from input; -Learn from reference file\u2026; ---; ";
    // The last entry depends on two flags: learning gives Cancel whether or not there is a target,
    // otherwise a target in use gives Clear. With neither, the separator before it is left out as
    // well.
    const MenuCase cases[] = {
        {"idle without a target: Save disabled, no last entries", {}, true, true,
         top + fFree + "; " + uFree + "; -Save target\u2026; " + del},
        {"idle with a target", {false, true, false, 0}, true, true,
         top + fFree + "; " + uFree + "; Save target\u2026; " + del +
             "; ---; Clear learned target (use the balanced target)"},
        {"learning: everything but Delete disabled, Cancel last", {true, false, false, 0.426f}, true, true,
         topBusy + fBusy + "; " + uBusy + "; -Save target\u2026; " + del + "; ---; Cancel learning"},
        {"learning with a target still offers Cancel, not Clear", {true, true, false, 0.2f}, true, true,
         topBusy + fBusy + "; " + uBusy + "; -Save target\u2026; " + del + "; ---; Cancel learning"},
        {"analysing without a target: no Cancel, no Clear", {false, false, true, 0}, true, true,
         topBusy + fBusy + "; " + uBusy + "; -Save target\u2026; " + del},
        {"analysing with a target: Clear is listed", {false, true, true, 0}, true, true,
         topBusy + fBusy + "; " + uBusy + "; -Save target\u2026; " + del +
             "; ---; Clear learned target (use the balanced target)"},
        {"no user targets: Load and Delete disabled", {}, false, true,
         top + fFree + "; -Load target{}; -Save target\u2026; -Delete target{}"},
        {"no factory targets: Factory targets disabled", {}, true, false,
         top + "-Factory targets{}; " + uFree + "; -Save target\u2026; " + del},
    };
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(c.why);
        mFake.state = c.state;
        mFake.user = c.userTargets ? std::vector<SavedTarget>{Target("U1"), Target("U2")} : std::vector<SavedTarget>{};
        // The standard factory list comes from a new fake because mFake.factory is overwritten on
        // each pass and may have been emptied by the case before.
        FakeLearning fresh;
        mFake.factory = c.factoryTargets ? fresh.factory : std::vector<SavedTarget>{};
        Make();
        Press();
        EXPECT_EQ(DescribeMenu(mPill->GetMenu()), c.menu);
    }
}

// Apart from the menu and label checks, the test passes by getting to its end: an unset callback
// has to be skipped, and an unset list counts as empty, which disables the entries built on it.
TEST_F(LearnPill, EmptyCallbacksGiveTheIdleMenuAndDoNothing) {
    LearnPillControl pill(kPillRect, IText(), IText(), kAccent, {});
    pill.OnMouseDown(500, 60, IMouseMod(true));
    EXPECT_EQ(DescribeMenu(pill.GetMenu()), "Learn from input; Learn from reference file\u2026; ---; -Factory targets{}; "
                                            "-Load target{}; -Save target\u2026; -Delete target{}");
    EXPECT_EQ(LearnPillControl::Label(pill.GetState()), "LEARN TARGET");
    // Chooses each top-level row in turn, the separator and the disabled entries included.
    for (int i = 0; i < pill.GetMenu().NItems(); ++i) {
        pill.GetMenu().SetChosenItemIdx(i);
        pill.OnPopupMenuSelection(&pill.GetMenu(), 0);
    }
    // A committed name with no save callback to receive it.
    pill.OnTextEntryCompletion("Warm", 0);
}

// Sub-index 1 is used for several cases because a choice that ignored its index and took the first
// target would go unnoticed with 0.
TEST_F(LearnPill, ChoicesReachTheirCallbacks) {
    mFake.user = {Target("U1"), Target("U2")};
    struct Case {
        const char* why;
        State state;
        std::string item;
        int sub;
        std::string call;
    };
    const Case cases[] = {
        {"learn from input", {}, "Learn from input", -1, "input"},
        {"learn from a file", {}, "Learn from reference file\u2026", -1, "file"},
        {"a factory target", {}, "Factory targets", 1, "load Male speech (factory)"},
        {"a user target", {}, "Load target", 1, "load U2 /targets/U2.mwtarget"},
        {"deleting a user target", {}, "Delete target", 0, "delete U1 /targets/U1.mwtarget"},
        {"deleting while learning", {true, false, false, 0.3f}, "Delete target", 1, "delete U2 /targets/U2.mwtarget"},
        {"cancel", {true, false, false, 0.3f}, "Cancel learning", -1, "cancel"},
        {"clear", {false, true, false, 0}, "Clear learned target (use the balanced target)", -1, "clear"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        mFake.calls.clear();
        mFake.state = c.state;
        Make();
        Press();
        Choose(c.item, c.sub);
        // Comparing the whole record also catches a choice that reaches a second callback or the
        // same one twice.
        EXPECT_EQ(mFake.calls, (std::vector<std::string>{c.call}));
    }
}

// The menu holds indexes, so they must be looked up in the lists saved at the press. Looked up in
// the new list, index 0 would be "Kept", and the wrong target would be loaded or deleted.
TEST_F(LearnPill, AChoiceUsesTheListsTheMenuWasBuiltFrom) {
    mFake.user = {Target("Gone"), Target("Kept")};
    Make();
    Press();
    mFake.user = {Target("Kept")}; // Gone.mwtarget deleted on disk meanwhile
    Choose("Load target", 0);
    Choose("Delete target", 0);
    EXPECT_EQ(mFake.calls, (std::vector<std::string>{"load Gone /targets/Gone.mwtarget",
                                                     "delete Gone /targets/Gone.mwtarget"}));
    // The next press scans again.
    Press();
    // The second press replaces the saved list, which now holds "Kept" alone.
    EXPECT_EQ(mPill->GetMenuUserTargets().size(), 1u);
}

// Choices that name no action must be dropped without a callback: no menu at all, an entry that
// just opens a submenu, a separator, an index past the end, and a tag past the saved list.
TEST_F(LearnPill, ADismissedMenuAndItemsWithoutAnActionDoNothing) {
    mFake.user = {Target("U1")};
    Make();
    Press();
    mPill->OnPopupMenuSelection(nullptr, 0);
    Choose("Factory targets"); // the submenu items themselves
    Choose("Load target");
    Choose("Delete target");
    IPopupMenu& menu = mPill->GetMenu();
    menu.SetChosenItemIdx(2); // the separator
    mPill->OnPopupMenuSelection(&menu, 0);
    menu.SetChosenItemIdx(99); // no such item
    mPill->OnPopupMenuSelection(&menu, 0);
    // Tags past the lists it was built from.
    menu.GetItem(IndexOf("Load target"))->GetSubmenu()->GetItem(0)->SetTag(LearnPillControl::kLoadTargetTagBase + 1);
    // The list holds one target, so the tag just set points to index 1, one past its end.
    Choose("Load target", 0);
    EXPECT_TRUE(mFake.calls.empty());
}

// The pill neither trims nor refuses a name; outer spaces, an empty text and a tab all arrive as
// typed, so checking names is left to whoever receives the callback.
TEST_F(LearnPill, SaveTargetOpensTheEntryAndPassesTheTextUnchanged) {
    mFake.state.hasLearnedTarget = true;
    Make();
    // The entry is 300 by 24: wider than the pill, growing to the left from the shared right edge,
    // and 3 inside it at the top and bottom.
    EXPECT_EQ(mPill->EntryRect(), IRECT(282, 52, 582, 76));
    EXPECT_EQ(mPill->GetTextEntryLength(), 80);
    const char* const typed[] = {"  Warm  ", "", "a\tb"};
    for (const char* t : typed) mPill->OnTextEntryCompletion(t, 0);
    // A null text is not the same as an empty one: it saves nothing, so four completions leave
    // three calls.
    mPill->OnTextEntryCompletion(nullptr, 0);
    EXPECT_EQ(mFake.calls, (std::vector<std::string>{"save [  Warm  ]", "save []", "save [a\tb]"}));
}

} // namespace
} // namespace editortest
