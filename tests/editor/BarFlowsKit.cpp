/*
 * Builds the plug-in, opens and closes its editor around it, and turns menu and button choices
 * into mouse events. The plug-in lives for a whole test, while the harness can be replaced; mBar
 * and mPill point into the current editor and end with it. Work moves on only when Tick runs
 * audio, idle and display in turn. Message boxes pass through a hook that records them before the
 * editor shows them.
 */
#include "BarFlowsKit.h"

#include "EditorHooks.h"
#include "EditorLink.h"
#include "IControls.h"
#include "TestFiles.h"

#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>

namespace editortest {

using namespace iplug::igraphics;
using alvemorne::plugin::Alvemorne;
using ostravelle::controls::PresetBarControl;

void BarFlows::SetUp() {
    mData.TurnUpdatesOff();
    mPlugin = std::make_unique<Alvemorne>(iplug::InstanceInfo{});
    alvemorne::plugin::InstallEditor(*mPlugin);
    // The module's own box, recorded on the way.
    mPlugin->SetMessageBoxHook([this](const std::string& text, const std::string& caption, int type) {
        // Recorded before the box opens, because showing it blocks; a step that runs inside the
        // box already finds it in the list.
        mShown.push_back({text, caption, type});
        alvemorne::plugin::EditorBridge* bridge = mPlugin->GetEditorBridge();
        IGraphics* ui = mPlugin->GetUI();
        // With no editor open there is nobody to ask, and the answer is 0.
        return bridge && ui ? bridge->ShowMessageBox(*ui, text, caption, type) : 0;
    });
    mPlugin->OnReset();
    OpenEditor();
}

void BarFlows::OpenEditor(float scale) {
    mHarness = std::make_unique<alvemorne::testing::EditorHarness>(*mPlugin, scale);
    mPlugin->AttachEditor(iplug::vst3::MakeEditorLink(H().UI()));
    mPlugin->LayoutUI(&H().UI());
    mPlugin->SendCurrentParamValuesFromDelegate();
    mBar = H().UI().GetControlWithTag(alvemorne::plugin::kCtrlTagPresetBar)->As<PresetBarControl>();
    // Takes the first pill among the controls. The search runs only if mPill is null on entry,
    // which CloseEditor sees to.
    for (int i = 0; i < H().UI().NControls() && !mPill; ++i) mPill = H().UI().GetControl(i)->As<LearnPillControl>();
    ASSERT_NE(mBar, nullptr);
    ASSERT_NE(mPill, nullptr);
    Tick();
}

// The editor goes first because the harness is built on the plug-in.
void BarFlows::TearDown() {
    CloseEditor();
    mPlugin.reset();
}

void BarFlows::CloseEditor() {
    // Makes a second call harmless, so TearDown works after a test that closed the editor itself.
    if (!mHarness) return;
    H().UI().CloseWindow();
    mPlugin->DetachEditor();
    mHarness.reset();
    mBar = nullptr;
    mPill = nullptr;
}

void BarFlows::RunBlock() {
    constexpr int kFrames = 64;
    double in[2][kFrames] = {}, out[2][kFrames] = {};
    double* ins[2] = {in[0], in[1]};
    double* outs[2] = {out[0], out[1]};
    mPlugin->ProcessBlock(ins, outs, kFrames);
}

void BarFlows::Tick() {
    // The block comes before the idle tick, so what the audio side publishes is seen in the same
    // round.
    RunBlock();
    mPlugin->OnIdle();
    if (mHarness) H().Tick();
}

void BarFlows::WaitForReference() {
    // The deadline turns a worker that hangs into a failed test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (mPlugin->GetReferenceStatus() == alvemorne::plugin::kReferenceRunning &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_NE(mPlugin->GetReferenceStatus(), alvemorne::plugin::kReferenceRunning) << "the analysis never ended";
    // What the first tick's idle hands over can reach the engine only in the second tick's block.
    Tick();
    Tick();
}

void BarFlows::ClickZone(int zone) {
    const IRECT r = mBar->GetZoneRects()[zone];
    H().Click(r.MW(), r.MH());
}

void BarFlows::ClickMenuItem(int level, int item) {
    const IRECT r = H().UI().GetPopupMenuItemRect(level, item);
    // An item that is not shown has an empty rectangle, and a click at its centre would land
    // somewhere unrelated.
    ASSERT_FALSE(r.Empty()) << "item " << item << " of level " << level << " is not shown";
    if (level > 0) {
        // Along the parent item first, so the submenu stays open on the way.
        H().MoveTo(r.MW(), r.MH());
    }
    H().Click(r.MW(), r.MH());
}

int BarFlows::LearnMenuIndex(const std::string& text) {
    IPopupMenu& menu = mPill->GetMenu();
    for (int i = 0; i < menu.NItems(); ++i)
        if (menu.GetItem(i)->GetText() == text) return i;
    return -1;
}

void BarFlows::ChooseLearnItem(const std::string& text, int sub) {
    const IRECT pill = mPill->GetRECT();
    H().Click(pill.MW(), pill.MH());
    ASSERT_TRUE(H().UI().IsPopupMenuOpen());
    // The lookup comes after the click that opens the menu, and it needs the exact text.
    const int index = LearnMenuIndex(text);
    ASSERT_GE(index, 0) << "no item " << text;
    if (sub < 0) {
        ClickMenuItem(0, index);
        return;
    }
    const IRECT parent = H().UI().GetPopupMenuItemRect(0, index);
    H().MoveTo(parent.MW(), parent.MH());
    ClickMenuItem(1, sub);
}

std::string BarFlows::NameShown() { return mBar->NameText(H().UI()); }

std::string BarFlows::StatusLine() {
    IControl* c = H().UI().GetControlWithTag(alvemorne::plugin::kCtrlTagStatus);
    ITextControl* t = c ? c->As<ITextControl>() : nullptr;
    return t ? t->GetStr() : "";
}

void BarFlows::WriteText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    // Binary mode keeps line ends as written on every platform.
    std::ofstream(file, std::ios::binary) << text;
}

std::vector<std::string> BarFlows::FileNames(const fs::path& folder) {
    std::vector<std::string> names;
    if (fs::exists(folder))
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // Directory order is unspecified, so the names are sorted for comparison.
    std::sort(names.begin(), names.end());
    return names;
}

void BarFlows::WriteNoiseWav(const fs::path& file) {
    alvemorne::test::AudioData audio;
    audio.sampleRate = 44100;
    audio.channels = 1;
    unsigned state = 7;
    audio.interleaved.resize(5 * 44100);
    for (double& v : audio.interleaved) {
        state = state * 1664525u + 1013904223u;
        // The fixed seed gives the same noise every run. The upper 24 bits become 0 .. 1, then
        // -0.2 .. 0.2; a state of 2^31 gives 0.5 and so 0.
        v = 0.2 * (double(state >> 8) / double(1u << 24) * 2.0 - 1.0);
    }
    std::string error;
    ASSERT_TRUE(alvemorne::test::WriteWavFile(file.string(), audio, error)) << error;
}

} // namespace editortest
