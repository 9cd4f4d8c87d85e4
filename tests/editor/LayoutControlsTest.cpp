// The controls in the real layout on the real plug-in, offscreen: which control stands where,
// and what the kebab menu, the update pill and the window sizes do through the editor model.
#include "Alvemorne.h"
#include "BandStripControl.h"
#include "CornerScaleControl.h"
#include "EditorHooks.h"
#include "EditorLayout.h"
#include "EditorLink.h"
#include "IControls.h"
#include "IGraphics.h"
#include "KebabMenuControl.h"
#include "LevelMeterControl.h"
#include "OffscreenPlatform.h"
#include "PillToggleControl.h"
#include "RightClickable.h"
#include "RingKnobControl.h"
#include "TempFolder.h"
#include "ThresholdHandle.h"
#include "UpdatePillControl.h"
#include "ValueCaptionControl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

using namespace iplug::igraphics;
using namespace alvemorne::plugin;
using ostravelle::controls::BandStripControl;
using ostravelle::controls::RightClickable;
using ostravelle::controls::UpdatePillControl;

namespace {

// The plug-in with its editor open offscreen, as the module's view opens it.
struct OpenEditor {
    explicit OpenEditor(float scale = 1.f) {
        data.TurnUpdatesOff();
        plugin = std::make_unique<Alvemorne>(iplug::InstanceInfo{});
        InstallEditor(*plugin);
        ui = std::make_unique<IGraphics>(*plugin, kEditorBaseWidth, kEditorBaseHeight, 60, scale);
        auto p = std::make_unique<OffscreenPlatform>(ui->WindowWidth(), ui->WindowHeight());
        surface = p.get();
        ui->SetPlatform(std::move(p));
        plugin->AttachEditor(iplug::vst3::MakeEditorLink(*ui));
        plugin->LayoutUI(ui.get());
        ui->DrawFrame();
    }
    ~OpenEditor() {
        plugin->DetachEditor();
        ui.reset();
    }
    template <class T>
    std::vector<T*> All() const {
        std::vector<T*> v;
        for (int i = 0; i < ui->NControls(); ++i)
            if (auto* c = ui->GetControl(i)->As<T>()) v.push_back(c);
        return v;
    }
    template <class T>
    T* One() const {
        const auto v = All<T>();
        return v.size() == 1 ? v.front() : nullptr;
    }
    // Opens the kebab menu as the preset bar's button does and chooses item i.
    void ChooseKebabItem(int i) {
        KebabMenuControl* k = One<KebabMenuControl>();
        k->ShowMenu(IRECT(688, 0, 720, 32));
        const IRECT r = ui->GetPopupMenuItemRect(0, i);
        const float s = ui->GetTotalScale();
        ui->OnMouseMove(r.MW() * s, r.MH() * s, IMouseMod());
        ui->OnMouseDown(r.MW() * s, r.MH() * s, IMouseMod(true), ++clicks * 1000);
        ui->OnMouseUp(r.MW() * s, r.MH() * s, IMouseMod(true));
    }

