// The editor test kit: a graphics context on the offscreen surface with the real fonts, a
// delegate holding the plug-in's real parameter table that records what the host would see
// (begin, perform and end per parameter, context-menu requests), scripted pointer and key
// events in base units, scripted message-box answers, PNG screenshots and pixel probes.
#pragma once

#include "IGraphics.h"
#include "IEditorDelegate.h"
#include "OffscreenPlatform.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace alvemorne::testing {

// The plug-in's 56 parameters, and a record of the gestures the editor sends to the host.
class RecordingDelegate : public iplug::IEditorDelegate {
public:
    RecordingDelegate();

    struct Counts {
        int begins = 0;
        int performs = 0;
        int ends = 0;
        int contextMenus = 0;
    };
    enum class EKind { Begin, Perform, End, ContextMenu };
    struct Event {
        EKind kind;
        int param;
        double normalized; // for Perform
    };

    const Counts& CountsFor(int paramIdx) const { return mCounts.at(size_t(paramIdx)); }
    const std::vector<Event>& Events() const { return mEvents; }
    void ClearRecord();
    // Every begin has had its end and no perform came outside a gesture.
    bool GesturesBalanced() const;
    int PerformsOutsideGestures() const { return mPerformsOutside; }

    void BeginInformHostOfParamChange(int paramIdx) override;
    void SendParameterValueFromUI(int paramIdx, double normalizedValue) override;
    void EndInformHostOfParamChange(int paramIdx) override;
    bool PopupHostContextMenuForParam(int paramIdx, int x, int y) override;

private:
    std::vector<Counts> mCounts;
    std::vector<int> mOpen;
    std::vector<Event> mEvents;
    int mPerformsOutside = 0;
};

struct Rgba {
    int r = 0, g = 0, b = 0, a = 0;
};

class EditorHarness {
public:
    // The editor's base size at a draw scale, on a fresh offscreen surface.
    explicit EditorHarness(float scale = 1.f, int baseW = 720, int baseH = 532);
    // The same for a delegate of the test's own (the real plug-in), which must outlive the
    // harness; Delegate() then records nothing.
    explicit EditorHarness(iplug::IEditorDelegate& delegate, float scale = 1.f, int baseW = 720, int baseH = 532);
    ~EditorHarness();

    iplug::igraphics::IGraphics& UI() { return *mUI; }
    iplug::igraphics::OffscreenPlatform& Platform() { return *mPlatform; }
    RecordingDelegate& Delegate() { return mDelegate; }
    // Loads "Roboto-Regular" and "RobotoCondensed-Bold" as the layout does.
    void LoadFonts();

    // --- Pointer and keys, positions in base units (turned into pixels at the current scale) ---

    using Mod = iplug::igraphics::IMouseMod;
    static Mod Left() { return Mod(true); }
    static Mod Right() { return Mod(false, true); }

    void MoveTo(float x, float y, const Mod& mod = Mod());
    void Press(float x, float y, const Mod& mod = Left());
    void Release(float x, float y, const Mod& mod = Left());
    // Press and release; a second click through Click never counts as a double click.
    void Click(float x, float y, const Mod& mod = Left());
    void DoubleClick(float x, float y);
    // Press, steps movements along the line, release.
    void Drag(float x0, float y0, float x1, float y1, int steps = 8, const Mod& mod = Left());
    void Wheel(float x, float y, float notches, const Mod& mod = Mod());
    void Leave();
    bool Key(iplug::igraphics::IKeyPress::EKey key, bool shift = false, bool ctrl = false);
    // Each UTF-8 character as its own key press.
    void Type(const std::string& utf8);
    // The event clock (double clicks are timed on it).
    void AdvanceMs(uint64_t ms);

    // The next message box is answered by a click on its button (kMessageBoxYes, kMessageBoxNo or
    // kMessageBoxAnswerOk).
    void AnswerNextMessageBox(int answer);
    // The next message box is answered by a key (Return or Escape).
    void AnswerNextMessageBoxWithKey(iplug::igraphics::IKeyPress::EKey key);

    // A host or preset change of a parameter's plain value, shown by the controls bound to it.
    void SetParamFromHost(int paramIdx, double plainValue);

    // --- Frames, screenshots, probes ---

    bool Tick() { return mUI->OnDisplayTick(); }
    void Draw() { mUI->DrawFrame(); }
    // The last frame, in pixels.
    std::vector<uint8_t> Pixels(int& w, int& h);
    // The pixel at a base-unit position (its pixel at the current scale) of the last frame.
    Rgba Probe(float x, float y);
    Rgba ProbePx(int px, int py);
    // Writes the last frame as a PNG; false on failure.
    bool SavePng(const std::string& path);

private:
    float Px(float v) const { return v * mUI->GetTotalScale(); }

    RecordingDelegate mDelegate;
    std::unique_ptr<iplug::igraphics::IGraphics> mUI;
    iplug::igraphics::OffscreenPlatform* mPlatform = nullptr;
    uint64_t mNowMs = 10000;
};

} // namespace alvemorne::testing
