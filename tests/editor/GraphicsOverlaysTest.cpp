// The editor's own menus, text entry and message boxes, driven by scripted events.
#include "EditorHarness.h"
#include "IControls.h"
#include "Parameters.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace iplug::igraphics;
using alvemorne::testing::EditorHarness;
namespace ap = alvemorne::plugin;

namespace {

// Opens its menu (or its text entry) when pressed and keeps what comes back.
class MenuOwner : public IControl {
public:
    explicit MenuOwner(const IRECT& r) : IControl(r) {}
    // One press handler serves the menu and the entry tests: mUseEntry picks which overlay opens,
    // and either one is anchored to the control's own rectangle. The menu handed over is the
    // member itself, so a test can compare the pointer that comes back with the address of mMenu.
    void OnMouseDown(float, float, const IMouseMod&) override {
        if (mUseEntry) {
            GetUI()->CreateTextEntry(*this, mEntryStyle, mRECT, mPrefill.c_str());
        } else {
            GetUI()->CreatePopupMenu(*this, mMenu, mRECT);
        }
    }
    // Dismissals arrive here too, with a null menu. They raise mSelections like a real choice, so
    // a test has to look at mChosenMenu or mChosenIdx to tell the two apart.
    void OnPopupMenuSelection(IPopupMenu* menu, int) override {
        ++mSelections;
        mChosenMenu = menu;
        mChosenIdx = menu ? menu->GetChosenItemIdx() : -1;
    }
    // Assigning to the optional copies the characters, so the test can read the text after the
    // entry has closed.
    void OnTextEntryCompletion(const char* str, int) override { mCommitted = str; }
    void Draw(IGraphics&) override {}

    IPopupMenu mMenu;
    // Counts callbacks, not choices: a menu closed with Escape adds one as well.
    int mSelections = 0;
    // Not owned, and only compared by address. It points at a submenu when the choice was made
    // there.
    IPopupMenu* mChosenMenu = nullptr;
    int mChosenIdx = -1;
    bool mUseEntry = false;
    IText mEntryStyle{13.f, {255, 250, 250, 250}, "Roboto-Regular", EAlign::Near};
    std::string mPrefill;
    // Empty means nothing was committed, which keeps a cancelled entry apart from one committed
    // with no text.
    std::optional<std::string> mCommitted;
};

// Base for the menu tests and, through EntryFixture, the text entry tests. The owner covers (100,
// 100) to (200, 130), so the clicks at (150, 115) in the tests hit its centre.
struct MenuFixture : ::testing::Test {
    MenuFixture() {
        h.LoadFonts();
        owner = new MenuOwner(IRECT(100, 100, 200, 130));
        // The graphics context deletes attached controls, so the fixture keeps only a plain
        // pointer and must not delete the owner itself.
        h.UI().AttachControl(owner);
    }
    // Level 0 is the root menu and level 1 an open submenu; items count from 0 and separators
    // count too. The ASSERT leaves only this helper, so after a failure the calling test runs on
    // to its next line.
    void ClickItem(int level, int item) {
        // Asked for at the moment of the click because rectangles change with scrolling; an item
        // that is not shown has an empty one.
        const IRECT r = h.UI().GetPopupMenuItemRect(level, item);
        ASSERT_FALSE(r.Empty()) << "item " << item << " of level " << level << " is not shown";
        h.Click(r.MW(), r.MH());
    }
    EditorHarness h;
    MenuOwner* owner = nullptr;
};

} // namespace

TEST_F(MenuFixture, AChosenItemReachesTheControlWithItsMenu) {
    owner->mMenu.AddItem("First");
    owner->mMenu.AddItem("Second");
    owner->mMenu.AddItem("Third");
    h.Click(150, 115);
    // Click presses and releases, so this also shows that releasing over the owner leaves the menu
    // open.
    ASSERT_TRUE(h.UI().IsPopupMenuOpen());
    ClickItem(0, 1);
    EXPECT_FALSE(h.UI().IsPopupMenuOpen());
    EXPECT_EQ(owner->mSelections, 1);
    EXPECT_EQ(owner->mChosenMenu, &owner->mMenu);
    EXPECT_EQ(owner->mChosenIdx, 1);
}

