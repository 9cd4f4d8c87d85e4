// The editor's main menu behind the preset bar's kebab button: accent colours, window sizes,
// clearing the learned target, extra items (the update check) and the version. A hidden control
// that owns the menu, rebuilds it at every opening and carries out the choice through callbacks
// the layout fills. UI thread.
#pragma once

#include "IControl.h"
#include "IPopupMenu.h"

#include <functional>
#include <string>

class KebabMenuControl : public iplug::igraphics::IControl {
public:
    // Any member may be empty: its items then do nothing.
    struct Callbacks {
        std::function<float()> mGetWindowScale;
        std::function<void(float)> mSetWindowScale;
        std::function<int()> mGetAccentIndex;
        std::function<void(int)> mSetAccentIndex;
        std::function<bool()> mHasLearnedTarget;
        std::function<void()> mClearLearnedTarget;
        // Appends items at the end of the menu.
        std::function<void(iplug::igraphics::IPopupMenu&)> mAddExtraItems;
        // i: the chosen extra item, counted from the first one.
        std::function<void(int)> mOnExtraItem;
    };

    // Item positions of the menu.
    static constexpr int kFirstAccentItem = 0;
    static constexpr int kFirstWindowItem = 7;
    static constexpr int kClearTargetItem = 13;
    static constexpr int kFirstExtraItem = 15;
    // A window size is ticked while the scale lies this close to it.
    static constexpr float kWindowTickTolerance = 0.02f;

    KebabMenuControl(const iplug::igraphics::IRECT& bounds, Callbacks callbacks, const char* version = "");

    // Builds the menu and opens it at the anchor.
    void ShowMenu(const iplug::igraphics::IRECT& anchor);
    // Empties the menu and fills it from the callbacks' current answers.
    void BuildMenu();
    void OnPopupMenuSelection(iplug::igraphics::IPopupMenu* menu, int valIdx) override;
    void Draw(iplug::igraphics::IGraphics& /*g*/) override {}

    const iplug::igraphics::IPopupMenu& GetMenu() const { return mMenu; }

private:
    Callbacks mCallbacks;
    std::string mVersion;
    iplug::igraphics::IPopupMenu mMenu;
    int mNExtraItems = 0; // appended by mAddExtraItems at the last opening
};
