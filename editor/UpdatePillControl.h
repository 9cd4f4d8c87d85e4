// The notice right of the title while a newer version is available: "<version> AVAILABLE" in a
// pill that grows leftwards from the right edge of its rectangle and opens the update page when
// clicked. It polls the update check's change counter every display tick. UI thread.
#pragma once

#include "IControl.h"
#include "IPopupMenu.h"
#include "UpdateCheck.h"

#include <functional>
#include <string>

namespace ostravelle::controls {

class UpdatePillControl : public iplug::igraphics::IControl {
public:
    struct Style {
        iplug::igraphics::IColor mFill;
        iplug::igraphics::IColor mHoverFill;
        iplug::igraphics::IColor mLabelColour;
        iplug::igraphics::IText mText;
    };
    // Called with the new pill rectangle (all zero: no pill) whenever it changes.
    using RelayoutFunction = std::function<void(const iplug::igraphics::IRECT&)>;

    // updateCheck: not owned; it outlives every editor.
    UpdatePillControl(const iplug::igraphics::IRECT& bounds, const Style& style,
                      ostravelle::updates::UpdateCheck* updateCheck, RelayoutFunction onRelayout);

    void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
    void OnMouseOver(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
    void OnMouseOut() override;
    void OnResize() override;
    void Draw(iplug::igraphics::IGraphics& g) override;
    void SetText(const iplug::igraphics::IText& text) override;
    bool IsHit(float x, float y) const override;
    bool IsDirty() override;

    // Label, address and pill rectangle from the update check's available update.
    void Refresh();

    ostravelle::updates::UpdateCheck* GetUpdateCheck() const { return mUpdateCheck; }
    const iplug::igraphics::IRECT& PillRect() const { return mPillRect; }
    const std::string& Label() const { return mLabel; }
    const std::string& Url() const { return mUrl; }
    bool IsHover() const { return mHover; }
    // The pill for a label textWidth wide: (height x 2/3 + textWidth) wide, at most the bounds,
    // right-aligned in them.
    static iplug::igraphics::IRECT PillRectFor(const iplug::igraphics::IRECT& bounds, float textWidth);
    // What is drawn of the pill: a tenth of its height off the top and bottom.
    iplug::igraphics::IRECT DrawnPillRect() const;

private:
    Style mStyle;
    ostravelle::updates::UpdateCheck* mUpdateCheck;
    RelayoutFunction mOnRelayout;
    int mLastChangeCount = -1;
    iplug::igraphics::IRECT mPillRect;
    std::string mLabel;
    std::string mUrl;
    bool mHover = false;
};

// The title's rectangle beside a pill: the layout rectangle ending 10 units left of the pill, or
// the whole layout rectangle without one.
iplug::igraphics::IRECT TitleRectBesidePill(const iplug::igraphics::IRECT& titleLayoutRect,
                                            const iplug::igraphics::IRECT& pill);
// Moves the control with titleTag to TitleRectBesidePill and redraws everything; nothing without
// such a control.
void RelayoutTitle(iplug::igraphics::IGraphics& g, int titleTag, const iplug::igraphics::IRECT& titleLayoutRect,
                   const iplug::igraphics::IRECT& pill);

// The kebab menu's extra items, reaching the update check through the pill: "Check for updates",
// ticked while checks are on, then a separator.
void AddUpdateCheckItems(iplug::igraphics::IPopupMenu& menu, const UpdatePillControl& pill);
// Extra item 0 switches the checks over for every instance and redraws the pill; others do nothing.
void ChooseUpdateCheckItem(int item, UpdatePillControl& pill);

} // namespace ostravelle::controls