TEST_F(MenuFixture, PressDragReleaseChoosesTheItemUnderTheRelease) {
    owner->mMenu.AddItem("First");
    owner->mMenu.AddItem("Second");
    // Only the press is sent. The menu has to open on it, since the item's rectangle is needed
    // while the button is still down.
    h.Press(150, 115);
    const IRECT r = h.UI().GetPopupMenuItemRect(0, 0);
    // The left button is passed as held, which makes this move part of the drag and not a plain
    // hover.
    h.MoveTo(r.MW(), r.MH(), EditorHarness::Left());
    h.Release(r.MW(), r.MH());
    EXPECT_EQ(owner->mChosenIdx, 0);
}

TEST_F(MenuFixture, ASubmenuChoiceComesBackWithTheSubmenu) {
    owner->mMenu.AddItem("Plain");
    // Kept as a plain pointer for the comparison below; the test never deletes it.
    auto* sub = new IPopupMenu();
    sub->AddItem("Inner A");
    sub->AddItem("Inner B");
    owner->mMenu.AddItem("More", sub);
    h.Click(150, 115);
    const IRECT more = h.UI().GetPopupMenuItemRect(0, 1);
    // Hovering is enough to open the submenu: no click is sent before level 1 is asked for its
    // rectangles.
    h.MoveTo(more.MW(), more.MH());
    ASSERT_FALSE(h.UI().GetPopupMenuItemRect(1, 1).Empty());
    // The submenu opens beside its item.
    EXPECT_GE(h.UI().GetPopupMenuItemRect(1, 0).L, more.R - 1);
    ClickItem(1, 1);
    // The callback names the menu that directly holds the item, so the index 1 below means "Inner
    // B" and not the root's "More".
    EXPECT_EQ(owner->mChosenMenu, sub);
    EXPECT_EQ(owner->mChosenIdx, 1);
    EXPECT_EQ(owner->mMenu.GetChosenItemIdx(), 1); // the root names the way there
}

TEST_F(MenuFixture, DisabledItemsTitlesAndSeparatorsCannotBeChosen) {
    owner->mMenu.AddItem("Off", -1, IPopupMenu::Item::kDisabled);
    owner->mMenu.AddSeparator();
    owner->mMenu.AddItem("Title", -1, IPopupMenu::Item::kTitle);
    owner->mMenu.AddItem("On", -1, IPopupMenu::Item::kChecked);
    h.Click(150, 115);
    // Items 0 to 2 are the disabled item, the separator and the title. Each has a rectangle that
    // can be clicked, but the click must neither choose nor close the menu, so the same open menu
    // serves the whole loop and the last click on item 3.
    for (int i : {0, 1, 2}) {
        ClickItem(0, i);
        EXPECT_TRUE(h.UI().IsPopupMenuOpen()) << i;
    }
    EXPECT_EQ(owner->mSelections, 0);
    ClickItem(0, 3);
    EXPECT_EQ(owner->mChosenIdx, 3);
}

TEST_F(MenuFixture, AClickOutsideOrEscapeDismissesWithNoMenu) {
    owner->mMenu.AddItem("Only");
    h.Click(150, 115);
    h.Click(600, 400);
    EXPECT_FALSE(h.UI().IsPopupMenuOpen());
    // Closing without a choice is still reported, exactly once, so an owner can tell that its menu
    // has gone.
    EXPECT_EQ(owner->mSelections, 1);
    EXPECT_EQ(owner->mChosenMenu, nullptr);

    h.Click(150, 115);
    ASSERT_TRUE(h.UI().IsPopupMenuOpen());
    EXPECT_TRUE(h.Key(IKeyPress::kEscape));
    EXPECT_FALSE(h.UI().IsPopupMenuOpen());
    EXPECT_EQ(owner->mSelections, 2);
    EXPECT_EQ(owner->mChosenMenu, nullptr);
}

