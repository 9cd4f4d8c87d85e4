// The editor test kit.
#include "EditorHarness.h"

#include "Parameters.h"
#include "PngFile.h"

#include <cmath>
#include <cstdio>

namespace alvemorne::testing {

using namespace iplug::igraphics;

// ===================== Recording delegate =====================

RecordingDelegate::RecordingDelegate() : iplug::IEditorDelegate(plugin::kNumParams) {
    const auto& table = plugin::ParamTable();
    // The table is read by parameter index, so its order has to be that of the delegate's
    // parameters.
    for (int i = 0; i < plugin::kNumParams; ++i) plugin::InitParam(*GetParam(i), table[size_t(i)]);
    mCounts.assign(size_t(plugin::kNumParams), {});
    mOpen.assign(size_t(plugin::kNumParams), 0);
}

// Leaves mOpen alone, so a gesture in progress stays open. Its end would then count as 0 begins
// and 1 end and make GesturesBalanced false; clear between gestures.
void RecordingDelegate::ClearRecord() {
    mCounts.assign(mCounts.size(), {});
    mEvents.clear();
    mPerformsOutside = 0;
}

bool RecordingDelegate::GesturesBalanced() const {
    // The open count is checked as well because ClearRecord can wipe a begin: the counts then
    // agree at 0 and 0 while mOpen is still 1.
    for (size_t i = 0; i < mCounts.size(); ++i)
        if (mCounts[i].begins != mCounts[i].ends || mOpen[i] != 0) return false;
    return mPerformsOutside == 0;
}

void RecordingDelegate::BeginInformHostOfParamChange(int paramIdx) {
    // at() throws on an index out of range, before the unchecked access to mOpen below.
    ++mCounts.at(size_t(paramIdx)).begins;
    ++mOpen[size_t(paramIdx)];
    mEvents.push_back({EKind::Begin, paramIdx, 0.0});
}

void RecordingDelegate::SendParameterValueFromUI(int paramIdx, double normalizedValue) {
    // The base class does its normal work first; the record is an addition to it, not a
    // replacement.
    iplug::IEditorDelegate::SendParameterValueFromUI(paramIdx, normalizedValue);
    ++mCounts.at(size_t(paramIdx)).performs;
    // A perform with no open gesture for this parameter is counted apart, even if another
    // parameter's gesture is open.
    if (mOpen[size_t(paramIdx)] == 0) ++mPerformsOutside;
    mEvents.push_back({EKind::Perform, paramIdx, normalizedValue});
}

void RecordingDelegate::EndInformHostOfParamChange(int paramIdx) {
    ++mCounts.at(size_t(paramIdx)).ends;
    --mOpen[size_t(paramIdx)];
    mEvents.push_back({EKind::End, paramIdx, 0.0});
}

bool RecordingDelegate::PopupHostContextMenuForParam(int paramIdx, int, int) {
    ++mCounts.at(size_t(paramIdx)).contextMenus;
    mEvents.push_back({EKind::ContextMenu, paramIdx, 0.0});
    return true;
}

// ===================== Harness =====================

EditorHarness::EditorHarness(float scale, int baseW, int baseH) : EditorHarness(mDelegate, scale, baseW, baseH) {}

// The other constructor passes its own mDelegate by reference. Members are constructed before this
// body runs, so IGraphics receives a finished delegate.
EditorHarness::EditorHarness(iplug::IEditorDelegate& delegate, float scale, int baseW, int baseH) {
    mUI = std::make_unique<IGraphics>(delegate, baseW, baseH, 60, scale);
    // The surface takes its size from the graphics context, which must therefore exist first.
    auto platform = std::make_unique<OffscreenPlatform>(mUI->WindowWidth(), mUI->WindowHeight());
    // Taken before the move; mUI then owns the platform, and this pointer is valid only as long as
    // mUI lives.
    mPlatform = platform.get();
    mUI->SetPlatform(std::move(platform));
}

EditorHarness::~EditorHarness() { mUI.reset(); }

void EditorHarness::LoadFonts() {
    mUI->LoadFont("Roboto-Regular", "Roboto-Regular.ttf");
    mUI->LoadFont("RobotoCondensed-Bold", "RobotoCondensed-Bold.ttf");
}

void EditorHarness::MoveTo(float x, float y, const Mod& mod) { mUI->OnMouseMove(Px(x), Px(y), mod); }

void EditorHarness::Press(float x, float y, const Mod& mod) {
    // The pointer arrives without buttons first, so the control beneath sees a hover before the
    // press.
    mUI->OnMouseMove(Px(x), Px(y), Mod());
    mUI->OnMouseDown(Px(x), Px(y), mod, mNowMs);
}

void EditorHarness::Release(float x, float y, const Mod& mod) { mUI->OnMouseUp(Px(x), Px(y), mod); }

void EditorHarness::Click(float x, float y, const Mod& mod) {
    // Far enough from any earlier press that it stays a single click.
    AdvanceMs(1000);
    Press(x, y, mod);
    Release(x, y, mod);
}

void EditorHarness::DoubleClick(float x, float y) {
    AdvanceMs(1000);
    Press(x, y);
    Release(x, y);
    AdvanceMs(120);
    // Sent without Press, so no movement comes between the clicks. It is 120 ms after the first
    // press on the event clock.
    mUI->OnMouseDown(Px(x), Px(y), Left(), mNowMs);
    Release(x, y);
}

void EditorHarness::Drag(float x0, float y0, float x1, float y1, int steps, const Mod& mod) {
    AdvanceMs(1000);
    Press(x0, y0, mod);
    // Zero or negative steps become one movement straight to the end point.
    steps = std::max(1, steps);
    for (int i = 1; i <= steps; ++i) {
        // Runs from 1/steps to 1, so the last movement is at the end point: 0 to 100 in 4 steps
        // visits 25, 50, 75 and 100.
        const float t = float(i) / float(steps);
        mUI->OnMouseMove(Px(x0 + (x1 - x0) * t), Px(y0 + (y1 - y0) * t), mod);
    }
    Release(x1, y1, mod);
}

void EditorHarness::Wheel(float x, float y, float notches, const Mod& mod) {
    mUI->OnMouseMove(Px(x), Px(y), Mod());
    mUI->OnMouseWheel(Px(x), Px(y), mod, notches);
}

void EditorHarness::Leave() { mUI->OnMouseLeave(); }

bool EditorHarness::Key(IKeyPress::EKey key, bool shift, bool ctrl) {
    IKeyPress k;
    k.key = key;
    k.shift = shift;
    k.ctrl = ctrl;
    return mUI->OnKeyDown(k);
}

void EditorHarness::Type(const std::string& utf8) {
    for (size_t i = 0; i < utf8.size();) {
        size_t n = 1;
        // char may be signed; without the cast, bytes from 0x80 up could be negative and fail the
        // comparisons below.
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        // The lead byte gives the length, tested from the highest range down because 0xf0 would
        // pass the lower tests too. "é" starts with 0xc3 and takes 2 bytes.
        if (c >= 0xf0) n = 4;
        else if (c >= 0xe0) n = 3;
        else if (c >= 0xc0) n = 2;
        IKeyPress k;
        k.key = IKeyPress::kChar;
        k.utf8 = utf8.substr(i, n);
        mUI->OnKeyDown(k);
        i += n;
    }
}

void EditorHarness::AdvanceMs(uint64_t ms) {
    mNowMs += ms;
    mPlatform->SetNowMs(mNowMs);
}

void EditorHarness::AnswerNextMessageBox(int answer) {
    mPlatform->QueueModalStep([this, answer] {
        // Looked up inside the step, when the box is up and its buttons have a place. Queue the
        // answer before the action that opens the box.
        const IRECT r = mUI->GetMessageBoxButtonRect(answer);
        const float x = r.MW(), y = r.MH();
        mUI->OnMouseMove(Px(x), Px(y), Mod());
        AdvanceMs(1000);
        mUI->OnMouseDown(Px(x), Px(y), Left(), mNowMs);
        mUI->OnMouseUp(Px(x), Px(y), Left());
    });
}

void EditorHarness::AnswerNextMessageBoxWithKey(IKeyPress::EKey key) {
    mPlatform->QueueModalStep([this, key] { Key(key); });
}

void EditorHarness::SetParamFromHost(int paramIdx, double plainValue) {
    iplug::IParam* p = mUI->GetDelegate().GetParam(paramIdx);
    if (!p) return;
    // The controls take a normalized value, so the parameter converts the plain one. Nothing is
    // recorded, as this change does not come from the UI.
    p->Set(plainValue);
    mUI->SetParameterValueFromDelegate(paramIdx, p->GetNormalized());
}

std::vector<uint8_t> EditorHarness::Pixels(int& w, int& h) { return mPlatform->ReadPixels(w, h); }

Rgba EditorHarness::ProbePx(int px, int py) {
    int w = 0, h = 0;
    // No copy of the frame: tests probe many pixels.
    const uint8_t* p = mPlatform->FramePixels(w, h);
    // A position outside the frame gives all zeros, alpha included.
    if (!p || px < 0 || py < 0 || px >= w || py >= h) return {};
    // Four bytes per pixel, rows without gaps: pixel (3, 2) in a frame 720 wide starts at (2 * 720
    // + 3) * 4 = 5772.
    const uint8_t* q = p + (size_t(py) * size_t(w) + size_t(px)) * 4;
    return {q[0], q[1], q[2], q[3]};
}

Rgba EditorHarness::Probe(float x, float y) {
    // floor, not a plain cast: -0.5 becomes -1 and is rejected, where a cast would give pixel 0.
    // At scale 1.5, x 7 is 10.5 and reads pixel 10.
    return ProbePx(int(std::floor(Px(x))), int(std::floor(Px(y))));
}

bool EditorHarness::SavePng(const std::string& path) {
    int w = 0, h = 0;
    const std::vector<uint8_t> p = Pixels(w, h);
    return !p.empty() && iplug::igraphics::WritePng(path, p, w, h);
}

} // namespace alvemorne::testing
