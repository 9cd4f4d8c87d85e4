// The preset bar's decisions on their own: zones, hit test, the entry list, stepping, the preset
// menu and its choice, Save, Save as and the two-click Delete, with a fake preset store.
#include "PresetBarFake.h"

#include <gtest/gtest.h>

#include <memory>

namespace editortest {
namespace {

using ostravelle::controls::PresetBarControl;
using iplug::igraphics::IMouseMod;
using iplug::igraphics::IPopupMenu;
using iplug::igraphics::IRECT;

// At this height of 32 the zones run from 5.76 to 26.24, so they are 20.48 high and the y of 16
// used in these tests is their middle line.
constexpr IRECT kBarRect{0, 0, 720, 32};

// The bar is built directly and never attached to a graphics object, so the tests call its mouse,
// menu and text entry handlers themselves. Its callbacks hold a pointer to mStore: whatever a test
// writes there is what the bar reads at its next call, and the actions the bar asks for come back
// as strings in mStore.calls.
class PresetBar : public ::testing::Test {
protected:
    PresetBarControl& Make(bool withKebab = true, IRECT bounds = kBarRect, PresetBarControl::Style style = {}) {
        // Replaces the bar, so its list, menu, hover and armed state start afresh and a reference
        // to the previous bar must not be used any more. The store is not reset here; a test that
        // loops over cases clears it first.
        mBar = std::make_unique<PresetBarControl>(bounds, std::move(style), mStore.Callbacks(),
                                                  withKebab ? mStore.Kebab() : nullptr);
        return *mBar;
    }
    // A click in the middle of a zone.
    void Click(int zone) {
        // The press goes straight to the bar with no hover before it, so a test that depends on
        // the hovered zone calls Hover itself. A point outside all zones has to be given as
        // coordinates, because kZoneNone has an empty rectangle.
        const IRECT r = mBar->GetZoneRects()[zone];
        mBar->OnMouseDown(r.MW(), r.MH(), IMouseMod(true));
    }
    void Hover(int zone) {
        const IRECT r = mBar->GetZoneRects()[zone];
        mBar->OnMouseOver(r.MW(), r.MH(), IMouseMod());
    }
    // Chooses an item of the menu the bar built (a top-level index, then an index in its
    // submenu when given) and reports it as the graphics layer does.
    void Choose(int index, int subIndex = -1) {
        IPopupMenu& top = mBar->GetMenu();
        IPopupMenu* menu = &top;
        if (subIndex >= 0) {
            menu = top.GetItem(index)->GetSubmenu();
            // A fatal assertion returns from this helper alone; the calling test carries on and
            // then fails on its expected calls.
            ASSERT_NE(menu, nullptr);
            index = subIndex;
        }
        // The index is a position in the menu, and separators count. With two factory and two user
        // presets, index 0 is the submenu, 1 the separator, and 2 and 3 the user presets.
        menu->SetChosenItemIdx(index);
        mBar->OnPopupMenuSelection(menu, 0);
    }

