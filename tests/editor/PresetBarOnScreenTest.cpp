// The preset bar drawn and driven on the offscreen editor: the menu and the Save as entry
// through scripted clicks and typing, the fitted name with its "*", what is drawn dim or as a
// warning, and the redraws that follow the current preset.
#include "EditorHarness.h"
#include "PresetBarFake.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace editortest {
namespace {

using alvemorne::testing::EditorHarness;
using alvemorne::testing::Rgba;
using ostravelle::controls::PresetBarControl;
using namespace iplug::igraphics;

constexpr IRECT kBarRect{0, 0, 720, 32};

// Pixels of a rectangle (base units) of the last frame that satisfy a test.
int CountPixels(EditorHarness& h, const IRECT& r, const std::function<bool(const Rgba&)>& test) {
    int w = 0, hgt = 0;
    // Pixels fills in the frame's width and height, which the loops and the index below need.
    const std::vector<uint8_t> px = h.Pixels(w, hgt);
    const float s = h.UI().GetTotalScale();
    int n = 0;
    // The rectangle is scaled to frame pixels, cut to whole numbers and kept inside the frame, so
    // a zone reaching past the edge is not read out of bounds. At scale 2 a zone from 5.76 to
    // 26.24 covers rows 11 to 51.
    for (int y = std::max(0, int(r.T * s)); y < std::min(hgt, int(r.B * s)); ++y)
        for (int x = std::max(0, int(r.L * s)); x < std::min(w, int(r.R * s)); ++x) {
            // Four bytes a pixel, row after row with no padding. In a frame 1440 wide, x = 44 and
            // y = 11 start at byte (11 * 1440 + 44) * 4 = 63536.
            const uint8_t* q = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
            n += test({q[0], q[1], q[2], q[3]}) ? 1 : 0;
        }
    return n;
}
// Requires clear steps from red down to green and from green down to blue, so grey and white text
// never count, however bright: their channels are about equal.
bool Orange(const Rgba& p) { return p.r > 150 && p.r > p.g + 40 && p.g > p.b + 40; }
// Separates enabled text from dim text, whose green is about 114 over the bar's background.
bool Bright(const Rgba& p) { return p.r > 200 && p.g > 200 && p.b > 200; }

// The parameter is the drawing scale. Positions are given in base units at either scale, so the
// same clicks and expected rectangles serve both; pixel counts go through CountPixels, which
// applies the scale.
class PresetBarOnScreen : public ::testing::TestWithParam<float> {
protected:
    void SetUp() override {
        mHarness = std::make_unique<EditorHarness>(GetParam());
        mHarness->LoadFonts();
        mHarness->UI().EnableMouseOver(true); // as the layout does
        // Also clears what an earlier round left, since one test calls SetUp again for each of its
        // cases.
        mStore = {};
        mStore.factory = {"Audience mics", "Live vocals"};
        mStore.user = {"Cold", "Warm"};
        mStore.current = "Warm";
    }
    PresetBarControl& Attach() {
        // The graphics object owns an attached control, so mBar is a plain pointer that is valid
        // only while the current harness lives. After SetUp has run again it must not be used
        // until the next Attach.
        mBar = new PresetBarControl(kBarRect, {}, mStore.Callbacks(), mStore.Kebab());
        H().UI().AttachControl(mBar, 4);
        return *mBar;
    }
    EditorHarness& H() { return *mHarness; }
    // Needs Attach first, as mBar is null until then.
    IRECT Zone(int z) { return mBar->GetZoneRects()[z]; }
    void ClickZone(int z) { H().Click(Zone(z).MW(), Zone(z).MH()); }
    void ClickItem(int level, int item) {
        const IRECT r = H().UI().GetPopupMenuItemRect(level, item);
        // An item that is not shown has an empty rectangle, and a click in its middle would land
        // somewhere unrelated. The assertion skips that click but does not end the calling test.
        ASSERT_FALSE(r.Empty()) << "item " << item << " of level " << level << " is not shown";
        H().Click(r.MW(), r.MH());
    }