    alvemorne::test::TempDataHome data;
    std::unique_ptr<Alvemorne> plugin;
    std::unique_ptr<IGraphics> ui;
    OffscreenPlatform* surface = nullptr;
    uint64_t clicks = 100;
};

TEST(LayoutControls, EachControlWhereTheLayoutPutsIt) {
    OpenEditor e;
    IGraphics& g = *e.ui;
    auto* in = g.GetControlWithTag(kCtrlTagInputMeter)->As<LevelMeterControl>();
    auto* out = g.GetControlWithTag(kCtrlTagOutputMeter)->As<LevelMeterControl>();
    ASSERT_TRUE(in && out);
    EXPECT_EQ(in->TrackRect(), IRECT(58, 344, 72, 436));
    EXPECT_EQ(out->TrackRect(), IRECT(655, 344, 669, 436));
    ThresholdHandle* threshold = e.One<ThresholdHandle>();
    ASSERT_NE(threshold, nullptr);
    EXPECT_EQ(threshold->GetTargetRECT(), IRECT(18, 328, 92, 436));
    EXPECT_EQ(threshold->GetParamIdx(), kParamAnalysisThreshold);
    EXPECT_EQ(e.All<RingKnobControl>().size(), 6u);
    // Six knob captions and the two frequency captions, which take their own right clicks.
    EXPECT_EQ(e.All<ValueCaptionControl>().size(), 8u);
    const auto freq = e.All<RightClickable<ValueCaptionControl>>();
    ASSERT_EQ(freq.size(), 2u);
    EXPECT_EQ(freq[0]->GetParamIdx(), kParamHPFreq);
    EXPECT_EQ(freq[1]->GetParamIdx(), kParamLPFreq);
    const auto filters = e.All<RightClickable<PillToggleControl>>();
    ASSERT_EQ(filters.size(), 2u);
    EXPECT_EQ(filters[0]->GetRECT(), IRECT(28, 468, 90, 494));
    EXPECT_EQ(filters[1]->GetParamIdx(), kParamLPOn);
    // The bypass pill is the one pill that is not right-clickable: lit while processing.
    std::vector<PillToggleControl*> bypass;
    for (auto* p : e.All<PillToggleControl>())
        if (p->GetParamIdx() == kParamBypass) bypass.push_back(p);
    ASSERT_EQ(bypass.size(), 1u);
    EXPECT_TRUE(bypass[0]->IsLit());
    EXPECT_EQ(bypass[0]->ShownText(), "ACTIVE");
    BandStripControl* strip = e.One<BandStripControl>();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->GetRECT(), IRECT(112, 447, 608, 491));
    // Attach order: the strip after both filter pills, the captions after the strip, the corner last.
    auto index = [&](IControl* c) {
        for (int i = 0; i < g.NControls(); ++i)
            if (g.GetControl(i) == c) return i;
        return -1;
    };
    EXPECT_GT(index(strip), index(filters[1]));
    EXPECT_GT(index(freq[0]), index(strip));
    EXPECT_NE(g.GetControl(g.NControls() - 1)->As<CornerScaleControl>(), nullptr);
    EXPECT_GT(index(threshold), index(in));
    UpdatePillControl* pill = e.One<UpdatePillControl>();
    ASSERT_NE(pill, nullptr);
    EXPECT_EQ(pill->GetUpdateCheck(), e.plugin->GetUpdateCheck().get());
    KebabMenuControl* kebab = e.One<KebabMenuControl>();
    ASSERT_NE(kebab, nullptr);
    EXPECT_TRUE(kebab->IsHidden());
    EXPECT_LT(index(kebab), index(pill));
}

TEST(LayoutControls, WindowItemsTickTheModelsWindowScale) {
    OpenEditor e;
    struct Case {
        float drawScale;
        int ticked; // row, -1 none
    };
    // An integer division of the window width would read 1.26 as 1 and tick "Window 1x".
    for (const Case& c : {Case{1.f, 1}, Case{1.25f, 2}, Case{1.26f, 2}, Case{1.28f, -1}, Case{0.75f, 0},
                          Case{1.5f, 3}, Case{2.f, 4}, Case{1.9f, -1}}) {
        e.ui->Resize(kEditorBaseWidth, kEditorBaseHeight, c.drawScale, false);
        KebabMenuControl* k = e.One<KebabMenuControl>();
        k->BuildMenu();
        for (int row = 0; row < 5; ++row)
            EXPECT_EQ(k->GetMenu().GetItem(KebabMenuControl::kFirstWindowItem + row)->GetChecked(), row == c.ticked)
                << c.drawScale << " row " << row;
    }
}

TEST(LayoutControls, AWindowSizeChoiceResizesTheEditorAndAsksTheHost) {
    OpenEditor e;
    const int before = e.surface->ResizeRequests();
    e.ChooseKebabItem(KebabMenuControl::kFirstWindowItem + 3); // "Window 1.5x"
    EXPECT_FLOAT_EQ(e.ui->GetDrawScale(), 1.5f);
    EXPECT_EQ(e.ui->WindowWidth(), 1080);
    EXPECT_EQ(e.ui->WindowHeight(), 798);
    EXPECT_EQ(e.surface->ResizeRequests(), before + 1);
    e.ChooseKebabItem(KebabMenuControl::kFirstWindowItem); // "Window 0.75x"
    EXPECT_FLOAT_EQ(e.ui->GetDrawScale(), 0.75f);
    EXPECT_EQ(e.ui->WindowWidth(), 540);
}