TEST_F(MenuFixture, KeysMoveOverSelectableItemsAndReturnChooses) {
    owner->mMenu.AddItem("A");
    owner->mMenu.AddItem("B", -1, IPopupMenu::Item::kDisabled);
    owner->mMenu.AddSeparator();
    owner->mMenu.AddItem("C");
    h.Click(150, 115);
    h.Key(IKeyPress::kDown); // A
    h.Key(IKeyPress::kDown); // C: the disabled item and the separator are skipped
    h.Key(IKeyPress::kReturn);
    // The index counts the entries that were skipped: A is 0, B is 1, the separator is 2 and C is
    // 3.
    EXPECT_EQ(owner->mChosenIdx, 3);
}

TEST(GraphicsMenus, MenusStayInsideTheWindow) {
    struct Case {
        const char* name;
        IRECT anchor;
        bool above; // the menu opens above its anchor
    };
    // The second anchor ends at 500 in a window 532 high, which leaves 32 units for six items, so
    // the menu has to go above. The third starts at 680 of 720, so a menu lined up with its left
    // edge would have 40 units for a long text and has to move left.
    const Case cases[] = {
        {"room below", IRECT(20, 20, 120, 40), false},
        {"near the bottom: flips above", IRECT(20, 480, 120, 500), true},
        {"near the right edge", IRECT(680, 20, 718, 40), false},
    };
    for (const Case& c : cases) {
        // A new harness for each case, so no menu or control is left from the one before.
        EditorHarness h;
        h.LoadFonts();
        auto* o = new MenuOwner(c.anchor);
        for (int i = 0; i < 6; ++i) o->mMenu.AddItem(("A rather long item text " + std::to_string(i)).c_str());
        h.UI().AttachControl(o);
        h.Click(c.anchor.MW(), c.anchor.MH());
        const IRECT first = h.UI().GetPopupMenuItemRect(0, 0), last = h.UI().GetPopupMenuItemRect(0, 5);
        ASSERT_FALSE(first.Empty()) << c.name;
        ASSERT_FALSE(last.Empty()) << c.name;
        EXPECT_GE(first.L, 0.f) << c.name;
        EXPECT_LE(first.R, 720.f) << c.name;
        EXPECT_GE(first.T, 0.f) << c.name;
        EXPECT_LE(last.B, 532.f) << c.name;
        if (c.above) {
            EXPECT_LE(last.B, c.anchor.T) << c.name;
        } else {
            EXPECT_GE(first.T, c.anchor.B) << c.name;
        }
    }
}

TEST_F(MenuFixture, ALongMenuScrollsWithTheWheelAndTheKeys) {
    // Sixty items in 532 units would leave less than 9 units each, so they cannot all be shown at
    // a readable height and the menu has to scroll.
    for (int i = 0; i < 60; ++i) owner->mMenu.AddItem(("Item " + std::to_string(i)).c_str());
    h.Click(150, 115);
    EXPECT_FALSE(h.UI().GetPopupMenuItemRect(0, 0).Empty());
    EXPECT_TRUE(h.UI().GetPopupMenuItemRect(0, 59).Empty());
    // Taken before any scrolling and used as the pointer position for each wheel step below,
    // because item 0 has no rectangle once it is scrolled away.
    const IRECT first = h.UI().GetPopupMenuItemRect(0, 0);
    EXPECT_GE(first.T, 0.f);
    h.Wheel(first.MW(), first.MH() + 40, -5); // towards the user: later items
    EXPECT_TRUE(h.UI().GetPopupMenuItemRect(0, 0).Empty());
    // Far more than the list needs: the scroll has to stop with item 59 in view, and the same
    // holds for the way back to item 0.
    h.Wheel(first.MW(), first.MH() + 40, -100);
    EXPECT_FALSE(h.UI().GetPopupMenuItemRect(0, 59).Empty()); // the end, and no further
    const IRECT last = h.UI().GetPopupMenuItemRect(0, 59);
    EXPECT_LE(last.B, 532.f);
    h.Wheel(first.MW(), first.MH() + 40, 100);
    EXPECT_FALSE(h.UI().GetPopupMenuItemRect(0, 0).Empty());
    // With the pointer off the menu, Up goes to the last item and scrolls it into view.
    h.MoveTo(650, 500);
    h.Key(IKeyPress::kUp);
    // The first Up lands on item 59 and this one on item 58, which Return then chooses.
    h.Key(IKeyPress::kUp);
    EXPECT_FALSE(h.UI().GetPopupMenuItemRect(0, 58).Empty());
    h.Key(IKeyPress::kReturn);
    EXPECT_EQ(owner->mChosenIdx, 58);
}

