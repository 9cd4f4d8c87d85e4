// The geometry, decisions and drawing of the editor's own menus, text entry and message boxes.
#include "Overlays.h"

#include "IGraphics.h"
#include "MessageBox.h"

#include <cmath>
#include <cstring>

namespace iplug::igraphics {

namespace {

const IColor kPanelFill{255, 34, 34, 34};
// Alpha comes first in an IColor: 48 of 255 makes this light border about 19% opaque.
const IColor kPanelBorder{48, 250, 250, 250};
const IColor kShadow{90, 0, 0, 0};
const IColor kHoverFill{255, 62, 62, 62};
const IColor kTextColour{255, 250, 250, 250};
const IColor kDisabledText{90, 250, 250, 250};
const IColor kSeparatorColour{30, 250, 250, 250};

// The one rule for what can be highlighted, opened or chosen, shared by mouse, keyboard and
// drawing. Null is accepted and refused as an item.
bool Selectable(const IPopupMenu::Item* it) {
    return it && it->GetEnabled() && !it->GetIsSeparator() && !(it->GetFlags() & IPopupMenu::Item::kTitle);
}

} // namespace

// ===================== Menu =====================

IText MenuOverlay::ItemText() { return IText(12.f, kTextColour, "Roboto-Regular", EAlign::Near); }

MenuOverlay::MenuOverlay(IControl& control, IPopupMenu& menu, const IRECT& anchor, int valIdx, float windowW,
                         float windowH, const std::function<float(const std::string&)>& textWidth)
    : mControl(control), mValIdx(valIdx), mWindowW(windowW), mWindowH(windowH), mTextWidth(textWidth) {
    // Clears an earlier choice, so a menu that is dismissed reports none.
    menu.SetChosenItemIdx(-1);
    OpenPanel(menu, anchor, false);
}

float MenuOverlay::ItemHeight(const IPopupMenu::Item& item) const {
    return item.GetIsSeparator() ? kSeparatorHeight : kItemHeight;
}

// Measures the menu, places its panel within the window and pushes it on mPanels. The push may
// move the panels in memory, so a Panel reference taken before this call must not be used after
// it.
void MenuOverlay::OpenPanel(IPopupMenu& menu, const IRECT& anchor, bool beside) {
    bool hasSub = false;
    float textW = 0.f, contentH = 2 * kPadding;
    for (int i = 0; i < menu.NItems(); ++i) {
        const IPopupMenu::Item* it = menu.GetItem(i);
        hasSub = hasSub || it->GetSubmenu();
        if (!it->GetIsSeparator()) textW = std::max(textW, mTextWidth(it->GetText()));
        contentH += ItemHeight(*it);
    }
    // The window caps the width, but kMinWidth wins even over a very narrow window.
    const float w = std::min(std::max(kMinWidth, kTextInset + textW + (hasSub ? kArrowRoom : 12.f)),
                             std::max(kMinWidth, mWindowW - 2 * kMargin));
    // Content taller than this gets a scrolling panel of exactly this height, never less than
    // three items high.
    const float maxH = std::max(kItemHeight * 3, mWindowH - 2 * kMargin);
    Panel p;
    p.mMenu = &menu;
    p.mScrolls = contentH > maxH;
    const float h = std::min(contentH, maxH);
    float x, y;
    if (beside) {
        // Right of the item; to its left when the window ends first.
        x = anchor.R;
        if (x + w > mWindowW - kMargin) x = anchor.L - w;
        // Raised by the padding so that the first row of the submenu stands level with the item
        // that opened it.
        y = anchor.T - kPadding;
        if (y + h > mWindowH - kMargin) y = mWindowH - kMargin - h;
    } else {
        // Below the anchor; above it when there is no room below.
        x = anchor.L;
        if (x + w > mWindowW - kMargin) x = mWindowW - kMargin - w;
        y = anchor.B;
        if (y + h > mWindowH - kMargin) {
            // Above is taken only when the whole panel fits there; otherwise the panel slides up
            // from the window's bottom edge and may cover the anchor.
            if (anchor.T - h >= kMargin) {
                y = anchor.T - h;
            } else {
                y = mWindowH - kMargin - h;
            }
        }
    }
    // Clamped last, so in a window that is too small the left and top edges stay visible rather
    // than the right and bottom.
    x = std::max(kMargin, x);
    y = std::max(kMargin, y);
    p.mRect = IRECT(x, y, x + w, y + h);
    // The highlighted item of the panel below is the one being opened; OpenSubmenuOf sets that
    // highlight first. Choose later uses it to mark the path.
    if (!mPanels.empty()) p.mParentItem = mPanels.back().mHover;
    mPanels.push_back(p);
}

// Where a row stands at the present scroll position, or an empty rectangle when it does not show
// in full. Hit testing, drawing and scrolling all use that empty result as their test of
// visibility, so they agree on which rows exist.
IRECT MenuOverlay::ItemRect(int level, int item) const {
    if (level < 0 || level >= int(mPanels.size())) return {};
    const Panel& p = mPanels[size_t(level)];
    if (item < p.mFirst || item >= p.mMenu->NItems()) return {};
    float top = p.mRect.T + kPadding + (p.mScrolls ? kScrollArrowHeight : 0.f);
    const float limit = p.mRect.B - kPadding - (p.mScrolls ? kScrollArrowHeight : 0.f);
    for (int i = p.mFirst; i <= item; ++i) {
        const float h = ItemHeight(*p.mMenu->GetItem(i));
        // The small tolerance keeps rounding in the summed heights from hiding a last row that
        // fits exactly.
        if (top + h > limit + 0.01f) return {}; // scrolled out below
        if (i == item) return IRECT(p.mRect.L, top, p.mRect.R, top + h);
        top += h;
    }
    return {};
}

// Searches from the deepest panel down, as a submenu can lie over its parent. A negative level
// means off all panels; item -1 means on a panel but on no row.
MenuOverlay::Hit MenuOverlay::HitTest(float x, float y) const {
    for (int l = int(mPanels.size()) - 1; l >= 0; --l) {
        const Panel& p = mPanels[size_t(l)];
        if (!p.mRect.Contains(x, y)) continue;
        // On a scrolling panel the arrow strips, padding included, are settled before the rows.
        if (p.mScrolls && y < p.mRect.T + kPadding + kScrollArrowHeight) return {l, kHitScrollUp};
        if (p.mScrolls && y >= p.mRect.B - kPadding - kScrollArrowHeight) return {l, kHitScrollDown};
        for (int i = p.mFirst; i < p.mMenu->NItems(); ++i) {
            const IRECT r = ItemRect(l, i);
            if (r.Empty()) break;
            if (r.Contains(x, y)) return {l, i};
        }
        return {l, -1};
    }
    return {};
}

// Closes everything deeper than level, highlights the item and opens its submenu if it can. With
// three panels open, level 0 keeps just the root before the new one is added. For a leaf or
// disabled item it stops after the highlight.
void MenuOverlay::OpenSubmenuOf(int level, int item) {
    mPanels.resize(size_t(level) + 1);
    Panel& p = mPanels[size_t(level)];
    p.mHover = item;
    IPopupMenu::Item* it = p.mMenu->GetItem(item);
    if (!Selectable(it) || !it->GetSubmenu()) return;
    it->GetSubmenu()->SetChosenItemIdx(-1);
    OpenPanel(*it->GetSubmenu(), ItemRect(level, item), true);
}

// Choosing a leaf closes the menu and reports the menu that holds it. An item with a submenu opens
// that instead, and one that cannot be selected does nothing; both leave the menu open.
MenuOverlay::Result MenuOverlay::Choose(int level, int item) {
    Panel& p = mPanels[size_t(level)];
    IPopupMenu::Item* it = p.mMenu->GetItem(item);
    if (!Selectable(it)) return {};
    if (it->GetSubmenu()) {
        // A submenu already showing is left alone, since reopening would close its deeper panels
        // and lose its scroll position.
        if (int(mPanels.size()) <= level + 1 || mPanels[size_t(level) + 1].mMenu != it->GetSubmenu()) OpenSubmenuOf(level, item);
        return {};
    }
    // Each menu on the way knows which of its items led to the choice.
    p.mMenu->SetChosenItemIdx(item);
    // For a choice at level 2, the menu at level 1 gets the item that opened panel 2, then the
    // root gets the item that opened panel 1.
    for (int l = level; l > 0; --l) mPanels[size_t(l) - 1].mMenu->SetChosenItemIdx(mPanels[size_t(l)].mParentItem);
    return {true, p.mMenu};
}

// Scrolls just far enough for the item to show. p must be an element of mPanels, because its level
// comes from its address and ItemRect reads the changed mFirst through mPanels.
void MenuOverlay::ScrollIntoView(Panel& p, int item) {
    if (!p.mScrolls || item < 0) return;
    const int level = int(&p - mPanels.data());
    if (item < p.mFirst) p.mFirst = item;
    while (ItemRect(level, item).Empty() && p.mFirst < item) ++p.mFirst;
}

// Steps round the list in direction dir, skipping what cannot be selected, and returns -1 if
// nothing can be. The starting item is tried last, so a sole selectable item finds itself.
int MenuOverlay::NextSelectable(const Panel& p, int from, int dir) const {
    const int n = p.mMenu->NItems();
    for (int k = 1; k <= n; ++k) {
        // Adding n before the second modulo keeps the index positive: with 5 items, Up from 0
        // gives -1, then 4, the last item.
        const int i = ((from + dir * k) % n + n) % n;
        if (Selectable(p.mMenu->GetItem(i))) return i;
    }
    return -1;
}

// A press never chooses; the choice comes with the release in OnMouseUp. Closed with a null menu
// means dismissed.
MenuOverlay::Result MenuOverlay::OnMouseDown(float x, float y) {
    const Hit h = HitTest(x, y);
    if (h.level < 0) return {true, nullptr}; // a press outside dismisses
    mPressInside = true;
    // A press on an arrow takes the wheel's path, three items at a time.
    if (h.item == kHitScrollUp || h.item == kHitScrollDown) OnMouseWheel(x, y, h.item == kHitScrollUp ? 3.f : -3.f);
    return {};
}

// Remembers the press that opened the menu, so that OnMouseUp can tell its release from a real
// choice.
void MenuOverlay::SetOpeningPress(float x, float y) {
    mOpeningPress = true;
    mOpeningX = x;
    mOpeningY = y;
}

// Serves both ways of using a menu: click, then click an item, or press, drag to an item and
// release.
MenuOverlay::Result MenuOverlay::OnMouseUp(float x, float y) {
    // Once a press has landed inside the menu, the next release is a click of its own, however
    // near the opening point.
    const bool openingRelease = mOpeningPress && !mPressInside;
    mOpeningPress = mPressInside = false;
    // Within this distance the release still belongs to the press that opened the menu.
    constexpr float kStill = 4.f;
    // Opened at (100, 100), a release at (102, 101) is ignored and the menu stays; one at (100,
    // 140) goes on to choose the item there.
    if (openingRelease && std::fabs(x - mOpeningX) < kStill && std::fabs(y - mOpeningY) < kStill) return {};
    const Hit h = HitTest(x, y);
    // A release off the panels, on padding or on an arrow leaves the menu open.
    if (h.level < 0 || h.item < 0) return {};
    return Choose(h.level, h.item);
}

void MenuOverlay::OnMouseMove(float x, float y) {
    const Hit h = HitTest(x, y);
    if (h.level < 0) {
        // Off the menus: the open path stays, only a leaf's highlight goes.
        Panel& top = mPanels.back();
        // The highlights of the other panels mark the items whose submenus are open, so they are
        // kept.
        top.mHover = -1;
        return;
    }
    if (h.item < 0) return;
    Panel& p = mPanels[size_t(h.level)];
    IPopupMenu::Item* it = p.mMenu->GetItem(h.item);
    if (Selectable(it) && it->GetSubmenu()) {
        // Moving along an item whose submenu is open must not rebuild it, or its highlight and
        // deeper panels would be lost.
        const bool open = int(mPanels.size()) > h.level + 1 && mPanels[size_t(h.level) + 1].mMenu == it->GetSubmenu();
        if (!open) OpenSubmenuOf(h.level, h.item);
        return;
    }
    // Moving to an item without a usable submenu closes the deeper panels. This only shrinks the
    // vector, so p stays valid.
    mPanels.resize(size_t(h.level) + 1);
    p.mHover = Selectable(it) ? h.item : -1;
}

// Scrolls the panel under the pointer, or the deepest one when the pointer is off them all. Panels
// that do not scroll ignore the wheel.
void MenuOverlay::OnMouseWheel(float x, float y, float d) {
    Hit h = HitTest(x, y);
    if (h.level < 0) h.level = int(mPanels.size()) - 1;
    Panel& p = mPanels[size_t(h.level)];
    if (!p.mScrolls) return;
    // Deeper panels were placed beside rows that are about to move, so they close.
    mPanels.resize(size_t(h.level) + 1);
    const int steps = int(std::lround(d));
    // Wheel away from the user shows earlier items; the last item never leaves the bottom.
    const int n = p.mMenu->NItems();
    const int wanted = p.mFirst - steps;
    int maxFirst = 0;
    // Finds the largest useful scroll position by moving mFirst, which ItemRect reads, up from the
    // end until the last item no longer shows. With 20 equal items and room for 8, start 12 still
    // shows item 19 and 11 does not, so maxFirst is 12.
    for (p.mFirst = n - 1; p.mFirst > 0; --p.mFirst) {
        if (ItemRect(h.level, n - 1).Empty()) {
            maxFirst = p.mFirst + 1;
            break;
        }
    }
    p.mFirst = std::clamp(wanted, 0, maxFirst);
}

// Keys act on the deepest panel. Escape closes one level and, at the root, dismisses the menu;
// Left also goes back a level but never closes the root.
MenuOverlay::Result MenuOverlay::OnKey(const IKeyPress& key) {
    Panel& p = mPanels.back();
    const int level = int(mPanels.size()) - 1;
    switch (key.key) {
    case IKeyPress::kEscape:
        if (mPanels.size() > 1) {
            mPanels.pop_back();
            return {};
        }
        return {true, nullptr};
    case IKeyPress::kLeft:
        if (mPanels.size() > 1) mPanels.pop_back();
        return {};
    case IKeyPress::kUp:
    case IKeyPress::kDown: {
        const bool down = key.key == IKeyPress::kDown;
        // From no item, Down goes to the first and Up to the last.
        const int from = p.mHover >= 0 ? p.mHover : down ? -1 : p.mMenu->NItems();
        const int next = NextSelectable(p, from, down ? 1 : -1);
        // May be -1 when nothing can be selected; ScrollIntoView then does nothing.
        p.mHover = next;
        ScrollIntoView(p, next);
        return {};
    }
    case IKeyPress::kRight:
        if (p.mHover >= 0 && p.mMenu->GetItem(p.mHover)->GetSubmenu()) {
            OpenSubmenuOf(level, p.mHover);
            Panel& sub = mPanels.back();
            // OpenSubmenuOf adds no panel for a disabled item, and the last panel is then still
            // this one. The panel is looked up again by level because p may have moved.
            if (&sub != &mPanels[size_t(level)]) sub.mHover = NextSelectable(sub, -1, 1);
        }
        return {};
    case IKeyPress::kReturn:
        if (p.mHover >= 0) {
            Result r = Choose(level, p.mHover);
            // Return on a submenu item opens it with its first selectable item highlighted, so the
            // keyboard can go straight on.
            if (!r.mClosed && int(mPanels.size()) > level + 1) mPanels.back().mHover = NextSelectable(mPanels.back(), -1, 1);
            return r;
        }
        return {};
    case IKeyPress::kNone:
    case IKeyPress::kChar:
    case IKeyPress::kBackspace:
    case IKeyPress::kDelete:
    case IKeyPress::kHome:
    case IKeyPress::kEnd:
    case IKeyPress::kTab:
        return {};
    }
    return {};
}

// Draws the root first and submenus over it, the reverse of HitTest's order, so the panel seen on
// top is the one that gets the mouse.
void MenuOverlay::Draw(IGraphics& g) const {
    const IText text = ItemText();
    for (size_t l = 0; l < mPanels.size(); ++l) {
        const Panel& p = mPanels[l];
        g.FillRoundRect(kShadow, p.mRect.GetTranslated(0, 2).GetPadded(1), 4.f);
        g.FillRoundRect(kPanelFill, p.mRect, 3.f);
        g.DrawRoundRect(kPanelBorder, p.mRect, 3.f);
        // A text wider than the window ends at the panel's edge.
        g.PushClip(p.mRect.GetPadded(-1));
        for (int i = p.mFirst; i < p.mMenu->NItems(); ++i) {
            const IRECT r = ItemRect(int(l), i);
            // Drawing starts at the first visible row, so the first empty rectangle means that the
            // rest lie below the panel as well.
            if (r.Empty()) break;
            const IPopupMenu::Item* it = p.mMenu->GetItem(i);
            if (it->GetIsSeparator()) {
                g.DrawLine(kSeparatorColour, r.L + 8, r.MH(), r.R - 8, r.MH());
                continue;
            }
            const bool enabled = Selectable(it);
            if (i == p.mHover && enabled) g.FillRect(kHoverFill, r.GetPadded(-2, 0, -2, 0));
            const IText t = text.WithFGColor(enabled ? kTextColour : kDisabledText);
            if (it->GetChecked()) {
                // A tick in the inset.
                g.PathClear();
                g.PathMoveTo(r.L + 7, r.MH());
                g.PathLineTo(r.L + 10, r.MH() + 3.5f);
                g.PathLineTo(r.L + 15.5f, r.MH() - 4);
                g.PathStroke(t.mFGColor, 1.6f);
            }
            g.DrawText(t, it->GetText().c_str(), IRECT(r.L + kTextInset, r.T, r.R - (it->GetSubmenu() ? kArrowRoom : 8), r.B));
            if (it->GetSubmenu()) g.FillTriangle(t.mFGColor, r.R - 14, r.MH() - 4, r.R - 14, r.MH() + 4, r.R - 9, r.MH());
        }
        if (p.mScrolls) {
            const float cx = p.mRect.MW();
            const float up = p.mRect.T + kPadding + kScrollArrowHeight / 2;
            const float down = p.mRect.B - kPadding - kScrollArrowHeight / 2;
            // Despite its name, this is true when the last item shows in full, that is, when
            // nothing remains below. The down arrow is then dim, as the up arrow is at mFirst 0.
            const bool more = !ItemRect(int(l), p.mMenu->NItems() - 1).Empty();
            g.FillTriangle(p.mFirst > 0 ? kTextColour : kDisabledText, cx - 5, up + 3, cx + 5, up + 3, cx, up - 3);
            g.FillTriangle(more ? kDisabledText : kTextColour, cx - 5, down - 3, cx + 5, down - 3, cx, down + 3);
        }
        g.PopClip();
    }
}

// ===================== Text entry =====================

namespace {

// Length of the UTF-8 sequence that starts with byte c, 0 for a continuation or invalid byte.
int SequenceLength(unsigned char c) {
    if (c < 0x80) return 1;
    // Lead bytes 0xc0 and 0xc1 could only begin overlong forms of ASCII characters, so they count
    // as invalid.
    if ((c & 0xe0) == 0xc0) return c >= 0xc2 ? 2 : 0;
    if ((c & 0xf0) == 0xe0) return 3;
    // Lead bytes above 0xf4 would lie beyond U+10FFFF, the end of Unicode.
    if ((c & 0xf8) == 0xf0) return c <= 0xf4 ? 4 : 0;
    return 0;
}

// The valid, printable characters of s, each whole.
std::vector<std::string> SplitChars(const std::string& s) {
    // Everything that enters mText passes through here, which lets the caret and counting code
    // rely on well-formed characters.
    std::vector<std::string> out;
    for (size_t i = 0; i < s.size();) {
        const int n = SequenceLength(static_cast<unsigned char>(s[i]));
        // Refuses a sequence cut off by the end of the string before its continuation bytes are
        // read.
        bool ok = n > 0 && i + size_t(n) <= s.size();
        for (int k = 1; ok && k < n; ++k) ok = (static_cast<unsigned char>(s[i + size_t(k)]) & 0xc0) == 0x80;
        if (!ok) {
            // Skips one byte, not the announced length, so good text after a bad byte survives:
            // 0xC3 followed by "A" loses the 0xC3 and keeps the "A".
            ++i;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // Control characters (line feeds, tabs, delete) have no place in a one-line entry.
        if (!(n == 1 && (c < 0x20 || c == 0x7f))) out.push_back(s.substr(i, size_t(n)));
        i += size_t(n);
    }
    return out;
}

} // namespace

TextEntryOverlay::TextEntryOverlay(IControl& control, const IText& style, const IRECT& bounds, const std::string& text,
                                   int maxChars, int valIdx)
    : mControl(control), mStyle(style), mBounds(bounds), mMaxChars(std::max(0, maxChars)), mValIdx(valIdx) {
    // The prefilled text, cut to the limit; all of it selected so typing replaces it.
    int n = 0;
    // The limit counts characters, not bytes, so no character is cut in half. A limit of 0 leaves
    // the entry empty.
    for (const std::string& ch : SplitChars(text)) {
        if (n++ >= mMaxChars) break;
        mText += ch;
    }
    // The selection is what lies between anchor and caret, both byte offsets into mText; equal
    // offsets mean no selection.
    mAnchor = 0;
    mCaret = mText.size();
}

// Counts the bytes that begin a character: "aé" has three bytes and gives 2.
int TextEntryOverlay::CountChars(const std::string& s) {
    int n = 0;
    for (unsigned char c : s)
        if ((c & 0xc0) != 0x80) ++n;
    return n;
}

// Steps back over continuation bytes to the start of the character before pos. In "aé", 3 gives 1,
// not 2. At the start it stays at 0.
size_t TextEntryOverlay::PrevChar(size_t pos) const {
    if (pos == 0) return 0;
    --pos;
    while (pos > 0 && (static_cast<unsigned char>(mText[pos]) & 0xc0) == 0x80) --pos;
    return pos;
}

// The counterpart of PrevChar: in "aé", 1 gives 3. At the end it stays there.
size_t TextEntryOverlay::NextChar(size_t pos) const {
    if (pos >= mText.size()) return mText.size();
    ++pos;
    while (pos < mText.size() && (static_cast<unsigned char>(mText[pos]) & 0xc0) == 0x80) ++pos;
    return pos;
}

// Leaves caret and anchor together where the removed text began. With nothing selected it removes
// nothing.
void TextEntryOverlay::DeleteSelection() {
    const size_t a = SelectionStart(), b = SelectionEnd();
    mText.erase(a, b - a);
    mCaret = mAnchor = a;
}

void TextEntryOverlay::Insert(const std::string& utf8) {
    const auto chars = SplitChars(utf8);
    // Input with no printable character leaves the selection alone instead of deleting it.
    if (chars.empty()) return;
    // The selection goes before the room is counted, so replaced characters free their places.
    // With a limit of 4 and "bc" selected in "abcd", inserting "xyz" finds room for 2 and gives
    // "axyd".
    DeleteSelection();
    int room = mMaxChars - CountChars(mText);
    std::string add;
    for (const std::string& ch : chars) {
        if (room-- <= 0) break;
        add += ch;
    }
    mText.insert(mCaret, add);
    mCaret += add.size();
    mAnchor = mCaret;
}

// Extending keeps the anchor, so the selection grows or shrinks from where it began. pos is a byte
// offset that must fall on a character boundary; only the length is checked here.
void TextEntryOverlay::PressAt(size_t pos, bool extend) {
    mCaret = std::min(pos, mText.size());
    if (!extend) mAnchor = mCaret;
}

// The anchor stays where PressAt put it, so a drag selects from there to pos.
void TextEntryOverlay::DragTo(size_t pos) { mCaret = std::min(pos, mText.size()); }

// Return and Escape just report the outcome; the text is left as it stands. The other keys edit
// the text or move the caret, and Shift with a movement key keeps the anchor and so selects.
TextEntryOverlay::EOutcome TextEntryOverlay::OnKey(const IKeyPress& key) {
    switch (key.key) {
    case IKeyPress::kReturn:
        return EOutcome::Commit;
    case IKeyPress::kEscape:
        return EOutcome::Cancel;
    case IKeyPress::kChar:
        // With Ctrl held, a character is never inserted; Ctrl+A selects all.
        if (key.ctrl) {
            if (key.utf8 == "a" || key.utf8 == "A") {
                mAnchor = 0;
                mCaret = mText.size();
            }
            return EOutcome::None;
        }
        Insert(key.utf8);
        return EOutcome::None;
    case IKeyPress::kBackspace:
        // Without a selection, the character before the caret is selected first, so one routine
        // does both deletions. At the start of the text nothing happens.
        if (!HasSelection()) mAnchor = PrevChar(mCaret);
        DeleteSelection();
        return EOutcome::None;
    case IKeyPress::kDelete:
        if (!HasSelection()) mAnchor = NextChar(mCaret);
        DeleteSelection();
        return EOutcome::None;
    case IKeyPress::kLeft:
        // A plain arrow key with a selection drops it and puts the caret at the edge on that side,
        // without a further step.
        if (!key.shift && HasSelection()) {
            mCaret = mAnchor = SelectionStart();
        } else {
            mCaret = PrevChar(mCaret);
            if (!key.shift) mAnchor = mCaret;
        }
        return EOutcome::None;
    case IKeyPress::kRight:
        if (!key.shift && HasSelection()) {
            mCaret = mAnchor = SelectionEnd();
        } else {
            mCaret = NextChar(mCaret);
            if (!key.shift) mAnchor = mCaret;
        }
        return EOutcome::None;
    case IKeyPress::kHome:
    // In a one-line entry Up and Down act as Home and End.
    case IKeyPress::kUp:
        mCaret = 0;
        if (!key.shift) mAnchor = mCaret;
        return EOutcome::None;
    case IKeyPress::kEnd:
    case IKeyPress::kDown:
        mCaret = mText.size();
        if (!key.shift) mAnchor = mCaret;
        return EOutcome::None;
    case IKeyPress::kNone:
    case IKeyPress::kTab:
        return EOutcome::None;
    }
    return EOutcome::None;
}

// ===================== Message box =====================

namespace {

constexpr float kBoxWidth = 340.f;
constexpr float kBoxPad = 16.f;
constexpr float kCaptionHeight = 20.f;
constexpr float kLineHeight = 18.f;
constexpr float kButtonW = 72.f, kButtonH = 24.f, kButtonGap = 8.f;

IText CaptionText() { return IText(15.f, kTextColour, "RobotoCondensed-Bold", EAlign::Near); }
IText BodyText() { return IText(13.f, {225, 250, 250, 250}, "Roboto-Regular", EAlign::Near); }

} // namespace

// Wraps the text, sizes the box to its lines and centres it. A type other than kMessageBoxYesNo
// becomes a plain OK box, so there is always a button to answer with.
MessageBoxOverlay::MessageBoxOverlay(std::string text, std::string caption, int type, float windowW, float windowH,
                                     const std::function<std::vector<std::string>(const std::string&, float)>& wrap)
    : mCaption(std::move(caption)), mType(type == kMessageBoxYesNo ? kMessageBoxYesNo : kMessageBoxOk) {
    // A 720 wide window gives the full 340, a 300 wide one 276; the box never gets narrower than
    // 200.
    const float w = std::min(kBoxWidth, std::max(200.f, windowW - 24.f));
    mLines = wrap(text, w - 2 * kBoxPad);
    // A text too long for the window is cut, so the buttons always stay on screen.
    const float chrome = kBoxPad + kCaptionHeight + 6.f + kBoxPad + kButtonH + kBoxPad;
    // The chrome adds up to 98, so a 532 high window has room for (532 - 16 - 98) / 18 = 23 whole
    // lines. The minimum of 1 keeps a tiny window from turning a negative count into a huge size,
    // and ensures there is a last line for the ellipsis.
    const size_t maxLines = size_t(std::max(1.f, std::floor((windowH - 16.f - chrome) / kLineHeight)));
    if (mLines.size() > maxLines) {
        mLines.resize(maxLines);
        mLines.back() += "\u2026";
    }
    // Two lines give a height of 98 + 36 = 134, so in a window of 720 x 532 the box starts at
    // (190, 199).
    const float h = chrome + float(mLines.size()) * kLineHeight;
    const float x = std::max(0.f, (windowW - w) / 2), y = std::max(0.f, (windowH - h) / 2);
    mBox = IRECT(x, y, x + w, y + h);
}

// Gives an empty rectangle for an answer this box does not offer; ButtonAt and Draw rely on that
// to pass over it.
IRECT MessageBoxOverlay::ButtonRect(int answer) const {
    const float b = mBox.B - kBoxPad, t = b - kButtonH;
    const float r = mBox.R - kBoxPad;
    // The affirmative button stands on the right.
    if (mType == kMessageBoxOk) return answer == kMessageBoxAnswerOk ? IRECT(r - kButtonW, t, r, b) : IRECT();
    if (answer == kMessageBoxYes) return IRECT(r - kButtonW, t, r, b);
    // With the box's right edge at 530, Yes spans 442 to 514 and No spans 362 to 434, which leaves
    // the gap of 8.
    if (answer == kMessageBoxNo) return IRECT(r - 2 * kButtonW - kButtonGap, t, r - kButtonW - kButtonGap, b);
    return {};
}

// Returns the answer code of the button there. 0 can mean none because no answer has that value.
int MessageBoxOverlay::ButtonAt(float x, float y) const {
    for (int a : {kMessageBoxAnswerOk, kMessageBoxYes, kMessageBoxNo})
        if (ButtonRect(a).Contains(x, y)) return a;
    return 0;
}

// Just notes the button; a press elsewhere notes 0, so its release cannot answer.
void MessageBoxOverlay::OnMouseDown(float x, float y) { mPressed = ButtonAt(x, y); }

void MessageBoxOverlay::OnMouseUp(float x, float y) {
    // A button answers when pressed and released over it.
    if (mPressed && ButtonAt(x, y) == mPressed && !mAnswer) mAnswer = mPressed;
    // Cleared on every release, so sliding off a button before letting go cancels the press.
    mPressed = 0;
}

void MessageBoxOverlay::OnMouseMove(float x, float y) { mHover = ButtonAt(x, y); }

// Returns true for every key, used or not. Once there is an answer, later keys cannot change it.
bool MessageBoxOverlay::OnKey(const IKeyPress& key) {
    if (mAnswer) return true;
    const bool yesNo = mType == kMessageBoxYesNo;
    if (key.key == IKeyPress::kReturn) mAnswer = yesNo ? kMessageBoxYes : kMessageBoxAnswerOk;
    // Escape answers No to a question and OK to a plain message.
    if (key.key == IKeyPress::kEscape) mAnswer = yesNo ? kMessageBoxNo : kMessageBoxAnswerOk;
    if (key.key == IKeyPress::kChar && yesNo && !key.ctrl) {
        if (key.utf8 == "y" || key.utf8 == "Y") mAnswer = kMessageBoxYes;
        if (key.utf8 == "n" || key.utf8 == "N") mAnswer = kMessageBoxNo;
    }
    return true;
}

// Settles a box that has no answer yet in the same way as Escape; an answer already given stands.
void MessageBoxOverlay::AnswerWithDefault() {
    if (!mAnswer) mAnswer = mType == kMessageBoxYesNo ? kMessageBoxNo : kMessageBoxAnswerOk;
}

// Dims the whole window, then draws the box. The vertical steps repeat those the constructor added
// up for the height, so a change to one needs the same change in the other.
void MessageBoxOverlay::Draw(IGraphics& g) const {
    g.FillRect({150, 0, 0, 0}, IRECT(0, 0, float(g.Width()), float(g.Height())));
    g.FillRoundRect(kShadow, mBox.GetTranslated(0, 3).GetPadded(2), 7.f);
    g.FillRoundRect({255, 30, 30, 30}, mBox, 6.f);
    g.DrawRoundRect({60, 250, 250, 250}, mBox, 6.f);
    const float l = mBox.L + kBoxPad, r = mBox.R - kBoxPad;
    float y = mBox.T + kBoxPad;
    g.DrawText(CaptionText(), mCaption.c_str(), IRECT(l, y, r, y + kCaptionHeight));
    y += kCaptionHeight + 6.f;
    for (const std::string& line : mLines) {
        g.DrawText(BodyText(), line.c_str(), IRECT(l, y, r, y + kLineHeight));
        y += kLineHeight;
    }
    for (int a : {kMessageBoxAnswerOk, kMessageBoxYes, kMessageBoxNo}) {
        const IRECT b = ButtonRect(a);
        // Skips the answers that this type of box does not have.
        if (b.Empty()) continue;
        const bool primary = a != kMessageBoxNo;
        // A pressed button stays lit even when the pointer slides off it before the release.
        const bool lit = mHover == a || mPressed == a;
        const IColor fill = primary ? IColor{255, lit ? 255 : 235, lit ? 255 : 235, lit ? 255 : 235}
                                    : IColor{255, lit ? 62 : 44, lit ? 62 : 44, lit ? 62 : 44};
        g.FillRoundRect(fill, b, kButtonH / 2);
        if (!primary) g.DrawRoundRect({90, 250, 250, 250}, b, kButtonH / 2);
        const char* label = a == kMessageBoxAnswerOk ? "OK" : a == kMessageBoxYes ? "Yes" : "No";
        g.DrawText(IText(12.5f, primary ? IColor{255, 20, 20, 20} : kTextColour, "Roboto-Regular"), label, b);
    }
}

} // namespace iplug::igraphics