TEST(LayoutControls, AnAccentChoiceRebuildsOnlyWhenTheAccentChanges) {
    OpenEditor e;
    e.plugin->SetAccentIndex(2);
    e.plugin->OnIdle(); // the rebuild for the change just made
    // A mark on a control of this build; a rebuild makes every control anew, without it.
    auto marked = [&] { return e.ui->GetControl(3)->GetTooltip() == "this build"; };
    e.ui->GetControl(3)->SetTooltip("this build");
    e.ChooseKebabItem(2); // "Orange", the current accent
    e.plugin->OnIdle();
    EXPECT_TRUE(marked()) << "no rebuild for the accent already shown";
    e.ChooseKebabItem(3); // "Blue"
    EXPECT_EQ(e.plugin->GetAccentIndex(), 3);
    EXPECT_TRUE(marked()) << "the rebuild waits for the idle tick";
    e.plugin->OnIdle();
    EXPECT_FALSE(marked());
    // The new controls carry the new accent: the bypass pill's lit dot is blue.
    e.ui->DrawFrame();
    for (auto* p : e.All<PillToggleControl>()) {
        if (p->GetParamIdx() == kParamBypass) {
            EXPECT_EQ(p->DotColour(), (IColor{255, 0, 184, 255}));
        }
    }
}

TEST(LayoutControls, KebabMenuOnTheModel) {
    OpenEditor e;
    KebabMenuControl* k = e.One<KebabMenuControl>();
    k->BuildMenu();
    const IPopupMenu& m = k->GetMenu();
    ASSERT_EQ(m.NItems(), 18);
    EXPECT_TRUE(m.GetItem(5)->GetChecked()); // "DAW color", the default accent
    EXPECT_FALSE(m.GetItem(KebabMenuControl::kClearTargetItem)->GetEnabled()); // no learned target
    EXPECT_EQ(m.GetItem(17)->GetText(), "Alvemorne 0.9.22");
    EXPECT_FALSE(m.GetItem(17)->GetEnabled());
    // "Check for updates": off (the marker is there); choosing it switches every instance on.
    EXPECT_EQ(m.GetItem(15)->GetText(), "Check for updates");
    EXPECT_FALSE(m.GetItem(15)->GetChecked());
    e.ChooseKebabItem(15);
    EXPECT_TRUE(e.plugin->GetUpdateCheck()->IsEnabled());
    k->BuildMenu();
    EXPECT_TRUE(k->GetMenu().GetItem(15)->GetChecked());
    e.ChooseKebabItem(15);
    EXPECT_FALSE(e.plugin->GetUpdateCheck()->IsEnabled());
}

TEST(LayoutControls, AnAnnouncedUpdateShowsThePillAndShortensTheTitle) {
    alvemorne::test::ScopedEnv feed("OSTRAVELLE_UPDATES_URL", "http://127.0.0.1:9/updates.json");
    OpenEditor e;
    auto& check = *e.plugin->GetUpdateCheck();
    ASSERT_TRUE(check.WriteCache(
        {ostravelle::updates::NowSeconds(), "{\"alvemorne\":{\"version\":\"1.2.0\",\"page\":\"/alvemorne\"}}"}));
    check.SetEnabled(true);
    e.ui->OnDisplayTick();
    UpdatePillControl* pill = e.One<UpdatePillControl>();
    EXPECT_EQ(pill->Label(), "1.2.0 AVAILABLE");
    EXPECT_EQ(pill->PillRect().R, 460);
    IControl* title = e.ui->GetControlWithTag(kCtrlTagTitle);
    EXPECT_EQ(title->GetRECT(), IRECT(28, 48, pill->PillRect().L - 10, 82));
    // Switched off from the menu: the pill goes and the title has its whole rectangle again.
    e.ChooseKebabItem(15);
    e.ui->OnDisplayTick();
    EXPECT_TRUE(pill->PillRect().AllZero());
    EXPECT_EQ(title->GetRECT(), kTitleRect);
}

} // namespace