TEST(GraphicsMenus, RemovingTheControlsClosesTheMenuFirst) {
    // The owner hears of the dismissal before it is deleted.
    struct Owner : MenuOwner {
        Owner(int* seen) : MenuOwner(IRECT(100, 100, 200, 130)), mSeen(seen) {}
        // Runs when the graphics context deletes the control and copies the count out, since the
        // owner cannot be read afterwards.
        ~Owner() override { *mSeen = mSelections; }
        int* mSeen;
    };
    EditorHarness h;
    int seen = -1;
    auto* owner = new Owner(&seen);
    owner->mMenu.AddItem("Only");
    h.UI().AttachControl(owner);
    h.Click(150, 115);
    ASSERT_TRUE(h.UI().IsPopupMenuOpen());
    h.UI().RemoveAllControls();
    EXPECT_FALSE(h.UI().IsPopupMenuOpen());
    // Still -1 would mean the owner was not deleted, and 0 that it was deleted before it heard of
    // the dismissal.
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(h.UI().NControls(), 0);
}

// --- Text entry ---

struct EntryFixture : MenuFixture {
    // MenuFixture's constructor has already attached the owner; this one only switches its press
    // from the menu to the entry. Tests that need another length set it again before the click
    // that opens the entry.
    EntryFixture() {
        owner->mUseEntry = true;
        owner->SetTextEntryLength(16);
    }
};

TEST_F(EntryFixture, EnterCommitsEscapeCancelsAndAClickOutsideCommits) {
    struct Case {
        const char* name;
        std::function<void(EditorHarness&)> finish;
        std::optional<std::string> committed;
    };
    const Case cases[] = {
        {"Enter", [](EditorHarness& h) { h.Key(IKeyPress::kReturn); }, "-3,5"},
        {"Escape", [](EditorHarness& h) { h.Key(IKeyPress::kEscape); }, std::nullopt},
        {"click outside", [](EditorHarness& h) { h.Click(500, 400); }, "-3,5"},
    };
    for (const Case& c : cases) {
        // The owner is shared by all cases. Without the reset, the Escape case would still see the
        // "-3,5" that Enter committed.
        owner->mCommitted.reset();
        owner->mPrefill = "12.5";
        h.Click(150, 115);
        ASSERT_EQ(h.UI().GetControlInTextEntry(), owner) << c.name;
        EXPECT_EQ(h.UI().GetTextEntryString(), "12.5") << c.name;
        h.Type("-3,5"); // the prefilled text is selected: typing replaces it
        c.finish(h);
        EXPECT_EQ(h.UI().GetControlInTextEntry(), nullptr) << c.name;
        EXPECT_EQ(owner->mCommitted, c.committed) << c.name;
    }
}

