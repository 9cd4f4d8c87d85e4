// What the graphics context draws over the controls: popup menus, the one-line text entry and
// message boxes. Each holds its own geometry and decisions (what is hit, what a key does); the
// graphics context routes events to the topmost one and reports the outcome to the control.
// Base units; UI thread.
#pragma once

#include "IGraphicsStructs.h"
#include "IPopupMenu.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace iplug::igraphics {

class IGraphics;
class IControl;

// An open popup menu with its open submenus, one panel each.
class MenuOverlay {
public:
    static constexpr float kItemHeight = 22.f;
    static constexpr float kSeparatorHeight = 9.f;
    static constexpr float kPadding = 4.f;  // above the first and below the last item
    static constexpr float kMargin = 4.f;   // kept free at the window's edges
    static constexpr float kMinWidth = 120.f;
    static constexpr float kTextInset = 22.f; // room for the tick
    static constexpr float kArrowRoom = 22.f; // room for a submenu's arrow
    static constexpr float kScrollArrowHeight = 14.f;
    static constexpr int kHitScrollUp = -2, kHitScrollDown = -3;

    struct Panel {
        IPopupMenu* mMenu = nullptr;
        IRECT mRect;       // the visible panel
        int mHover = -1;   // item under the pointer or the keys
        int mFirst = 0;    // first visible item when the panel scrolls
        int mParentItem = -1; // the item of the panel below that opened this one
        bool mScrolls = false; // too long for the window: scroll arrows at both ends
    };

    // The outcome of an event.
    struct Result {
        bool mClosed = false;         // the menu is done (chosen or dismissed)
        IPopupMenu* mChosen = nullptr; // the (sub)menu of the chosen item; null when dismissed
    };

    // textWidth(str): the width of an item text in the menu's style.
    MenuOverlay(IControl& control, IPopupMenu& menu, const IRECT& anchor, int valIdx, float windowW, float windowH,
                const std::function<float(const std::string&)>& textWidth);

    // The menu opened during a press at (x, y): the release of that press at the same place
    // chooses nothing, even when the menu had to cover its anchor.
    void SetOpeningPress(float x, float y);
    Result OnMouseDown(float x, float y);
    Result OnMouseUp(float x, float y);
    void OnMouseMove(float x, float y);
    void OnMouseWheel(float x, float y, float d);
    Result OnKey(const IKeyPress& key);
    void Draw(IGraphics& g) const;

    IControl& GetControl() const { return mControl; }
    int GetValIdx() const { return mValIdx; }
    const std::vector<Panel>& Panels() const { return mPanels; }
    // An item's rectangle in an open panel; empty when it is scrolled away or not there.
    IRECT ItemRect(int level, int item) const;
    static IText ItemText();

private:
    struct Hit {
        int level = -1;
        int item = -1;
    };
    Hit HitTest(float x, float y) const;
    void OpenPanel(IPopupMenu& menu, const IRECT& anchor, bool beside);
    void OpenSubmenuOf(int level, int item);
    Result Choose(int level, int item);
    float ItemHeight(const IPopupMenu::Item& item) const;
    void ScrollIntoView(Panel& p, int item);
    int NextSelectable(const Panel& p, int from, int dir) const;

    IControl& mControl;
    int mValIdx;
    float mWindowW, mWindowH;
    std::function<float(const std::string&)> mTextWidth;
    std::vector<Panel> mPanels;
    bool mPressInside = false;
    bool mOpeningPress = false;
    float mOpeningX = 0, mOpeningY = 0;
};

// The one-line text entry: UTF-8 text, a caret, a selection and a length limit in characters.
class TextEntryOverlay {
public:
    // glyphX(text, index): x of the caret before byte index of text in the entry (base units).
    TextEntryOverlay(IControl& control, const IText& style, const IRECT& bounds, const std::string& text,
                     int maxChars, int valIdx);

    enum class EOutcome { None, Commit, Cancel };

    EOutcome OnKey(const IKeyPress& key);
    // The pointer at a byte position (the graphics context finds it from the glyphs).
    void PressAt(size_t pos, bool extend);
    void DragTo(size_t pos);
    // Types text in place of the selection, as far as the limit allows.
    void Insert(const std::string& utf8);

    const std::string& Text() const { return mText; }
    size_t Caret() const { return mCaret; }
    size_t SelectionStart() const { return std::min(mAnchor, mCaret); }
    size_t SelectionEnd() const { return std::max(mAnchor, mCaret); }
    bool HasSelection() const { return mAnchor != mCaret; }
    IControl& GetControl() const { return mControl; }
    const IText& Style() const { return mStyle; }
    const IRECT& Bounds() const { return mBounds; }
    int GetValIdx() const { return mValIdx; }
    int MaxChars() const { return mMaxChars; }

    // Characters (code points) of a UTF-8 text.
    static int CountChars(const std::string& s);

private:
    void DeleteSelection();
    size_t PrevChar(size_t pos) const;
    size_t NextChar(size_t pos) const;

    IControl& mControl;
    IText mStyle;
    IRECT mBounds;
    std::string mText;
    size_t mCaret = 0;
    size_t mAnchor = 0;
    int mMaxChars;
    int mValIdx;
};

// A modal box: a caption, a text and OK or Yes/No buttons over a dimmed editor.
class MessageBoxOverlay {
public:
    // lines: the text broken to fit; measured by the graphics context.
    MessageBoxOverlay(std::string text, std::string caption, int type, float windowW, float windowH,
                      const std::function<std::vector<std::string>(const std::string&, float)>& wrap);

    void OnMouseDown(float x, float y);
    void OnMouseUp(float x, float y);
    void OnMouseMove(float x, float y);
    bool OnKey(const IKeyPress& key);
    void Draw(IGraphics& g) const;

    // 0 while unanswered, else kMessageBoxAnswerOk, kMessageBoxYes or kMessageBoxNo.
    int Answer() const { return mAnswer; }
    void AnswerWithDefault(); // the editor went away: No or OK
    IRECT ButtonRect(int answer) const;

private:
    int ButtonAt(float x, float y) const;

    std::string mCaption;
    std::vector<std::string> mLines;
    int mType;
    IRECT mBox;
    int mAnswer = 0;
    int mPressed = 0; // the button pressed, answered when released over it
    int mHover = 0;
};

} // namespace iplug::igraphics
