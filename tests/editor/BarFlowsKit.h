// The real plug-in with its editor drawn offscreen, as the module makes it, driven by scripted
// events: the preset bar, the learn pill and the real message boxes of their flows, in a data
// folder of the test's own.
#pragma once

#include "Alvemorne.h"
#include "EditorHarness.h"
#include "LearnPillControl.h"
#include "PresetBarControl.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace editortest {

namespace fs = std::filesystem;

struct ShownBox {
    std::string text, caption;
    int type = 0;
};

class BarFlows : public ::testing::Test {
public:
    using Zone = ostravelle::controls::PresetBarControl::Zone;

    void SetUp() override;
    void TearDown() override;
    // Opens the editor as the view does: a graphics context on the plug-in, its layout, values.
    void OpenEditor(float scale = 1.f);
    // Closes it as the view does (the plug-in lives on).
    void CloseEditor();

    // One block of silence, so handed-over targets reach the engine and come back published.
    void RunBlock();
    // A block, then an idle tick and a display tick.
    void Tick();
    // Waits for the reference worker (at most 60 s), then ticks.
    void WaitForReference();

    void ClickZone(int zone);
    // Opens the learn menu and clicks an item (level 0), or an item of the submenu of that
    // item (level 1) when sub is given.
    void ChooseLearnItem(const std::string& text, int sub = -1);
    void ClickMenuItem(int level, int item);
    // The index of the open menu's item with that text at level 0, or -1.
    int LearnMenuIndex(const std::string& text);

    std::string NameShown();
    LearnPillControl::State PillState() const { return mPill->GetState(); }
    std::string PillLabel() const { return LearnPillControl::Label(PillState()); }
    std::string StatusLine();
    double Param(int index) const { return mPlugin->GetParam(index)->Value(); }

    static void WriteText(const fs::path& file, const std::string& text);
    static std::vector<std::string> FileNames(const fs::path& folder);
    // Five seconds of white noise at 44.1 kHz.
    static void WriteNoiseWav(const fs::path& file);

    alvemorne::test::TempDataHome mData;
    std::unique_ptr<alvemorne::plugin::Alvemorne> mPlugin;
    std::unique_ptr<alvemorne::testing::EditorHarness> mHarness;
    ostravelle::controls::PresetBarControl* mBar = nullptr;
    LearnPillControl* mPill = nullptr;
    std::vector<ShownBox> mShown;

    alvemorne::testing::EditorHarness& H() { return *mHarness; }
};

} // namespace editortest