TEST_F(EntryFixture, TheLengthLimitCountsCharactersNotBytes) {
    owner->SetTextEntryLength(4);
    h.Click(150, 115);
    h.Type("äö€x!yz");
    // The four characters kept take 8 bytes in UTF-8 (2 + 2 + 3 + 1), so a limit counted in bytes
    // would have cut the text earlier. The rest, "!yz", is dropped.
    EXPECT_EQ(h.UI().GetTextEntryString(), "äö€x");
    h.Key(IKeyPress::kBackspace); // one whole character
    h.Key(IKeyPress::kBackspace);
    EXPECT_EQ(h.UI().GetTextEntryString(), "äö");
    // The literal is split because a hex escape takes every hex digit that follows: "\x7f1" would
    // be read as one escape and not as a control character and a 1.
    h.Type("\n\t\x7f" "1"); // control characters are not typed
    EXPECT_EQ(h.UI().GetTextEntryString(), "äö1");
    h.Key(IKeyPress::kReturn);
    EXPECT_EQ(owner->mCommitted, "äö1");
}

TEST_F(EntryFixture, ALongPrefillIsCutToTheLimit) {
    owner->SetTextEntryLength(3);
    owner->mPrefill = "12345";
    h.Click(150, 115);
    EXPECT_EQ(h.UI().GetTextEntryString(), "123");
}

TEST_F(EntryFixture, CaretAndSelectionKeys) {
    owner->mPrefill = "abcd";
    h.Click(150, 115);
    h.Key(IKeyPress::kHome);
    h.Key(IKeyPress::kRight);
    // The second argument is Shift. The caret stood after "a", so the selection covers "b" alone
    // and typing X replaces just that.
    h.Key(IKeyPress::kRight, true); // selects "b"
    h.Type("X");
    EXPECT_EQ(h.UI().GetTextEntryString(), "aXcd");
    h.Key(IKeyPress::kEnd);
    h.Key(IKeyPress::kLeft, true);
    h.Key(IKeyPress::kLeft, true);
    // From the end of "aXcd", two steps left with Shift selected "cd", and Delete removes the
    // selection as a whole.
    h.Key(IKeyPress::kDelete);
    EXPECT_EQ(h.UI().GetTextEntryString(), "aX");
    h.Key(IKeyPress::kChar, false, false);
    // Ctrl+A is built by hand and sent straight to the context. It has to select everything and
    // type nothing: the "z" that follows then replaces the whole "aX".
    IKeyPress all;
    all.key = IKeyPress::kChar;
    all.utf8 = "a";
    all.ctrl = true;
    h.UI().OnKeyDown(all);
    h.Type("z");
    EXPECT_EQ(h.UI().GetTextEntryString(), "z");
}

TEST_F(EntryFixture, AClickInsideTheEntryPlacesTheCaret) {
    owner->mPrefill = "wxyz";
    h.Click(150, 115);
    // One unit inside the entry's left edge at 100. The click also has to drop the selection that
    // opening made, or the typed "<" would replace the prefilled text.
    h.Click(101, 115); // before the first character
    h.Type("<");
    EXPECT_EQ(h.UI().GetTextEntryString(), "<wxyz");
    h.Click(199, 115); // after the last
    h.Type(">");
    EXPECT_EQ(h.UI().GetTextEntryString(), "<wxyz>");
}

// --- Message boxes ---