    std::unique_ptr<EditorHarness> mHarness;
    FakePresets mStore;
    PresetBarControl* mBar = nullptr;
};

TEST_P(PresetBarOnScreen, TheMenuOpensUnderTheNameAndAChoiceLoads) {
    Attach();
    ClickZone(PresetBarControl::kZoneName);
    ASSERT_TRUE(H().UI().IsPopupMenuOpen());
    const IRECT first = H().UI().GetPopupMenuItemRect(0, 0);
    EXPECT_GE(first.T, Zone(PresetBarControl::kZoneName).T) << "anchored at the name pill";
    EXPECT_NEAR(first.L, Zone(PresetBarControl::kZoneName).L, 2.f);

    // Into the factory submenu and its second item.
    H().MoveTo(first.MW(), first.MH());
    // Level 1 is the submenu that opens when the pointer rests on the first item; its item 1 is
    // Live vocals.
    ClickItem(1, 1);
    EXPECT_FALSE(H().UI().IsPopupMenuOpen());
    // Then a user preset on the top level (Factory presets, separator, Cold, Warm).
    ClickZone(PresetBarControl::kZoneName);
    ClickItem(0, 2);
    // And a dismissal: a click outside the menu.
    ClickZone(PresetBarControl::kZoneName);
    // Far below the bar, which is 32 high, so the click closes the menu without hitting a zone.
    H().Click(700, 500);
    EXPECT_FALSE(H().UI().IsPopupMenuOpen());
    EXPECT_EQ(mStore.calls, (std::vector<std::string>{"factory Live vocals", "user Cold"}));
}

TEST_P(PresetBarOnScreen, SaveAsOpensAnEntryPrefilledWithTheCurrentName) {
    struct Case {
        const char* why;
        std::string current;
        bool factory;
        std::function<void(EditorHarness&)> typing;
        std::vector<std::string> calls;
    };
    // Typing gives "Warm pad" and not "WarmWarm pad" because the first typed character replaces
    // the prefilled name. In the last case there is no current preset: the entry must start empty
    // and not with the "no preset" that the pill shows.
    const Case cases[] = {
        {"Enter keeps the prefilled name", "Warm", false, [](EditorHarness& h) { h.Key(IKeyPress::kReturn); },
         {"save Warm"}},
        {"a factory preset's name is prefilled", "Live vocals", true,
         [](EditorHarness& h) { h.Key(IKeyPress::kReturn); }, {"save Live vocals"}},
        {"typing replaces it; spaces around are trimmed", "Warm", false,
         [](EditorHarness& h) {
             h.Type("  Warm pad  ");
             h.Key(IKeyPress::kReturn);
         },
         {"save Warm pad"}},
        {"only spaces save nothing", "Warm", false,
         [](EditorHarness& h) {
             h.Type("   ");
             h.Key(IKeyPress::kReturn);
         },
         {}},
        {"Escape saves nothing", "Warm", false, [](EditorHarness& h) { h.Key(IKeyPress::kEscape); }, {}},
        {"a click outside commits", "", false,
         [](EditorHarness& h) {
             h.Type("New");
             h.Click(700, 500);
         },
         {"save New"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // A new harness for each case, so no open entry or recorded call carries over. The store
        // is filled after this, because SetUp resets it, and before Attach.
        SetUp();
        mStore.current = c.current;
        mStore.currentFactory = c.factory;
        Attach();
        ClickZone(PresetBarControl::kZoneSaveAs);
        ASSERT_EQ(H().UI().GetControlInTextEntry(), mBar);
        EXPECT_EQ(H().UI().GetTextEntryString(), c.current);
        c.typing(H());
        EXPECT_EQ(H().UI().GetControlInTextEntry(), nullptr);
        EXPECT_EQ(mStore.calls, c.calls);
    }
}

TEST_P(PresetBarOnScreen, TheNameEntryTakesEightyCharacters) {
    Attach();
    ClickZone(PresetBarControl::kZoneSaveAs);
    // The prefilled "Warm" is replaced, the first 80 characters are kept and the other 20 dropped.
    H().Type(std::string(100, 'x'));
    EXPECT_EQ(H().UI().GetTextEntryString(), std::string(80, 'x'));
}

TEST_P(PresetBarOnScreen, ALongNameIsCutToAPrefixEndingInAnEllipsis) {
    Attach();
    H().Draw();
    IGraphics& g = H().UI();
    const IText text = mBar->GetStyle().mTextStyle;
    IRECT box;
    const float room = mBar->NameTextRect().W();
    struct Case {
        const char* why;
        std::string name;
        bool modified;
    };
    // The two multi-byte names end in characters of two and four bytes, where a cut made by
    // counting bytes could leave half a character behind.
    const Case cases[] = {
        {"ASCII", "A preset with a name far too long for the pill of the preset bar, really", false},
        {"modified: the mark after the ellipsis", "A preset with a name far too long for the pill of the bar, yes", true},
        {"two-byte characters", std::string(60, 'a') + "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", false},
        {"four-byte characters", std::string(56, 'b') + "\xF0\x9F\x8E\xB5\xF0\x9F\x8E\xB5\xF0\x9F\x8E\xB5", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        mStore.current = c.name;
        mStore.modified = c.modified;
        const std::string shown = mBar->NameText(g);
        // The ellipsis is one character of three bytes, so the tail is 3 bytes long, or 4 with the
        // mark.
        const std::string tail = std::string("\xE2\x80\xA6") + (c.modified ? "*" : "");
        // Must hold before the substr calls below: a shorter text would make the subtraction wrap
        // around. It also demands that at least one byte of the name is left.
        ASSERT_GT(shown.size(), tail.size());
        EXPECT_EQ(shown.substr(shown.size() - tail.size()), tail);
        const std::string prefix = shown.substr(0, shown.size() - tail.size());
        EXPECT_EQ(c.name.compare(0, prefix.size(), prefix), 0) << "a prefix of the name";
        // Whole characters only: the next byte of the name starts a character.
        ASSERT_LT(prefix.size(), c.name.size());
        // Bytes inside a UTF-8 character have the form 10xxxxxx. For the two-byte character here,
        // 0xC3 & 0xC0 is 0xC0, a start, and 0xA9 & 0xC0 is 0x80, an inner byte; finding an inner
        // byte here would mean the cut split a character.
        EXPECT_NE(static_cast<unsigned char>(c.name[prefix.size()]) & 0xC0, 0x80) << shown;
        EXPECT_LE(g.MeasureText(text, shown.c_str(), box), room + 0.01f);
        // And it is the longest such prefix: one more character would not fit.
        std::size_t next = prefix.size() + 1;
        while (next < c.name.size() && (static_cast<unsigned char>(c.name[next]) & 0xC0) == 0x80) ++next;
        // next has moved past one whole character: from a two-byte one at p it goes to p + 1,
        // finds an inner byte and stops at p + 2. The tail is measured along, since it takes up
        // room too.
        const std::string longer = c.name.substr(0, next) + tail;
        EXPECT_GT(g.MeasureText(text, longer.c_str(), box), room);
    }
    mStore.current = "Warm";
    mStore.modified = true;
    EXPECT_EQ(mBar->NameText(g), "Warm*");
    mStore.current = "";
    // modified is still true here, so this also shows that the mark is not added when there is no
    // preset.
    EXPECT_EQ(mBar->NameText(g), "no preset");
}

TEST_P(PresetBarOnScreen, WithNoPresetsTheArrowsAreDimAndDoNothing) {
    mStore = {};
    Attach();
    H().Draw();
    const IRECT prev = Zone(PresetBarControl::kZonePrevious);
    // The arrow's middle in the dim text colour over the bar's background.
    EXPECT_NEAR(H().Probe(prev.MW(), prev.MH()).g, 17 + (250 - 17) * 107 / 255, 6);
    ClickZone(PresetBarControl::kZonePrevious);
    ClickZone(PresetBarControl::kZoneNext);
    ClickZone(PresetBarControl::kZoneName);
    EXPECT_FALSE(H().UI().IsPopupMenuOpen());
    EXPECT_TRUE(mStore.calls.empty());

    mStore.user = {"Warm"};
    // The last click left the pointer in the name zone, and moving from zone to zone does not read
    // the lists. Going outside first makes the next move an entry, which finds "Warm" and enables
    // the arrow.
    H().MoveTo(5, 16);
    H().MoveTo(prev.MW(), prev.MH()); // entering a zone from outside them reads the lists again
    H().Draw();
    EXPECT_GT(H().Probe(prev.MW(), prev.MH()).g, 240) << "enabled and hovered";
}

TEST_P(PresetBarOnScreen, SureIsDrawnAsAWarningUntilThePointerLeaves) {
    Attach();
    const IRECT del = Zone(PresetBarControl::kZoneDelete);
    H().Draw();
    EXPECT_EQ(CountPixels(H(), del, Orange), 0);
    ClickZone(PresetBarControl::kZoneDelete);
    H().Tick();
    EXPECT_GT(CountPixels(H(), del, Orange), 20) << "the warning outline and text";
    // Moves at Delete's own height straight into the neighbouring zone, with no click, so leaving
    // the button is what disarms it.
    H().MoveTo(Zone(PresetBarControl::kZoneSaveAs).MW(), del.MH());
    EXPECT_FALSE(mBar->DeleteArmed());
    H().Tick();
    EXPECT_EQ(CountPixels(H(), del, Orange), 0);
    EXPECT_TRUE(mStore.calls.empty());
}

TEST_P(PresetBarOnScreen, SaveAndDeleteAreDimOnAFactoryPreset) {
    mStore.current = "Live vocals";
    mStore.currentFactory = true;
    Attach();
    H().Draw();
    const IRECT save = Zone(PresetBarControl::kZoneSave), saveAs = Zone(PresetBarControl::kZoneSaveAs);
    // Dim text reaches about 114 in green, far below the 200 that Bright asks for, so one bright
    // pixel means the button is drawn enabled.
    EXPECT_EQ(CountPixels(H(), save, Bright), 0) << "dim text only";
    EXPECT_GT(CountPixels(H(), saveAs, Bright), 5) << "Save as stays enabled";
    EXPECT_EQ(CountPixels(H(), Zone(PresetBarControl::kZoneDelete), Bright), 0);
}

TEST_P(PresetBarOnScreen, ItRedrawsWhenThePresetOrItsMarkChangeElsewhere) {
    Attach();
    // Takes up the first drawing, so that the next Tick shows the bar at rest.
    H().Tick();
    EXPECT_FALSE(H().Tick()) << "nothing changed";
    struct Case {
        const char* why;
        std::function<void(FakePresets&)> change;
    };
    // The changes add up, so their order matters: the second undoes the first, and the fourth
    // keeps the name "Cold" and changes only the factory flag.
    const Case cases[] = {
        {"the modified mark", [](FakePresets& s) { s.modified = true; }},
        {"the mark going", [](FakePresets& s) { s.modified = false; }},
        {"a host restore with another name", [](FakePresets& s) { s.current = "Cold"; }},
        {"the same name as a factory preset", [](FakePresets& s) { s.currentFactory = true; }},
        {"no preset", [](FakePresets& s) { s.current.clear(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        c.change(mStore);
        // No event reaches the bar, so it has to notice the change by asking its callbacks. The
        // second Tick shows that it remembers the new state and does not redraw forever.
        EXPECT_TRUE(H().Tick());
        EXPECT_FALSE(H().Tick());
    }
}

TEST_P(PresetBarOnScreen, TheKebabButtonGetsItsRectangle) {
    Attach();
    ClickZone(PresetBarControl::kZoneKebab);
    // The same numbers at both scales, so the callback gets base units and not pixels.
    EXPECT_EQ(mStore.calls, (std::vector<std::string>{"kebab 681,5,701,26"}));
}

// The names are spelled out because a test name may hold only letters, digits and underscores,
// which rules out "1.0". The suite's tests defined further down are run at both scales too.
INSTANTIATE_TEST_SUITE_P(Scales, PresetBarOnScreen, ::testing::Values(1.f, 2.f),
                         [](const ::testing::TestParamInfo<float>& i) { return i.param == 1.f ? "x1" : "x2"; });

} // namespace
} // namespace editortest

namespace editortest {
namespace {

// Pictures to look at: the bar with its menu open, hovered and armed, at both scales. Written
// only when ALVEMORNE_SCREENSHOT_DIR names a folder.
TEST(PresetBarScreenshots, MenuOpenAndDeleteArmed) {
    const char* dir = std::getenv("ALVEMORNE_SCREENSHOT_DIR");
    if (!dir) GTEST_SKIP() << "set ALVEMORNE_SCREENSHOT_DIR to write them";
    for (const float scale : {1.f, 2.f}) {
        EditorHarness h(scale, 720, 200);
        h.LoadFonts();
        h.UI().EnableMouseOver(true);
        FakePresets store;
        store.factory = {"Audience mics", "Live vocals"};
        store.user = {"Cold", "Warm", "A preset with a name far too long for the pill of the preset bar"};
        store.current = "Warm";
        store.modified = true;
        auto* bar = new PresetBarControl(kBarRect, {}, store.Callbacks(), store.Kebab());
        h.UI().AttachControl(bar, 4);
        const IRECT del = bar->GetZoneRects()[PresetBarControl::kZoneDelete];
        // One click arms Delete, so the first picture shows the warning. The later click on the
        // name disarms it and opens the menu.
        h.Click(del.MW(), del.MH());
        h.Draw();
        const std::string tag = scale == 1.f ? "x1" : "x2";
        EXPECT_TRUE(h.SavePng(std::string(dir) + "/preset-bar-armed-" + tag + ".png"));
        const IRECT name = bar->GetZoneRects()[PresetBarControl::kZoneName];
        h.Click(name.MW(), name.MH());
        const IRECT first = h.UI().GetPopupMenuItemRect(0, 0);
        // Resting on the first item opens the factory submenu, so the picture shows both levels.
        h.MoveTo(first.MW(), first.MH());
        h.Draw();
        EXPECT_TRUE(h.SavePng(std::string(dir) + "/preset-bar-menu-" + tag + ".png"));
        // The third user name is too long for the pill, so the last picture shows it cut, with the
        // modified mark. The click at y = 190 closes the menu and still lies inside the window,
        // which is 200 high.
        store.current = store.user[2];
        h.Click(700, 190);
        h.Draw();
        EXPECT_TRUE(h.SavePng(std::string(dir) + "/preset-bar-long-" + tag + ".png"));
    }
}

} // namespace
} // namespace editortest

namespace editortest {
namespace {

TEST_P(PresetBarOnScreen, AQuickSecondClickStepsAgainButNeverConfirmsADelete) {
    Attach();
    const IRECT next = Zone(PresetBarControl::kZoneNext);
    // The list is Audience mics, Live vocals, Cold, Warm. From Warm at 3, next wraps to (3 + 1) %
    // 4 = 0, and the second press starts from Warm again.
    H().DoubleClick(next.MW(), next.MH());
    EXPECT_EQ(mStore.calls, (std::vector<std::string>{"factory Audience mics", "factory Audience mics"}))
        << "two steps from Warm, the last (the fake's current preset stays Warm)";
    mStore.calls.clear();
    const IRECT del = Zone(PresetBarControl::kZoneDelete);
    H().DoubleClick(del.MW(), del.MH());
    EXPECT_TRUE(mBar->DeleteArmed()) << "the first press arms";
    EXPECT_TRUE(mStore.calls.empty()) << "the second press of the pair does not delete";
    // The armed state outlives the double click, so a separate single click is still enough to
    // confirm.
    H().Click(del.MW(), del.MH());
    EXPECT_EQ(mStore.calls, (std::vector<std::string>{"delete Warm"}));
}

} // namespace
} // namespace editortest