    // Declared before mBar so that it is destroyed after it: the bar's callbacks point into this
    // object for as long as the bar lives.
    FakePresets mStore;
    std::unique_ptr<PresetBarControl> mBar;
};

TEST_F(PresetBar, ZonesAtTheLayoutSize) {
    Make();
    const PresetBarControl::ZoneRects z = mBar->GetZoneRects();
    struct Case {
        int zone;
        float l, r;
    };
    // The numbers follow from the square side f = 20.48. The arrows and the kebab are f wide, and
    // the name pill has its widest 210, from 42.75 to 252.75. Next ends at 252.75 + 20.48 =
    // 273.23, and Save starts half a square later, at 273.23 + 10.24 = 283.47.
    const Case cases[] = {
        {PresetBarControl::kZonePrevious, 22.27f, 42.75f}, {PresetBarControl::kZoneName, 42.75f, 252.75f},
        {PresetBarControl::kZoneNext, 252.75f, 273.23f},   {PresetBarControl::kZoneSave, 283.47f, 353.10f},
        {PresetBarControl::kZoneSaveAs, 356.37f, 426.01f}, {PresetBarControl::kZoneDelete, 429.28f, 498.92f},
        {PresetBarControl::kZoneKebab, 681.05f, 701.53f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        EXPECT_NEAR(z[c.zone].L, c.l, 0.01f);
        EXPECT_NEAR(z[c.zone].R, c.r, 0.01f);
        EXPECT_NEAR(z[c.zone].T, 5.76f, 0.001f);
        EXPECT_NEAR(z[c.zone].B, 26.24f, 0.001f);
    }
    // The rectangles are indexed by zone number, so kZoneNone has a slot too, and it has to stay
    // empty.
    EXPECT_TRUE(z[PresetBarControl::kZoneNone].Empty());
}

TEST_F(PresetBar, HitTestTakesLeftAndTopEdgesAsInside) {
    Make();
    const PresetBarControl::ZoneRects z = mBar->GetZoneRects();
    const IRECT name = z[PresetBarControl::kZoneName];
    struct Case {
        const char* why;
        float x, y;
        int zone;
    };
    // Zones are half open: left and top belong to them, right and bottom do not. The arrows touch
    // the pill, so an x of 252.75 is both name.R and the left edge of next, and this rule gives it
    // to exactly one zone. The gap case at 278 lies between 273.23 and 283.47.
    const Case cases[] = {
        {"previous arrow's left edge", z[PresetBarControl::kZonePrevious].L, 16, PresetBarControl::kZonePrevious},
        {"name pill's left edge belongs to the pill", name.L, 16, PresetBarControl::kZoneName},
        {"name pill's right edge belongs to next", name.R, 16, PresetBarControl::kZoneNext},
        {"top edge is inside", 100, name.T, PresetBarControl::kZoneName},
        {"bottom edge is outside", 100, name.B, PresetBarControl::kZoneNone},
        {"gap between next and Save", 278, 16, PresetBarControl::kZoneNone},
        {"kebab", 690, 16, PresetBarControl::kZoneKebab},
        {"left of everything", 5, 16, PresetBarControl::kZoneNone},
    };
    for (const Case& c : cases) EXPECT_EQ(mBar->HitZone(c.x, c.y), c.zone) << c.why;
}

TEST_F(PresetBar, WithoutAKebabCallbackZoneSevenIsEmptyAndTheNameReachesTheRightMargin) {
    // Narrow enough that the name pill is limited by the right end, not by its widest 210.
    const IRECT narrow{0, 0, 440, 32};
    Make(true, narrow);
    // Taken as a plain number now, because the next Make destroys this bar.
    const float nameWithKebab = mBar->GetZoneRects()[PresetBarControl::kZoneName].W();
    Make(false, narrow);
    const PresetBarControl::ZoneRects z = mBar->GetZoneRects();
    EXPECT_TRUE(z[PresetBarControl::kZoneKebab].Empty());
    // Delete ends at 440 - 24 = 416, so x = 430 is in the margin to its right, where no zone may
    // answer.
    EXPECT_EQ(mBar->HitZone(430, 16), PresetBarControl::kZoneNone);
    EXPECT_NEAR(z[PresetBarControl::kZoneDelete].R, 440.f - 24.f, 0.01f) << "Delete ends at the right margin";
    // With the kebab the name gives up the kebab square and a gap: f + 0.5 f - 0.27 f.
    EXPECT_NEAR(z[PresetBarControl::kZoneName].W() - nameWithKebab, 20.48f * 1.23f, 0.01f);

    Click(PresetBarControl::kZoneDelete); // nothing to delete, and no kebab to open
    mBar->OnMouseDown(430, 16, IMouseMod(true));
    EXPECT_TRUE(mStore.calls.empty());
}

TEST_F(PresetBar, ACaptionMovesTheArrowsRight) {
    PresetBarControl::Style style;
    style.mCaption = "PRESET";
    style.mScale = 1.5f;
    // The bar is wide enough for the pill to reach its widest, 210 x 1.5 = 315, instead of being
    // cut short by the right end.
    Make(true, IRECT(0, 0, 1000, 32), style);
    EXPECT_NEAR(mBar->GetZoneRects()[PresetBarControl::kZonePrevious].L, 22.27f + 180.f, 0.01f);
    EXPECT_NEAR(mBar->GetZoneRects()[PresetBarControl::kZoneName].W(), 315.f, 0.01f) << "210 x scale";
}

TEST_F(PresetBar, TheListHoldsFactoryNamesThenUserNames) {
    mStore.factory = {"Audience mics", "Live vocals"};
    mStore.user = {"A", "B"};
    Make();
    mBar->RebuildList();
    // The order fixes the indices that stepping and the menu tags rely on: factory names take 0
    // and 1, user names 2 and 3.
    ASSERT_EQ(mBar->GetEntries().size(), 4u);
    EXPECT_EQ(mBar->GetEntries()[1].mName, "Live vocals");
    EXPECT_TRUE(mBar->GetEntries()[1].mFactory);
    EXPECT_FALSE(mBar->GetEntries()[2].mFactory);

    // Factory names are listed only when they can also be loaded.
    PresetBarControl::Callbacks noFactoryLoad = mStore.Callbacks();
    // With the loader gone the two factory names drop out although they can still be listed, so
    // "A" moves from index 2 to index 0.
    noFactoryLoad.mLoadFactoryPreset = nullptr;
    PresetBarControl bar(kBarRect, {}, std::move(noFactoryLoad), nullptr);
    bar.RebuildList();
    ASSERT_EQ(bar.GetEntries().size(), 2u);
    EXPECT_EQ(bar.GetEntries()[0].mName, "A");
}

TEST_F(PresetBar, EmptyCallbacksReadAsNothing) {
    // With no callback set, each read must give an empty result and each action must do nothing,
    // instead of calling a function that is not there.
    PresetBarControl bar(kBarRect, {}, {}, nullptr);
    bar.RebuildList();
    EXPECT_FALSE(bar.HasEntries());
    EXPECT_EQ(bar.GetCurrent().mName, "");
    EXPECT_FALSE(bar.EditingAllowed());
    // Relies on the zone numbers from kZonePrevious to kZoneDelete being consecutive. The kebab is
    // left out because without its callback it has no rectangle to click.
    for (int zone = PresetBarControl::kZonePrevious; zone <= PresetBarControl::kZoneDelete; ++zone) {
        const IRECT r = bar.GetZoneRects()[zone];
        bar.OnMouseDown(r.MW(), r.MH(), IMouseMod(true));
    }
    bar.OnTextEntryCompletion("Warm", 0);
    EXPECT_EQ(bar.GetMenu().NItems(), 0);
}

// The current preset is identified by current and currentFactory together, since a user preset may
// share its name with a factory one. Of step, only the sign is used.
struct StepCase {
    const char* why;
    std::vector<std::string> factory, user;
    std::string current;
    bool currentFactory;
    int step;
    std::vector<std::string> calls;
};

TEST_F(PresetBar, StepsThroughTheListAndWraps) {
    const std::vector<std::string> kFactory = {"Audience mics", "Live vocals"};
    // With n entries a step goes to (i + step) modulo n: from Warm at 2 of 3, next gives 3 % 3 =
    // 0. A current preset that is not in the list needs its own rule, the first entry for next and
    // the last for previous; counting from -1 would make previous land on (-1 - 1 + 3) % 3 = 1,
    // Live vocals. In the same-name cases the list is Audience mics, factory Live vocals, user
    // Live vocals, Zed, so the factory flag decides between index 1 and index 2.
    const StepCase cases[] = {
        {"no presets at all", {}, {}, "", false, +1, {}},
        {"no presets at all, previous", {}, {}, "", false, -1, {}},
        {"no current: previous loads the last", kFactory, {"Warm"}, "", false, -1, {"user Warm"}},
        {"no current: next loads the first", kFactory, {"Warm"}, "", false, +1, {"factory Audience mics"}},
        {"a name deleted elsewhere: previous", kFactory, {"Warm"}, "Gone", false, -1, {"user Warm"}},
        {"a name deleted elsewhere: next", kFactory, {"Warm"}, "Gone", false, +1, {"factory Audience mics"}},
        {"next from factory to user", kFactory, {"Warm"}, "Live vocals", true, +1, {"user Warm"}},
        {"next wraps from the last", kFactory, {"Warm"}, "Warm", false, +1, {"factory Audience mics"}},
        {"previous wraps from the first", kFactory, {"Warm"}, "Audience mics", true, -1, {"user Warm"}},
        {"one entry steps onto itself", {}, {"Warm"}, "Warm", false, +1, {"user Warm"}},
        {"a user preset named like a factory one: next", kFactory, {"Live vocals", "Zed"}, "Live vocals", false, +1,
         {"user Zed"}},
        {"the factory one of that name: next", kFactory, {"Live vocals", "Zed"}, "Live vocals", true, +1,
         {"user Live vocals"}},
        {"the user one of that name: previous", kFactory, {"Live vocals", "Zed"}, "Live vocals", false, -1,
         {"factory Live vocals"}},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.why);
        // Assigns into the same object, which also empties calls, so pointers captured by
        // callbacks stay valid. The bar made below has had no RebuildList, so the click has to
        // read the lists by itself.
        mStore = {};
        mStore.factory = c.factory;
        mStore.user = c.user;
        mStore.current = c.current;
        mStore.currentFactory = c.currentFactory;
        Make();
        Click(c.step < 0 ? PresetBarControl::kZonePrevious : PresetBarControl::kZoneNext);
        EXPECT_EQ(mStore.calls, c.calls);
    }
}

TEST_F(PresetBar, SteppingReadsTheListsAfresh) {
    mStore.user = {"A"};
    mStore.current = "A";
    Make();
    mBar->RebuildList();
    // From the list read earlier, with "A" alone, next would wrap onto "A" and record "user A".
    mStore.user = {"A", "B"}; // a preset saved by another instance
    Click(PresetBarControl::kZoneNext);
    EXPECT_EQ(mStore.calls, (std::vector<std::string>{"user B"}));
}

struct MenuCase {
    const char* why;
    std::vector<std::string> factory, user;
    std::string current;
    bool currentFactory;
    std::string menu;
};

TEST_F(PresetBar, TheMenuGroupsFactoryPresetsAndTicksTheCurrentOne) {
    const std::vector<std::string> kFactory = {"Audience mics", "Live vocals"};
    // The tag after # is the index in the entry list and runs on from factory to user names, so
    // Warm is #2 after two factory presets. The submenu's own item and the separator carry no
    // index, and the separator appears only when there are presets on both sides of it.
    const MenuCase cases[] = {
        {"both kinds", kFactory, {"Warm", "Zed"}, "Warm", false,
         "Factory presets{Audience mics#0; Live vocals#1}; ---; *Warm#2; Zed#3"},
        {"only user presets: no submenu, no separator", {}, {"Warm", "Zed"}, "Zed", false, "Warm#0; *Zed#1"},
        {"only factory presets: the submenu, no separator", kFactory, {}, "Live vocals", true,
         "Factory presets{Audience mics#0; *Live vocals#1}"},
        {"the tick follows the factory flag", kFactory, {"Live vocals"}, "Live vocals", false,
         "Factory presets{Audience mics#0; Live vocals#1}; ---; *Live vocals#2"},
        {"no current preset ticks nothing", kFactory, {"Warm"}, "", false,
         "Factory presets{Audience mics#0; Live vocals#1}; ---; Warm#2"},
    };
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(c.why);
        mStore = {};
        mStore.factory = c.factory;
        mStore.user = c.user;
        mStore.current = c.current;
        mStore.currentFactory = c.currentFactory;
        Make();
        Click(PresetBarControl::kZoneName);
        EXPECT_EQ(DescribeMenu(mBar->GetMenu()), c.menu);
    }
}

TEST_F(PresetBar, WithNoPresetsTheNamePillOpensNoMenu) {
    Make();
    // A marker item: a rebuild of the menu would remove it, so finding it afterwards shows that
    // the click stopped before that.
    mBar->GetMenu().AddItem("left over");
    Click(PresetBarControl::kZoneName);
    EXPECT_EQ(DescribeMenu(mBar->GetMenu()), "left over") << "the menu was not even rebuilt";
    EXPECT_TRUE(mStore.calls.empty());
}

TEST_F(PresetBar, AMenuChoiceLoadsTheEntryTheMenuShowed) {
    mStore.factory = {"Audience mics", "Live vocals"};
    mStore.user = {"Live vocals", "Warm"};
    Make();
    Click(PresetBarControl::kZoneName);
    // The tags still refer to the list read when the menu was built. Read again now, tag 2 would
    // mean "Another" instead of the user preset Live vocals.
    mStore.user = {"Another", "Live vocals", "Warm"}; // the folder changed while the menu was open

    Choose(0, 1);
    Choose(2);
    Choose(3);
    EXPECT_EQ(mStore.calls, (std::vector<std::string>{"factory Live vocals", "user Live vocals", "user Warm"}));

    mStore.calls.clear();
    mBar->OnPopupMenuSelection(nullptr, 0); // dismissed
    Choose(0);                              // the submenu's own item has no entry
    Choose(1);                              // the separator
    // The list has four entries, so 3 is the last valid tag and 4 the first that must be refused.
    mBar->GetMenu().GetItem(3)->SetTag(4);  // a tag past the list
    Choose(3);
    EXPECT_TRUE(mStore.calls.empty());
}

TEST_F(PresetBar, SaveOverwritesTheCurrentUserPresetOnly) {
    mStore.user = {"Warm"};
    mStore.current = "Warm";
    Make();
    Click(PresetBarControl::kZoneSave);
    EXPECT_EQ(mStore.calls, (std::vector<std::string>{"save Warm"}));

    mStore.calls.clear();
    mStore.current = "Live vocals";
    mStore.currentFactory = true;
    Click(PresetBarControl::kZoneSave);
    // Two clicks, because a first click on Delete never records a call; the second shows that the
    // first did not arm.
    Click(PresetBarControl::kZoneDelete);
    Click(PresetBarControl::kZoneDelete);
    mStore.current = "";
    mStore.currentFactory = false;
    Click(PresetBarControl::kZoneSave);
    Click(PresetBarControl::kZoneDelete);
    EXPECT_TRUE(mStore.calls.empty()) << "a factory preset or no preset is neither saved nor deleted";
    EXPECT_EQ(mBar->GetArmedDeleteName(), "");
}

struct SaveAsCase {
    const char* typed;
    std::vector<std::string> calls;
};

TEST_F(PresetBar, SaveAsTrimsSpacesAndTabs) {
    // Trimming works on the ends only, so the space inside "Warm pad" stays. A name with nothing
    // left after trimming is not saved.
    const SaveAsCase cases[] = {
        {"  Warm\t", {"save Warm"}},
        {"\t Warm pad  ", {"save Warm pad"}},
        {"Warm", {"save Warm"}},
        {"   \t ", {}},
        {"", {}},
    };
    for (const SaveAsCase& c : cases) {
        SCOPED_TRACE(c.typed);
        mStore.calls.clear();
        Make();
        mBar->OnTextEntryCompletion(c.typed, 0);
        EXPECT_EQ(mStore.calls, c.calls);
    }
    // A null text counts as no name. The empty calls checked next rest on the last case above,
    // which records nothing either.
    mBar->OnTextEntryCompletion(nullptr, 0);
    EXPECT_TRUE(mStore.calls.empty());
}

TEST_F(PresetBar, SaveAsRebuildsTheList) {
    Make();
    mBar->RebuildList();
    // The fake only records a save, so the test puts the name into the list itself. The earlier
    // RebuildList saw an empty list, so an entry can come only from a rebuild after the save.
    mStore.user = {"Warm"};
    mBar->OnTextEntryCompletion("Warm", 0);
    ASSERT_EQ(mBar->GetEntries().size(), 1u);
    EXPECT_EQ(mBar->GetEntries()[0].mName, "Warm");
}

TEST_F(PresetBar, SaveAsRectangleIsCentredOnTheNamePill) {
    Make();
    const IRECT name = mBar->GetZoneRects()[PresetBarControl::kZoneName];
    // The pill's middle is (42.75 + 252.75) / 2 = 147.75, so an entry 220 wide runs from 37.75 to
    // 257.75, 5 beyond the pill on each side.
    const IRECT entry = mBar->SaveAsRect();
    EXPECT_NEAR(entry.W(), 220.f, 0.01f);
    EXPECT_NEAR(entry.MW(), name.MW(), 0.01f);
    EXPECT_EQ(entry.T, name.T);
    EXPECT_EQ(entry.B, name.B);
    EXPECT_EQ(mBar->GetTextEntryLength(), 80);
}

TEST_F(PresetBar, DeleteNeedsTwoClicksOnTheSamePreset) {
    mStore.user = {"Cold", "Warm"};
    mStore.current = "Warm";
    Make();
    Hover(PresetBarControl::kZoneDelete);
    Click(PresetBarControl::kZoneDelete);
    EXPECT_TRUE(mBar->DeleteArmed());
    EXPECT_TRUE(mStore.calls.empty());
    // Changed by hand between the two clicks, as the fake's delete does not remove anything.
    mStore.user = {"Cold"}; // what the list reads once the file is gone
    Click(PresetBarControl::kZoneDelete);
    EXPECT_EQ(mStore.calls, (std::vector<std::string>{"delete Warm"}));
    EXPECT_FALSE(mBar->DeleteArmed());
    EXPECT_EQ(mBar->GetEntries().size(), 1u) << "the list is rebuilt after a delete";
}

TEST_F(PresetBar, DeleteDisarms) {
    mStore.user = {"Cold", "Warm"};
    mStore.current = "Warm";
    Make();
    struct Case {
        const char* why;
        std::function<void()> act;
    };
    // All cases run on one bar, so each has to start disarmed, and calls is never cleared: a
    // delete recorded in an early case would also fail the later ones.
    const Case cases[] = {
        {"the pointer leaves the button", [&] { Hover(PresetBarControl::kZoneSaveAs); }},
        {"the pointer leaves the bar", [&] { mBar->OnMouseOut(); }},
        {"a click on another zone", [&] { Click(PresetBarControl::kZoneSaveAs); }},
        {"a click on nothing", [&] { mBar->OnMouseDown(5, 16, IMouseMod(true)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Hover(PresetBarControl::kZoneDelete);
        Click(PresetBarControl::kZoneDelete);
        ASSERT_TRUE(mBar->DeleteArmed());
        c.act();
        EXPECT_FALSE(mBar->DeleteArmed());
        EXPECT_EQ(mBar->GetArmedDeleteName(), "");
        Hover(PresetBarControl::kZoneDelete);
        // Had the case left the bar armed, this click would be the confirming one and would record
        // "delete Warm".
        Click(PresetBarControl::kZoneDelete); // arms again, deletes nothing
        EXPECT_TRUE(mStore.calls.empty());
        mBar->OnMouseOut();
    }
}

TEST_F(PresetBar, ACurrentPresetThatChangedWhileArmedIsNotDeleted) {
    mStore.user = {"Cold", "Warm"};
    mStore.current = "Warm";
    Make();
    Hover(PresetBarControl::kZoneDelete);
    Click(PresetBarControl::kZoneDelete);
    mStore.current = "Cold"; // loaded from elsewhere (the host, another control)
    // No event reached the bar since it was armed, so the armed state has to come from comparing
    // the armed name with the current preset at the time of asking.
    EXPECT_FALSE(mBar->DeleteArmed()) << "the button reads Delete again";
    Click(PresetBarControl::kZoneDelete);
    EXPECT_TRUE(mStore.calls.empty()) << "the second click arms for Cold";
    EXPECT_TRUE(mBar->DeleteArmed());
    Click(PresetBarControl::kZoneDelete);
    EXPECT_EQ(mStore.calls, (std::vector<std::string>{"delete Cold"}));
}

TEST_F(PresetBar, HoverRebuildsTheListOnEntryOnly) {
    Make();
    mStore.user = {"A"};
    Hover(PresetBarControl::kZoneSave);
    EXPECT_EQ(mBar->GetHoveredZone(), PresetBarControl::kZoneSave);
    EXPECT_EQ(mBar->GetEntries().size(), 1u) << "entering from outside all zones rebuilds";
    mStore.user = {"A", "B"};
    // Save to Save as is zone to zone, so the list keeps its one entry although the store now has
    // two. Passing through x = 5, outside all zones, makes the next hover an entry again.
    Hover(PresetBarControl::kZoneSaveAs);
    EXPECT_EQ(mBar->GetEntries().size(), 1u) << "moving between zones does not";
    mBar->OnMouseOver(5, 16, IMouseMod());
    EXPECT_EQ(mBar->GetHoveredZone(), PresetBarControl::kZoneNone);
    Hover(PresetBarControl::kZoneName);
    EXPECT_EQ(mBar->GetEntries().size(), 2u);
    mBar->OnMouseOut();
    EXPECT_EQ(mBar->GetHoveredZone(), PresetBarControl::kZoneNone);
}

TEST_F(PresetBar, TheKebabButtonOpensTheMainMenuAtItsRectangle) {
    Make();
    Click(PresetBarControl::kZoneKebab);
    // The fake cuts the coordinates to whole numbers, so 681.05, 5.76, 701.53 and 26.24 read 681,
    // 5, 701 and 26.
    EXPECT_EQ(mStore.calls, (std::vector<std::string>{"kebab 681,5,701,26"}));
}

} // namespace
} // namespace editortest