TEST(GraphicsMessageBox, AScriptedClickAnswersTheBox) {
    struct Case {
        const char* name;
        int type;
        int button;
        int expected;
    };
    const Case cases[] = {
        {"Yes", kMessageBoxYesNo, kMessageBoxYes, 6},
        {"No", kMessageBoxYesNo, kMessageBoxNo, kMessageBoxNo},
        {"OK", kMessageBoxOk, kMessageBoxAnswerOk, kMessageBoxAnswerOk},
    };
    for (const Case& c : cases) {
        EditorHarness h;
        h.LoadFonts();
        bool modalMeanwhile = false;
        // ShowMessageBox returns only once the box is answered, so whatever has to happen while it
        // is open is queued beforehand. Steps run in the order they were queued: this one looks at
        // the box before the next one answers it.
        h.Platform().QueueModalStep([&] { modalMeanwhile = h.UI().IsModal() && h.UI().IsMessageBoxOpen(); });
        h.AnswerNextMessageBox(c.button);
        EXPECT_EQ(h.UI().ShowMessageBox("Replace the preset \"Warm\"?", "Save preset", c.type), c.expected) << c.name;
        EXPECT_TRUE(modalMeanwhile) << c.name;
        EXPECT_FALSE(h.UI().IsModal()) << c.name;
        EXPECT_FALSE(h.UI().IsMessageBoxOpen()) << c.name;
    }
}

TEST(GraphicsMessageBox, KeysAnswerAndAWindowThatGoesAwayAnswersNoOrOk) {
    struct Case {
        const char* name;
        int type;
        std::function<void(EditorHarness&)> script;
        int expected;
    };
    // The two empty scripts queue nothing, so the box ends without an answer and falls back to No
    // or, when it has only an OK button, to OK.
    const Case cases[] = {
        {"Return is Yes", kMessageBoxYesNo, [](EditorHarness& h) { h.AnswerNextMessageBoxWithKey(IKeyPress::kReturn); }, kMessageBoxYes},
        {"Escape is No", kMessageBoxYesNo, [](EditorHarness& h) { h.AnswerNextMessageBoxWithKey(IKeyPress::kEscape); }, kMessageBoxNo},
        {"the editor closes", kMessageBoxYesNo, [](EditorHarness& h) { h.Platform().QueueModalStep([&h] { h.UI().CloseWindow(); }); }, kMessageBoxNo},
        {"the window goes away", kMessageBoxYesNo, [](EditorHarness&) {}, kMessageBoxNo},
        {"an OK box whose window goes away", kMessageBoxOk, [](EditorHarness&) {}, kMessageBoxAnswerOk},
        {"a click beside the buttons answers nothing", kMessageBoxYesNo,
         [](EditorHarness& h) {
             // If this click answered the box, the Yes step queued after it would never run, and
             // the check for pending steps would fail as well.
             h.Platform().QueueModalStep([&h] { h.Click(5, 5); });
             h.AnswerNextMessageBox(kMessageBoxYes);
         },
         kMessageBoxYes},
    };
    for (const Case& c : cases) {
        EditorHarness h;
        h.LoadFonts();
        c.script(h);
        EXPECT_EQ(h.UI().ShowMessageBox("Delete the target?", "Delete target", c.type), c.expected) << c.name;
        EXPECT_EQ(h.Platform().PendingModalSteps(), 0u) << c.name;
    }
}

TEST(GraphicsMessageBox, ControlsGetNoEventsWhileTheBoxIsOpen) {
    EditorHarness h;
    h.LoadFonts();
    // The control covers the whole window, so a click that got past the box could not miss it. It
    // would open the menu and begin a gesture on the parameter, and both are checked below.
    auto* o = new MenuOwner(IRECT(0, 0, 720, 532));
    o->SetParamIdx(ap::kParamBypass);
    o->mMenu.AddItem("x");
    h.UI().AttachControl(o);
    h.Platform().QueueModalStep([&h] { h.Click(10, 10); });
    h.AnswerNextMessageBox(kMessageBoxNo);
    EXPECT_EQ(h.UI().ShowMessageBox("Text", "Caption", kMessageBoxYesNo), kMessageBoxNo);
    EXPECT_FALSE(h.UI().IsPopupMenuOpen());
    EXPECT_EQ(h.Delegate().CountsFor(ap::kParamBypass).begins, 0);
}

