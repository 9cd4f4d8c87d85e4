// The preset bar: zones, the entry list, stepping, the preset menu, Save as and the drawing.
#include "PresetBarControl.h"

#include "IGraphics.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace ostravelle::controls {

using iplug::igraphics::IColor;
using iplug::igraphics::IGraphics;
using iplug::igraphics::IMouseMod;
using iplug::igraphics::IPopupMenu;
using iplug::igraphics::IRECT;
using iplug::igraphics::IText;

namespace {

// Lays out a row of zones from the bar's rectangle, finds the zone under the mouse and carries out
// its action through callbacks. The current preset is not stored as a source of truth: GetCurrent
// asks for it each time, and IsDirty compares the answer with what was last drawn. RebuildList
// refreshes the entries that stepping and the menu use, factory presets first. Delete needs two
// presses, with the name armed by the first kept in mArmedDeleteName. Menu choices and the Save as
// text come back later through the framework's completion calls.
constexpr const char* kEllipsis = "\xE2\x80\xA6"; // U+2026
constexpr const char* kModifiedMark = "*";
constexpr const char* kFactorySubmenuText = "Factory presets";
constexpr float kCornerFraction = 0.25f;

// Blanks inside the name stay. A string of nothing but spaces and tabs comes back empty, which
// OnTextEntryCompletion takes as nothing to save.
std::string TrimSpacesAndTabs(const std::string& s) {
    const std::size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const std::size_t last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Drops the last whole UTF-8 character: its continuation bytes, then its lead byte.
void PopLastCharacter(std::string& s) {
    while (!s.empty() && IsContinuationByte(s.back())) s.pop_back();
    // An ASCII character has no continuation bytes, so the loop leaves it alone and this line
    // removes it; for a two-byte character the loop takes the second byte and this line the first.
    if (!s.empty()) s.pop_back();
}

float TextWidth(IGraphics& g, const IText& text, const std::string& s) {
    IRECT box;
    return g.MeasureText(text, s.c_str(), box);
}

} // namespace

PresetBarControl::PresetBarControl(const IRECT& bounds, Style style, Callbacks callbacks, KebabCallback kebab)
    : IControl(bounds), mStyle(std::move(style)), mCallbacks(std::move(callbacks)), mKebab(std::move(kebab)) {
    SetText(mStyle.mTextStyle);
    SetTextEntryLength(kNameEntryLength);
}

// Worked out afresh from mRECT and the style at each call, so drawing, hit testing and the popup
// anchors agree after a resize. The kebab is set from the right edge, the other zones run from the
// left, and the name takes up the slack between them.
PresetBarControl::ZoneRects PresetBarControl::GetZoneRects() const {
    ZoneRects z{};
    const IRECT& b = mRECT;
    // A bar 50 high gives e = 9 and a zone height f of 50 - 18 = 32; the gaps and button widths
    // below are multiples of f.
    const float e = std::max(2.f, 0.18f * b.H());
    const float top = b.T + e, bottom = b.B - e;
    const float f = b.H() - 2.f * e;
    const float gap = 0.5f * f, smallGap = 0.16f * f, w = 3.4f * f;
    const float s = mStyle.mScale;

    float right = b.R - mStyle.mRightMargin;
    if (mKebab) {
        // A square whose icon bars (0.54 of its width, centred) end exactly at the margin.
        z[kZoneKebab] = {right - f + 0.27f * f, top, right + 0.27f * f, bottom};
        right = z[kZoneKebab].L - gap;
    }
    // The previous arrow's tip (0.56 of its width, centred) sits on the left margin.
    float x = b.L + mStyle.mLeftMargin - 0.28f * f;
    if (!mStyle.mCaption.empty()) x += 120.f * s;
    // Everything but the name between x and right: both arrows, the gap before Save, three buttons
    // and the two small gaps between them. With f = 32 that is 64 + 16 + 326.4 + 10.24 = 416.64.
    const float fixedAfterName = 2.f * f + gap + 3.f * w + 2.f * smallGap;

    z[kZonePrevious] = {x, top, x + f, bottom};
    // The name alone gives way on a narrow bar, from 210 * s down to f; the buttons keep their
    // widths.
    const float nameWidth = std::max(f, std::min(210.f * s, right - x - fixedAfterName));
    z[kZoneName] = {x + f, top, x + f + nameWidth, bottom};
    const float nextL = z[kZoneName].R;
    z[kZoneNext] = {nextL, top, nextL + f, bottom};
    const float saveL = z[kZoneNext].R + gap;
    z[kZoneSave] = {saveL, top, saveL + w, bottom};
    const float saveAsL = z[kZoneSave].R + smallGap;
    z[kZoneSaveAs] = {saveAsL, top, saveAsL + w, bottom};
    const float deleteL = z[kZoneSaveAs].R + smallGap;
    z[kZoneDelete] = {deleteL, top, deleteL + w, bottom};
    return z;
}

int PresetBarControl::HitZone(float x, float y) const {
    const ZoneRects z = GetZoneRects();
    for (int zone = kZonePrevious; zone <= kZoneDelete; ++zone)
        if (z[zone].Contains(x, y)) return zone;
    // Tested apart from the others, because without mKebab GetZoneRects leaves this rectangle at
    // its default.
    if (mKebab && z[kZoneKebab].Contains(x, y)) return kZoneKebab;
    return kZoneNone;
}

void PresetBarControl::RebuildList() {
    mEntries.clear();
    // Factory presets are listed only when they can also be loaded. They must come first and in
    // one run, since ShowPresetMenu moves the leading factory entries into its submenu.
    if (mCallbacks.mListFactoryPresets && mCallbacks.mLoadFactoryPreset)
        for (std::string& name : mCallbacks.mListFactoryPresets()) mEntries.push_back({std::move(name), true});
    if (mCallbacks.mListUserPresets)
        for (std::string& name : mCallbacks.mListUserPresets()) mEntries.push_back({std::move(name), false});
    mHasEntries = !mEntries.empty();
    mListBuilt = true;
}

PresetEntry PresetBarControl::GetCurrent() const {
    PresetEntry current;
    if (mCallbacks.mGetCurrentPresetName) current.mName = mCallbacks.mGetCurrentPresetName();
    if (mCallbacks.mIsFactoryPreset) current.mFactory = mCallbacks.mIsFactoryPreset();
    return current;
}

// Save and Delete act on the current preset in place, so they need one that has a name and is not
// a factory preset.
bool PresetBarControl::EditingAllowed() const {
    const PresetEntry current = GetCurrent();
    return !current.mName.empty() && !current.mFactory;
}

// The armed state is tied to a name: if another preset becomes current by some other way, the
// button stops asking without being told.
bool PresetBarControl::DeleteArmed() const {
    return !mArmedDeleteName.empty() && mArmedDeleteName == GetCurrent().mName && EditingAllowed();
}

bool PresetBarControl::IsModified() const { return mCallbacks.mIsModified && mCallbacks.mIsModified(); }

void PresetBarControl::Disarm() {
    if (mArmedDeleteName.empty()) return;
    mArmedDeleteName.clear();
    // false asks for a redraw only, with no value sent on.
    SetDirty(false);
}

void PresetBarControl::LoadEntry(const PresetEntry& entry) {
    if (entry.mFactory) {
        if (mCallbacks.mLoadFactoryPreset) mCallbacks.mLoadFactoryPreset(entry.mName);
    } else if (mCallbacks.mLoadUserPreset) {
        mCallbacks.mLoadUserPreset(entry.mName);
    }
}

void PresetBarControl::OnMouseDown(float x, float y, const IMouseMod& /*mod*/) {
    const int zone = HitZone(x, y);
    if (zone == kZoneDelete) {
        if (!EditingAllowed()) return;
        // A copy of the name, taken before the delete callback can change what GetCurrent answers.
        const std::string current = GetCurrent().mName;
        // The first press stores the name and the second deletes it. If the current preset changed
        // in between, the names differ and the press arms the new one instead.
        if (mArmedDeleteName == current) {
            mArmedDeleteName.clear();
            if (mCallbacks.mDeleteUserPreset) mCallbacks.mDeleteUserPreset(current);
            RebuildList();
        } else {
            mArmedDeleteName = current; // the button now asks "Sure?"
        }
        SetDirty(false);
        return;
    }
    // A press anywhere else in the bar withdraws a pending delete.
    Disarm();
    switch (zone) {
    case kZonePrevious: StepPreset(-1); break;
    case kZoneNext: StepPreset(+1); break;
    case kZoneName: ShowPresetMenu(); break;
    case kZoneSave:
        if (EditingAllowed() && mCallbacks.mSavePreset) mCallbacks.mSavePreset(GetCurrent().mName);
        SetDirty(false);
        break;
    case kZoneSaveAs: PromptSaveAs(); break;
    case kZoneKebab:
        if (mKebab) mKebab(GetZoneRects()[kZoneKebab]);
        break;
    case kZoneNone: break;
    }
}

void PresetBarControl::OnMouseDblClick(float x, float y, const IMouseMod& mod) {
    // The second press of a quick pair arrives as a double click. On Delete it is dropped, so a
    // double click can arm but not confirm; elsewhere it counts as a normal press, which keeps
    // fast stepping with the arrows from losing clicks.
    if (HitZone(x, y) == kZoneDelete) return;
    OnMouseDown(x, y, mod);
}

void PresetBarControl::OnMouseOver(float x, float y, const IMouseMod& /*mod*/) {
    mMouseIsOver = true;
    const int zone = HitZone(x, y);
    // Moving within one zone changes nothing, so an armed Delete stays armed while the mouse rests
    // on it.
    if (zone == mHoveredZone) return;
    if (mHoveredZone == kZoneNone) RebuildList(); // lists may have changed while away
    // Leaving the Delete zone disarms it, even when the mouse stays inside the bar.
    if (mHoveredZone == kZoneDelete) mArmedDeleteName.clear();
    mHoveredZone = zone;
    SetDirty(false);
}

void PresetBarControl::OnMouseOut() {
    mMouseIsOver = false;
    if (mHoveredZone == kZoneNone && mArmedDeleteName.empty()) return;
    mHoveredZone = kZoneNone;
    mArmedDeleteName.clear();
    SetDirty(false);
}

void PresetBarControl::StepPreset(int step) {
    RebuildList();
    // A copy, so the entry handed to the load callback stays valid even if that call leads back to
    // RebuildList.
    const std::vector<PresetEntry> entries = mEntries;
    if (entries.empty()) return;
    const PresetEntry current = GetCurrent();
    const int count = int(entries.size());
    // Used when the current preset is not in the list: stepping back starts at the last entry,
    // stepping forward at the first.
    int chosen = step < 0 ? count - 1 : 0;
    for (int i = 0; i < count; ++i) {
        // Name and kind must both match, since a user preset may carry a factory preset's name.
        if (entries[i].mName == current.mName && entries[i].mFactory == current.mFactory) {
            // In C++ the remainder of a negative number is negative, so count is added before the
            // second one: from entry 0 of 5, a step of -1 gives -1, then 4, the last entry.
            chosen = ((i + step) % count + count) % count;
            break;
        }
    }
    LoadEntry(entries[chosen]);
    SetDirty(false);
}

IPopupMenu::Item* PresetBarControl::MakePresetMenuItem(int index) const {
    const PresetEntry& entry = mMenuEntries[index];
    const PresetEntry current = GetCurrent();
    const bool ticked = entry.mName == current.mName && entry.mFactory == current.mFactory;
    // The tag is the index into mMenuEntries, which OnPopupMenuSelection uses to find the entry
    // again.
    return new IPopupMenu::Item(entry.mName.c_str(), ticked ? IPopupMenu::Item::kChecked : IPopupMenu::Item::kNoFlags,
                                index);
}

void PresetBarControl::ShowPresetMenu() {
    RebuildList();
    // The menu gets its own snapshot, because RebuildList may replace mEntries while the menu is
    // open and the tags would then point at other presets.
    mMenuEntries = mEntries;
    if (mMenuEntries.empty()) return;
    mMenu.Clear();
    const int count = int(mMenuEntries.size());
    int next = 0;
    if (mMenuEntries[0].mFactory) {
        auto factory = std::make_unique<IPopupMenu>();
        // next runs on across both loops, so tags count through the whole list: with three factory
        // and two user presets, the user items get tags 3 and 4.
        for (; next < count && mMenuEntries[next].mFactory; ++next) factory->AddItem(MakePresetMenuItem(next));
        mMenu.AddItem(kFactorySubmenuText, factory.release());
        if (next < count) mMenu.AddSeparator();
    }
    for (; next < count; ++next) mMenu.AddItem(MakePresetMenuItem(next));
    if (IGraphics* ui = GetUI()) ui->CreatePopupMenu(*this, mMenu, GetZoneRects()[kZoneName], 0);
}

void PresetBarControl::OnPopupMenuSelection(IPopupMenu* menu, int /*valIdx*/) {
    if (!menu) return; // dismissed
    const IPopupMenu::Item* item = menu->GetChosenItem();
    if (!item) return;
    const int tag = item->GetTag();
    // Stops items that carry no index of their own, such as the submenu's title, before the
    // lookup.
    if (tag < 0 || tag >= int(mMenuEntries.size())) return;
    LoadEntry(mMenuEntries[tag]);
    SetDirty(false);
}

IRECT PresetBarControl::SaveAsRect() const {
    const IRECT name = GetZoneRects()[kZoneName];
    // Widened about the middle of the name zone when that is narrow: at scale 1 a name zone 150
    // wide gives an entry of 220, 35 more on each side.
    const float w = std::max(220.f * mStyle.mScale, name.W());
    return {name.MW() - 0.5f * w, name.T, name.MW() + 0.5f * w, name.B};
}

void PresetBarControl::PromptSaveAs() {
    SetTextEntryLength(kNameEntryLength);
    if (IGraphics* ui = GetUI()) ui->CreateTextEntry(*this, mStyle.mTextStyle, SaveAsRect(), GetCurrent().mName.c_str(), 0);
}

void PresetBarControl::OnTextEntryCompletion(const char* str, int /*valIdx*/) {
    // No text, or no callback to take it, ends the save without a change.
    if (!str || !mCallbacks.mSavePreset) return;
    const std::string name = TrimSpacesAndTabs(str);
    if (name.empty()) return;
    mCallbacks.mSavePreset(name);
    // Lists the new preset at once and wakes the arrows if it is the first one.
    RebuildList();
    SetDirty(false);
}

std::string PresetBarControl::FitName(IGraphics& g, const IText& text, const std::string& name, float width) {
    // One result is remembered, because drawing asks for the same name again and again and
    // measuring text is the costly part. The text style is not compared, so callers must keep to
    // one style.
    if (name == mFitLastName && std::abs(width - mFitLastWidth) < 0.5f) return mFitLastResult;
    mFitLastName = name;
    mFitLastWidth = width;
    if (width >= TextWidth(g, text, name)) return mFitLastResult = name;
    std::string prefix = name;
    while (!prefix.empty()) {
        // Shortens by one whole character at a time and measures with the ellipsis attached, so
        // the longest prefix that fits wins: "Warm bass" is tried as "Warm bas…", then "Warm ba…".
        PopLastCharacter(prefix);
        const std::string candidate = prefix + kEllipsis;
        if (width >= TextWidth(g, text, candidate)) return mFitLastResult = candidate;
    }
    // Not even one character fitted; the ellipsis is returned whatever the width.
    return mFitLastResult = kEllipsis;
}

PresetBarControl::IRECT PresetBarControl::NameTextRect() const {
    // A negative padding moves both sides inwards, keeping the text off the pill's outline.
    return GetZoneRects()[kZoneName].GetHPadded(-std::max(2.f, 0.18f * mRECT.H()));
}

std::string PresetBarControl::NameText(IGraphics& g) {
    const std::string name = GetCurrent().mName;
    if (name.empty()) return kNoPresetText;
    const IText text = mStyle.mTextStyle.WithFGColor(mStyle.mText);
    const bool modified = IsModified();
    float available = NameTextRect().W();
    // The mark's width is set aside before fitting, so a shortened name still shows it behind the
    // ellipsis.
    if (modified) available -= TextWidth(g, text, kModifiedMark);
    std::string shown = FitName(g, text, name, available);
    if (modified) shown += kModifiedMark;
    return shown;
}

bool PresetBarControl::IsDirty() {
    if (IControl::IsDirty()) return true;
    if (!mDrawn) return true;
    // The preset can change without a call to this control, so the live answers are compared with
    // those of the last Draw.
    const PresetEntry current = GetCurrent();
    return current.mName != mDrawnCurrent.mName || current.mFactory != mDrawnCurrent.mFactory ||
           IsModified() != mDrawnModified;
}

void PresetBarControl::Draw(IGraphics& g) {
    if (!mListBuilt) RebuildList();
    const PresetEntry current = GetCurrent();
    const bool modified = IsModified();
    // Recorded for IsDirty; without this the bar would report itself dirty at every check.
    mDrawnCurrent = current;
    mDrawnModified = modified;
    mDrawn = true;

    const IRECT& b = mRECT;
    const ZoneRects z = GetZoneRects();
    const float e = std::max(2.f, 0.18f * b.H());
    g.FillRect(mStyle.mBackground, b);
    g.FillRect(mStyle.mBottomLine, {b.L, b.B - 1.f, b.R, b.B});

    if (!mStyle.mCaption.empty()) {
        const IRECT caption{b.L + mStyle.mLeftMargin, b.T, z[kZonePrevious].L - e, b.B};
        // The caption is left out when no width remains for it before the previous arrow.
        if (caption.W() > 0)
            g.DrawText(mStyle.mTextStyle.WithFGColor(mStyle.mDimText).WithAlign(iplug::igraphics::EAlign::Near),
                       mStyle.mCaption.c_str(), caption);
    }

    const IRECT& pill = z[kZoneName];
    const float radius = kCornerFraction * pill.H();
    g.FillRoundRect(mStyle.mPillFill, pill, radius);
    if (mHoveredZone == kZoneName) g.FillRoundRect(mStyle.mHoverFill, pill, radius);
    g.DrawRoundRect(mStyle.mOutline, pill, radius, 1.f);

    const IText nameStyle = mStyle.mTextStyle.WithFGColor(current.mName.empty() ? mStyle.mDimText : mStyle.mText);
    g.DrawText(nameStyle, NameText(g).c_str(), NameTextRect());

    DrawArrowButton(g, z[kZonePrevious], true, mHoveredZone == kZonePrevious, mHasEntries);
    DrawArrowButton(g, z[kZoneNext], false, mHoveredZone == kZoneNext, mHasEntries);
    const bool editing = !current.mName.empty() && !current.mFactory;
    // The same rule as DeleteArmed, applied to the preset already fetched for this frame.
    const bool armed = editing && !mArmedDeleteName.empty() && mArmedDeleteName == current.mName;
    DrawTextButton(g, z[kZoneSave], "Save", mHoveredZone == kZoneSave, editing, false);
    DrawTextButton(g, z[kZoneSaveAs], "Save as", mHoveredZone == kZoneSaveAs, true, false);
    DrawTextButton(g, z[kZoneDelete], armed ? kArmedDeleteText : "Delete", mHoveredZone == kZoneDelete, editing, armed);
    if (mKebab) DrawKebabButton(g, z[kZoneKebab], mHoveredZone == kZoneKebab);
}

void PresetBarControl::DrawArrowButton(IGraphics& g, const IRECT& r, bool pointsLeft, bool hovered, bool enabled) {
    if (hovered && enabled) g.FillRoundRect(mStyle.mHoverFill, r, kCornerFraction * r.H());
    const IColor& colour = enabled ? mStyle.mText : mStyle.mDimText;
    const float cx = r.MW(), cy = r.MH();
    // The tip ends up 0.5 - 0.22 = 0.28 of the width in from the zone's edge. GetZoneRects shifts
    // the previous arrow left by that share to bring its tip onto the margin, so the two numbers
    // must change together.
    const float dx = 0.22f * r.W(), dy = 0.26f * r.H();
    const float baseX = pointsLeft ? cx + dx : cx - dx;
    const float tipX = pointsLeft ? cx - dx : cx + dx;
    g.FillTriangle(colour, baseX, cy - dy, baseX, cy + dy, tipX, cy);
}

void PresetBarControl::DrawTextButton(IGraphics& g, const IRECT& r, const char* text, bool hovered, bool enabled,
                                      bool warning) {
    const float radius = kCornerFraction * r.H();
    g.FillRoundRect(mStyle.mPillFill, r, radius);
    if (hovered && enabled) g.FillRoundRect(mStyle.mHoverFill, r, radius);
    g.DrawRoundRect(warning ? mStyle.mWarning : mStyle.mOutline, r, radius, 1.f);
    // Disabled wins over warning for the text colour.
    const IColor& colour = !enabled ? mStyle.mDimText : warning ? mStyle.mWarning : mStyle.mText;
    g.DrawText(mStyle.mTextStyle.WithFGColor(colour), text, r);
}

void PresetBarControl::DrawKebabButton(IGraphics& g, const IRECT& r, bool hovered) {
    if (hovered) g.FillRoundRect(mStyle.mHoverFill, r, kCornerFraction * r.H());
    const float h = r.H();
    // Centred bars of 0.46 leave 0.27 of the width free on each side, the share by which
    // GetZoneRects moves the zone to the right; change one and the bars leave the margin.
    const float length = 0.46f * r.W();
    // At least one unit thick, so the bars stay visible on a low bar.
    const float thickness = std::max(1.f, 0.085f * h);
    const IColor& colour = hovered ? mStyle.mText : mStyle.mDimText;
    for (const float offset : {-0.21f * h, 0.f, 0.21f * h}) {
        const float cy = r.MH() + offset;
        g.FillRoundRect(colour, IRECT::MakeMidXYWH(r.MW(), cy, length, thickness), 0.5f * thickness);
    }
}

} // namespace ostravelle::controls
