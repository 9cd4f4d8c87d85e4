// The update pill's polling, geometry and drawing.
#include "UpdatePillControl.h"

#include "IGraphics.h"

#include <algorithm>

using namespace iplug::igraphics;

namespace ostravelle::controls {

// Shows a clickable notice while the update check reports an available version, and tells its
// owner when the space it takes changes. IsDirty compares the check's change counter with the last
// one seen and, on a difference, has Refresh rebuild label, address and rectangle. An all-zero
// mPillRect stands for no pill; hit testing, drawing and the title layout go by it. The free
// functions at the end fit the title beside the pill and serve the menu entry that switches the
// checks.
UpdatePillControl::UpdatePillControl(const IRECT& bounds, const Style& style, updates::UpdateCheck* updateCheck,
                                     RelayoutFunction onRelayout)
    : IControl(bounds), mStyle(style), mUpdateCheck(updateCheck), mOnRelayout(std::move(onRelayout)) {
    mText = mStyle.mText;
}

IRECT UpdatePillControl::PillRectFor(const IRECT& bounds, float textWidth) {
    // Bounds 200 wide and 30 high with text 100 wide give 20 + 100 = 120, so the pill takes the
    // right-hand 120 units; text wider than 180 is capped at the full 200.
    const float w = std::min(bounds.H() * 2.f / 3.f + textWidth, bounds.W());
    return {bounds.R - w, bounds.T, bounds.R, bounds.B};
}

IRECT UpdatePillControl::DrawnPillRect() const {
    const float h = mPillRect.H();
    return {mPillRect.L, mPillRect.T + 0.1f * h, mPillRect.R, mPillRect.B - 0.1f * h};
}

void UpdatePillControl::Refresh() {
    const std::optional<updates::AvailableUpdate> available =
        mUpdateCheck ? mUpdateCheck->Available() : std::optional<updates::AvailableUpdate>();
    mLabel.clear();
    mUrl.clear();
    IRECT n;
    if (available && GetUI()) {
        mLabel = available->mVersion + " AVAILABLE";
        mUrl = available->mUrl;
        IRECT box;
        n = PillRectFor(mRECT, GetUI()->MeasureText(mText, mLabel.c_str(), box));
    }
    // mPillRect is stored before the callback runs, so a callback that reads PillRect() gets the
    // new rectangle.
    if (!(n == mPillRect)) {
        mPillRect = n;
        if (mOnRelayout) mOnRelayout(n);
    }
}

bool UpdatePillControl::IsDirty() {
    // Without an update check the count equals the stored one and the base class alone decides.
    // The stored count starts at -1, so a first count of 0 already leads to a Refresh.
    const int count = mUpdateCheck ? mUpdateCheck->ChangeCount() : mLastChangeCount;
    if (count == mLastChangeCount) return IControl::IsDirty();
    mLastChangeCount = count;
    Refresh();
    return true;
}

bool UpdatePillControl::IsHit(float x, float y) const { return !mPillRect.AllZero() && mPillRect.Contains(x, y); }

void UpdatePillControl::OnMouseDown(float /*x*/, float /*y*/, const IMouseMod& /*mod*/) {
    if (!mUrl.empty() && GetUI()) GetUI()->OpenURL(mUrl.c_str());
}

void UpdatePillControl::OnMouseOver(float x, float y, const IMouseMod& mod) {
    const bool h = IsHit(x, y);
    if (h != mHover) {
        mHover = h;
        if (GetUI()) GetUI()->SetMouseCursor(h ? ECursor::HAND : ECursor::ARROW);
        SetDirty(false);
    }
    IControl::OnMouseOver(x, y, mod);
}

void UpdatePillControl::OnMouseOut() {
    if (mHover && GetUI()) GetUI()->SetMouseCursor(ECursor::ARROW);
    mHover = false;
    SetDirty(false);
    IControl::OnMouseOut();
}

void UpdatePillControl::OnResize() {
    // Clearing the rectangle first makes Refresh report an existing pill again even when it comes
    // out unchanged.
    mPillRect = {};
    Refresh();
}

void UpdatePillControl::SetText(const IText& text) {
    IControl::SetText(text);
    mPillRect = {};
    Refresh();
}

void UpdatePillControl::Draw(IGraphics& g) {
    if (mPillRect.AllZero()) Refresh(); // the first frame after construction or a resize
    if (mPillRect.AllZero()) return;
    const IRECT pill = DrawnPillRect();
    // The radius is a sixth of the drawn height: a pill 30 high is drawn 24 high with corners of
    // 4.
    g.FillRoundRect(mHover ? mStyle.mHoverFill : mStyle.mFill, pill, 0.8f * mPillRect.H() / 6.f);
    g.DrawText(mText.WithFGColor(mStyle.mLabelColour).WithAlign(EAlign::Center), mLabel.c_str(), pill);
}

IRECT TitleRectBesidePill(const IRECT& titleLayoutRect, const IRECT& pill) {
    if (pill.AllZero()) return titleLayoutRect;
    IRECT r = titleLayoutRect;
    r.R = pill.L - 10.f;
    return r;
}

void RelayoutTitle(IGraphics& g, int titleTag, const IRECT& titleLayoutRect, const IRECT& pill) {
    IControl* title = g.GetControlWithTag(titleTag);
    if (!title) return;
    title->SetMouseIsOver(false);
    title->SetTargetAndDrawRECTs(TitleRectBesidePill(titleLayoutRect, pill)); // runs its OnResize
    g.SetAllControlsDirty();
}

void AddUpdateCheckItems(IPopupMenu& menu, const UpdatePillControl& pill) {
    const updates::UpdateCheck* check = pill.GetUpdateCheck();
    const bool on = check && check->IsEnabled();
    using Item = IPopupMenu::Item;
    menu.AddItem(new Item("Check for updates", on ? Item::kChecked : Item::kNoFlags));
    menu.AddSeparator();
}

void ChooseUpdateCheckItem(int item, UpdatePillControl& pill) {
    updates::UpdateCheck* check = pill.GetUpdateCheck();
    // Item 0 is the entry AddUpdateCheckItems adds first, so the two functions must keep the same
    // order.
    if (item != 0 || !check) return;
    check->SetEnabled(!check->IsEnabled());
    pill.SetDirty(false);
}

} // namespace ostravelle::controls