TEST(GraphicsMessageBox, AskedFromAPressTheGestureStillEndsOnce) {
    EditorHarness h;
    h.LoadFonts();
    struct Asker : IControl {
        Asker() : IControl(IRECT(0, 0, 100, 100), ap::kParamAmount) {}
        // The box runs inside the press handler, so the parameter's gesture is already open while
        // the box takes its own click. That inner click must not begin or end a gesture of its
        // own.
        void OnMouseDown(float, float, const IMouseMod&) override { answer = GetUI()->ShowMessageBox("Sure?", "Ask", kMessageBoxYesNo); }
        void Draw(IGraphics&) override {}
        int answer = 0;
    };
    auto* a = new Asker();
    h.UI().AttachControl(a);
    h.AnswerNextMessageBox(kMessageBoxYes);
    // The release is sent only after the press handler has returned with the answer, and it has to
    // close the gesture that the press began.
    h.Click(50, 50);
    EXPECT_EQ(a->answer, kMessageBoxYes);
    EXPECT_EQ(h.Delegate().CountsFor(ap::kParamAmount).begins, 1);
    EXPECT_EQ(h.Delegate().CountsFor(ap::kParamAmount).ends, 1);
}

TEST(GraphicsMessageBox, WithoutASurfaceAQuestionCountsAsNo) {
    alvemorne::testing::RecordingDelegate d;
    // Built directly on a delegate, without the harness and its platform, so no event could ever
    // answer a box. The call has to return at once with the cautious answer.
    IGraphics g(d, 720, 532);
    EXPECT_EQ(g.ShowMessageBox("Replace?", "Save", kMessageBoxYesNo), kMessageBoxNo);
    EXPECT_EQ(g.ShowMessageBox("Done", "Save", kMessageBoxOk), kMessageBoxAnswerOk);
}

TEST_F(EntryFixture, ALongTextScrollsSoTheCaretStaysInView) {
    // The fixture's limit of 16 would cut the 40 letters typed below.
    owner->SetTextEntryLength(64);
    h.Click(150, 115);
    h.Type(std::string(40, 'w'));
    // The left edge now shows a later part of the text: a click there lands inside it.
    h.Click(101, 115);
    h.Type("<");
    const std::string t = h.UI().GetTextEntryString();
    ASSERT_EQ(t.size(), 41u);
    // At position 0 the entry would not have scrolled: the click at the left edge has to land
    // after the letters that moved out of view.
    EXPECT_NE(t.find('<'), 0u);
    EXPECT_NE(t.find('<'), std::string::npos);
    h.Key(IKeyPress::kHome);
    h.Click(101, 115); // back at the start, the left edge is the start
    h.Type("[");
    EXPECT_EQ(h.UI().GetTextEntryString().front(), '[');
}

TEST(GraphicsMessageBox, AVeryLongTextStillLeavesTheButtonsOnScreen) {
    for (float scale : {0.75f, 1.f}) {
        EditorHarness h(scale);
        h.LoadFonts();
        std::string text = "Could not load the preset: ";
        // Adds 3090 characters, far more than fits in the window, so the box has to limit the
        // text's height to keep its buttons inside.
        for (int i = 0; i < 400; ++i) text += "word" + std::to_string(i) + " ";
        IRECT yes, no;
        // The button rectangles are read while the box is open, and this step has to be queued
        // before the answer that closes it.
        h.Platform().QueueModalStep([&] {
            yes = h.UI().GetMessageBoxButtonRect(kMessageBoxYes);
            no = h.UI().GetMessageBoxButtonRect(kMessageBoxNo);
        });
        h.AnswerNextMessageBox(kMessageBoxYes);
        EXPECT_EQ(h.UI().ShowMessageBox(text.c_str(), "Load preset", kMessageBoxYesNo), kMessageBoxYes) << scale;
        for (const IRECT& r : {yes, no}) {
            EXPECT_FALSE(r.Empty()) << scale;
            EXPECT_GE(r.T, 0.f) << scale;
            EXPECT_LE(r.B, 532.f) << scale;
        }
    }
}
