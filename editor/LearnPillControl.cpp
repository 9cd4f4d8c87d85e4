// The learn pill: its label and dot, the learn menu and what each entry does.
#include "LearnPillControl.h"

#include "IGraphics.h"

#include <algorithm>
#include <memory>

using iplug::igraphics::IColor;
using iplug::igraphics::IGraphics;
using iplug::igraphics::IMouseMod;
using iplug::igraphics::IPopupMenu;
using iplug::igraphics::IRECT;
using iplug::igraphics::IText;
using Item = IPopupMenu::Item;

// Draws a pill whose label, dot and border follow a state polled through a callback, and answers a
// press with a popup menu built on the spot. BuildMenu keeps the two target lists it filled the
// menu from, and OnPopupMenuSelection indexes those same lists by item tag or matches the fixed
// entries by their text. Saving takes one step more: its entry opens a text entry, and the
// completion hands the typed name to a callback.
LearnPillControl::LearnPillControl(const IRECT& bounds, const IText& label, const IText& entry, const IColor& accent,
                                   Callbacks callbacks)
    : IControl(bounds), mText(label), mEntryText(entry), mAccent(accent), mCallbacks(std::move(callbacks)) {
    SetText(label);
    SetTextEntryLength(kNameEntryLength);
}

LearnPillControl::State LearnPillControl::GetState() const {
    return mCallbacks.mGetState ? mCallbacks.mGetState() : State{};
}

std::string LearnPillControl::Label(const State& s) {
    // The order of the tests is the priority: running learning hides an analysis, and both hide a
    // target already in use.
    if (s.learning) {
        // Clamped before rounding to the nearest percent, so 0.426 reads 43% and a progress of 1.2
        // reads 100%.
        const float p = std::clamp(s.progress, 0.f, 1.f);
        return "LEARNING " + std::to_string(int(p * 100.f + 0.5f)) + "%";
    }
    if (s.analysingFile) return "ANALYSING";
    if (s.hasLearnedTarget) return "LEARNED";
    return "LEARN TARGET";
}

IColor LearnPillControl::DotColour(const State& s) const {
    if (!Active(s)) return kIdleDot;
    // Analysing and a target in use keep the accent's own alpha; only learning replaces it, so a
    // progress of 0.5 gives int(182.5) = 182.
    IColor c = mAccent;
    // 110 at the start of learning, 255 when done.
    if (s.learning) c.A = int(110.f + 145.f * std::clamp(s.progress, 0.f, 1.f));
    return c;
}

IRECT LearnPillControl::DotRect() const {
    // The inset follows the corner radius to keep the dot clear of the rounded end: a pill 20 high
    // has r = 10, so the dot starts 6 from the left edge.
    const float r = 0.5f * mRECT.H();
    const float left = mRECT.L + 0.6f * r;
    return {left, mRECT.MH() - 2.5f, left + 5.f, mRECT.MH() + 2.5f};
}

IRECT LearnPillControl::EntryRect() const { return {mRECT.R - 300.f, mRECT.T + 3.f, mRECT.R, mRECT.B - 3.f}; }

void LearnPillControl::Draw(IGraphics& g) {
    // Read once, so that border, dot and label of one frame show the same state.
    const State s = GetState();
    const bool active = Active(s);
    const float r = 0.5f * mRECT.H();
    g.FillRoundRect(kFill, mRECT, r);
    g.DrawRoundRect(active ? kActiveBorder : kIdleBorder, mRECT, r, 1.f);
    const IRECT dot = DotRect();
    g.FillEllipse(DotColour(s), dot);
    const std::string label = Label(s);
    g.DrawText(mText, label.c_str(), {dot.R, mRECT.T, mRECT.R - 0.6f * r, mRECT.B});
}

