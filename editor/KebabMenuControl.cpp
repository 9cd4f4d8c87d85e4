// The kebab menu's items and choices.
#include "KebabMenuControl.h"

#include "AccentColours.h"
#include "EditorModel.h"
#include "IGraphics.h"

#include <cmath>
#include <iterator>

using namespace iplug::igraphics;
using alvemorne::plugin::kAccentColours;
using alvemorne::plugin::kWindowScales;

namespace {
// Fills one flat popup menu in which an item's position is its meaning, then turns the chosen
// position back into a callback. BuildMenu asks the callbacks for the current accent, scale and
// target and sets ticks and greying, ShowMenu opens the result, and OnPopupMenuSelection sorts the
// chosen index into ranges. Both ends rely on the same fixed positions, so an item added or moved
// in one must be matched in the other.
constexpr int kNAccents = int(std::size(kAccentColours));
constexpr int kNWindowScales = int(std::size(kWindowScales));
// Separators take an index too, hence each + 1: six accents at 0 to 5 and a separator at 6 put the
// window sizes at 7 to 11, and the separator at 12 puts the clear entry at 13.
static_assert(KebabMenuControl::kFirstWindowItem == kNAccents + 1);
static_assert(KebabMenuControl::kClearTargetItem == KebabMenuControl::kFirstWindowItem + kNWindowScales + 1);
} // namespace

KebabMenuControl::KebabMenuControl(const IRECT& bounds, Callbacks callbacks, const char* version)
    : IControl(bounds), mCallbacks(std::move(callbacks)), mVersion(version ? version : "") {
    Hide(true);
    SetIgnoreMouse(true);
}

void KebabMenuControl::BuildMenu() {
    using Item = IPopupMenu::Item;
    mMenu.Clear();
    const int accent = mCallbacks.mGetAccentIndex ? mCallbacks.mGetAccentIndex() : 0;
    for (int i = 0; i < kNAccents; ++i)
        mMenu.AddItem(new Item(kAccentColours[i].label, i == accent ? Item::kChecked : Item::kNoFlags));
    mMenu.AddSeparator();

    const float scale = mCallbacks.mGetWindowScale ? mCallbacks.mGetWindowScale() : 1.0f;
    for (const auto& w : kWindowScales)
        mMenu.AddItem(new Item(w.label, std::fabs(scale - w.factor) < kWindowTickTolerance ? Item::kChecked
                                                                                            : Item::kNoFlags));
    mMenu.AddSeparator();

    const bool learned = mCallbacks.mHasLearnedTarget && mCallbacks.mHasLearnedTarget();
    mMenu.AddItem(
        new Item("Clear learned target (use the balanced target)", learned ? Item::kNoFlags : Item::kDisabled));
    mMenu.AddSeparator();

    // The growth in item count gives the length of the extra range, so the version line added
    // after it stays outside what OnPopupMenuSelection accepts.
    const int before = mMenu.NItems();
    if (mCallbacks.mAddExtraItems) mCallbacks.mAddExtraItems(mMenu);
    mNExtraItems = mMenu.NItems() - before;

    mMenu.AddItem(new Item(("Alvemorne " + mVersion).c_str(), Item::kDisabled));
}

void KebabMenuControl::ShowMenu(const IRECT& anchor) {
    BuildMenu();
    if (IGraphics* g = GetUI()) g->CreatePopupMenu(*this, mMenu, anchor, 0);
}

void KebabMenuControl::OnPopupMenuSelection(IPopupMenu* menu, int /*valIdx*/) {
    if (!menu) return; // dismissed
    const int c = menu->GetChosenItemIdx();
    if (c >= kFirstAccentItem && c < kFirstAccentItem + kNAccents) {
        if (mCallbacks.mSetAccentIndex) mCallbacks.mSetAccentIndex(c - kFirstAccentItem);
    } else if (c >= kFirstWindowItem && c < kFirstWindowItem + kNWindowScales) {
        // Index 9 gives 9 - 7 = 2, the third window scale.
        if (mCallbacks.mSetWindowScale) mCallbacks.mSetWindowScale(kWindowScales[c - kFirstWindowItem].factor);
    } else if (c == kClearTargetItem) {
        if (mCallbacks.mClearLearnedTarget) mCallbacks.mClearLearnedTarget();
    } else if (c >= kFirstExtraItem && c < kFirstExtraItem + mNExtraItems) {
        if (mCallbacks.mOnExtraItem) mCallbacks.mOnExtraItem(c - kFirstExtraItem);
    }
}
