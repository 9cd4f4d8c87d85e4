// The learn pill in the editor's top row: it shows the state of learning (idle, learning from
// the input with its progress, analysing a reference file, a target in use) and opens the learn
// menu. It knows nothing of the plug-in: its state and every action come through callbacks.
// UI thread only.
#pragma once

#include "IControl.h"
#include "IGraphicsStructs.h"
#include "IPopupMenu.h"
#include "TargetFile.h"

#include <functional>
#include <string>
#include <vector>

class LearnPillControl : public iplug::igraphics::IControl {
public:
    using IColor = iplug::igraphics::IColor;
    using IRECT = iplug::igraphics::IRECT;
    using IText = iplug::igraphics::IText;
    using IGraphics = iplug::igraphics::IGraphics;
    using IMouseMod = iplug::igraphics::IMouseMod;
    using IPopupMenu = iplug::igraphics::IPopupMenu;
    using SavedTarget = alvemorne::offline::SavedTarget;

    struct State {
        bool learning = false;         // learning from the input runs
        bool hasLearnedTarget = false; // the engine has a target, learned or loaded
        bool analysingFile = false;    // a reference file is being analysed
        float progress = 0.f;          // input learning, 0..1
    };

    // An empty member makes its entry do nothing; an empty mGetState reads as the idle state.
    struct Callbacks {
        std::function<State()> mGetState;
        std::function<void()> mLearnFromInput;
        std::function<void()> mLearnFromFile;
        std::function<void()> mCancelLearning;
        std::function<void()> mClearLearnedTarget;
        std::function<std::vector<SavedTarget>()> mListUserTargets;
        std::function<std::vector<SavedTarget>()> mListFactoryTargets;
        std::function<std::string()> mSuggestTargetName;
        std::function<void(const SavedTarget&)> mLoadTarget;
        std::function<void(const std::string& name)> mSaveTarget;
        std::function<void(const SavedTarget&)> mDeleteTarget;
    };

    // Menu tags of the target items: base plus the index in the list the menu was built from.
    // The ranges stay apart while there are fewer than 10,000 user targets.
    static constexpr int kLoadTargetTagBase = 10000;
    static constexpr int kDeleteTargetTagBase = 20000;
    static constexpr int kFactoryTargetTagBase = 30000;
    static constexpr int kNameEntryLength = 80;

    // The menu's texts ("…" is U+2026).
    static constexpr const char* kLearnFromInputText = "Learn from input";
    static constexpr const char* kLearnFromFileText = "Learn from reference file\xE2\x80\xA6";
    static constexpr const char* kFactoryTargetsText = "Factory targets";
    static constexpr const char* kLoadTargetText = "Load target";
    static constexpr const char* kSaveTargetText = "Save target\xE2\x80\xA6";
    static constexpr const char* kDeleteTargetText = "Delete target";
    static constexpr const char* kCancelLearningText = "Cancel learning";
    static constexpr const char* kClearTargetText = "Clear learned target (use the balanced target)";

    LearnPillControl(const IRECT& bounds, const IText& label, const IText& entry, const IColor& accent,
                     Callbacks callbacks);

    void OnMouseDown(float x, float y, const IMouseMod& mod) override;
    // A press soon after the last one opens the menu too.
    void OnMouseDblClick(float x, float y, const IMouseMod& mod) override { OnMouseDown(x, y, mod); }
    void OnPopupMenuSelection(IPopupMenu* menu, int valIdx) override;
    void OnTextEntryCompletion(const char* str, int valIdx) override;
    void Draw(IGraphics& g) override;
    // The state is the plug-in's live one: redrawn on every display tick.
    bool IsDirty() override { return true; }

    State GetState() const;
    // "LEARNING 43%", "ANALYSING", "LEARNED" or "LEARN TARGET".
    static std::string Label(const State& s);
    static bool Active(const State& s) { return s.learning || s.hasLearnedTarget || s.analysingFile; }
    // The status dot's colour: the accent when active, its alpha following the progress while
    // learning; else the idle dot colour.
    IColor DotColour(const State& s) const;
    IRECT DotRect() const;
    // Fills the menu (and the lists it indexes) from the state and fresh lists.
    void BuildMenu();
    // The rectangle of the save-name entry: 300 wide, flush with the pill's right edge.
    IRECT EntryRect() const;

    IPopupMenu& GetMenu() { return mMenu; }
    const std::vector<SavedTarget>& GetMenuUserTargets() const { return mUserTargets; }
    const std::vector<SavedTarget>& GetMenuFactoryTargets() const { return mFactoryTargets; }

    static constexpr IColor kFill{255, 20, 20, 20};
    static constexpr IColor kIdleBorder{56, 250, 250, 250};
    static constexpr IColor kActiveBorder{107, 250, 250, 250};
    static constexpr IColor kIdleDot{56, 250, 250, 250};

private:
    void OpenNameEntry();

    IText mText;
    IText mEntryText;
    IColor mAccent;
    Callbacks mCallbacks;
    IPopupMenu mMenu;
    std::vector<SavedTarget> mUserTargets;
    std::vector<SavedTarget> mFactoryTargets;
};