void LearnPillControl::BuildMenu() {
    const State s = GetState();
    const bool busy = s.learning || s.analysingFile;
    // While learning or an analysis runs, entries that would start another one, load a target or
    // save one are greyed. Deleting a saved target and cancelling stay open.
    const int busyFlag = busy ? Item::kDisabled : Item::kNoFlags;
    mMenu.Clear();
    mMenu.AddItem(kLearnFromInputText, -1, busyFlag);
    mMenu.AddItem(kLearnFromFileText, -1, busyFlag);
    mMenu.AddSeparator();

    // Kept in a member because the item tags are indexes into it; the third factory target gets
    // tag 30002.
    mFactoryTargets = mCallbacks.mListFactoryTargets ? mCallbacks.mListFactoryTargets() : std::vector<SavedTarget>{};
    auto factory = std::make_unique<IPopupMenu>();
    for (int i = 0; i < int(mFactoryTargets.size()); ++i)
        factory->AddItem(new Item(mFactoryTargets[i].mName.c_str(), busyFlag, kFactoryTargetTagBase + i));
    // release() hands the submenu over to the menu item, which owns it from here on.
    Item* factoryItem = mMenu.AddItem(kFactoryTargetsText, factory.release());
    // An empty list leaves the entry visible but greyed, so the menu keeps its shape.
    factoryItem->SetEnabled(!mFactoryTargets.empty() && !busy);

    // Scanned again on every press, so files added or removed outside show at once.
    mUserTargets = mCallbacks.mListUserTargets ? mCallbacks.mListUserTargets() : std::vector<SavedTarget>{};
    auto load = std::make_unique<IPopupMenu>();
    auto remove = std::make_unique<IPopupMenu>();
    for (int k = 0; k < int(mUserTargets.size()); ++k) {
        load->AddItem(new Item(mUserTargets[k].mName.c_str(), busyFlag, kLoadTargetTagBase + k));
        remove->AddItem(new Item(mUserTargets[k].mName.c_str(), Item::kNoFlags, kDeleteTargetTagBase + k));
    }
    Item* loadItem = mMenu.AddItem(kLoadTargetText, load.release());
    loadItem->SetEnabled(!mUserTargets.empty() && !busy);
    mMenu.AddItem(kSaveTargetText, -1, !s.hasLearnedTarget || busy ? Item::kDisabled : Item::kNoFlags);
    Item* deleteItem = mMenu.AddItem(kDeleteTargetText, remove.release());
    deleteItem->SetEnabled(!mUserTargets.empty());

    // One closing entry serves two cases: while learning runs it cancels, even if a target is
    // already in use, and otherwise it clears the target. An idle pill without a target gets
    // neither.
    if (s.learning || s.hasLearnedTarget) {
        mMenu.AddSeparator();
        mMenu.AddItem(s.learning ? kCancelLearningText : kClearTargetText);
    }
}

void LearnPillControl::OnMouseDown(float /*x*/, float /*y*/, const IMouseMod& /*mod*/) {
    BuildMenu();
    if (IGraphics* ui = GetUI()) ui->CreatePopupMenu(*this, mMenu, mRECT, 0);
}

void LearnPillControl::OnPopupMenuSelection(IPopupMenu* menu, int /*valIdx*/) {
    if (!menu) return; // dismissed
    const Item* item = menu->GetChosenItem();
    if (!item) return;
    // The lists are the ones the menu was built from: a file removed since is still offered,
    // and the flow reports what happened to it.
    const int tag = item->GetTag();
    // The list sizes close each tag range, so an index is known to be valid before it is used: tag
    // 20001 reaches mUserTargets[1] only if at least two user targets were listed.
    const int nFactory = int(mFactoryTargets.size()), nUser = int(mUserTargets.size());
    // Tags are tried before texts, so a saved target named like one of the fixed entries still
    // goes to its own list.
    if (tag >= kFactoryTargetTagBase && tag < kFactoryTargetTagBase + nFactory) {
        if (mCallbacks.mLoadTarget) mCallbacks.mLoadTarget(mFactoryTargets[tag - kFactoryTargetTagBase]);
        return;
    }
    if (tag >= kLoadTargetTagBase && tag < kLoadTargetTagBase + nUser) {
        if (mCallbacks.mLoadTarget) mCallbacks.mLoadTarget(mUserTargets[tag - kLoadTargetTagBase]);
        return;
    }
    if (tag >= kDeleteTargetTagBase && tag < kDeleteTargetTagBase + nUser) {
        if (mCallbacks.mDeleteTarget) mCallbacks.mDeleteTarget(mUserTargets[tag - kDeleteTargetTagBase]);
        return;
    }
    const std::string& text = item->GetText();
    // Calling an empty std::function throws, so an unset callback is skipped here.
    const auto call = [](const std::function<void()>& f) {
        if (f) f();
    };
    if (text == kLearnFromInputText)
        call(mCallbacks.mLearnFromInput);
    else if (text == kLearnFromFileText)
        call(mCallbacks.mLearnFromFile);
    else if (text == kCancelLearningText)
        call(mCallbacks.mCancelLearning);
    else if (text == kClearTargetText)
        call(mCallbacks.mClearLearnedTarget);
    else if (text == kSaveTargetText)
        OpenNameEntry();
}

void LearnPillControl::OpenNameEntry() {
    const std::string suggestion = mCallbacks.mSuggestTargetName ? mCallbacks.mSuggestTargetName() : std::string();
    SetTextEntryLength(kNameEntryLength);
    if (IGraphics* ui = GetUI()) ui->CreateTextEntry(*this, mEntryText, EntryRect(), suggestion.c_str(), 0);
}

void LearnPillControl::OnTextEntryCompletion(const char* str, int /*valIdx*/) {
    // Trimming, the empty name and the replace question are the save flow's.
    if (str && mCallbacks.mSaveTarget) mCallbacks.mSaveTarget(str);
}
