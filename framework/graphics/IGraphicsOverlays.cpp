// Opening, finishing and drawing the editor's own menus, text entry and message boxes.
#include "IGraphics.h"

#include "IGraphicsImpl.h"
#include "IGraphicsPlatform.h"
#include "nanovg.h"

#include <algorithm>
#include <cmath>

namespace iplug::igraphics {

// Does nothing while a message box is open: the control gets no selection callback then. Otherwise
// an open text entry is committed and an open menu is finished with no choice, so their controls
// hear about it before the new menu exists. An empty menu still closes those two but opens
// nothing.
void IGraphics::CreatePopupMenu(IControl& control, IPopupMenu& menu, const IRECT& anchor, int valIdx) {
    auto& m = *mImpl;
    if (!m.mBoxes.empty()) return;
    if (m.mEntry) FinishTextEntry(true);
    if (m.mMenu) FinishMenu(nullptr);
    if (menu.NItems() == 0) return;
    const IText style = MenuOverlay::ItemText();
    auto width = [this, style](const std::string& s) {
        IRECT r;
        return MeasureText(style, s.c_str(), r);
    };
    m.mMenu = std::make_unique<MenuOverlay>(control, menu, anchor, valIdx, float(mWidth), float(mHeight), width);
    // A captured control means the menu opens during a press. The last position is in window
    // pixels and is divided by the scale: at scale 2, pixel 300 becomes 150.
    if (m.mCaptured) m.mMenu->SetOpeningPress(m.mLastPx / GetTotalScale(), m.mLastPy / GetTotalScale());
    m.mOverlayDirty = true;
}

bool IGraphics::IsPopupMenuOpen() const { return mImpl->mMenu != nullptr; }

// A null chosen means closed without a choice, and the control is still told. The overlay is
// destroyed before the callback runs, so chosen must not belong to it, and valIdx is copied out
// first.
void IGraphics::FinishMenu(IPopupMenu* chosen) {
    auto& m = *mImpl;
    if (!m.mMenu) return;
    // Taken down first: the selection may open another menu.
    std::unique_ptr<MenuOverlay> menu = std::move(m.mMenu);
    m.mOverlayDirty = true;
    IControl& c = menu->GetControl();
    const int valIdx = menu->GetValIdx();
    menu.reset();
    // Alive only compares addresses, so a control deleted while its menu was open is never
    // dereferenced.
    if (m.Alive(&c)) c.OnPopupMenuSelection(chosen, valIdx);
}

void IGraphics::CreateTextEntry(IControl& control, const IText& text, const IRECT& bounds, const char* str, int valIdx) {
    auto& m = *mImpl;
    if (!m.mBoxes.empty()) return;
    if (m.mMenu) FinishMenu(nullptr);
    if (m.mEntry) FinishTextEntry(true);
    m.mEntry = std::make_unique<TextEntryOverlay>(control, text, bounds, str ? str : "", control.GetTextEntryLength(),
                                                  valIdx);
    // The scroll belongs to the previous entry's text, so it is cleared before the new caret is
    // brought into view.
    m.mEntryScroll = 0.f;
    ScrollTextEntryToCaret();
    m.mOverlayDirty = true;
}

IControl* IGraphics::GetControlInTextEntry() const { return mImpl->mEntry ? &mImpl->mEntry->GetControl() : nullptr; }

std::string IGraphics::GetTextEntryString() const { return mImpl->mEntry ? mImpl->mEntry->Text() : std::string(); }

// Without commit the text is dropped and the control hears nothing, unlike a menu closed without a
// choice. The entry moves into a local first: its text stays valid during the callback, which may
// open another entry or call this again.
void IGraphics::FinishTextEntry(bool commit) {
    auto& m = *mImpl;
    if (!m.mEntry) return;
    std::unique_ptr<TextEntryOverlay> entry = std::move(m.mEntry);
    m.mEntryDragging = false;
    m.mOverlayDirty = true;
    IControl& c = entry->GetControl();
    if (commit && m.Alive(&c)) c.OnTextEntryCompletion(entry->Text().c_str(), entry->GetValIdx());
}

namespace {

// Horizontal room kept between the entry's edge and its text.
constexpr float kEntryInset = 3.f;

} // namespace

// Measures the caret position of each character boundary and returns the nearest one's byte
// offset. On a tie the earlier offset stays, and without an entry the result is 0.
size_t IGraphics::TextEntryPosAt(float x) const {
    const TextEntryOverlay* e = mImpl->mEntry.get();
    if (!e) return 0;
    const std::string& t = e->Text();
    // The caret goes to the nearest character boundary.
    size_t best = 0;
    float bestD = 1e30f;
    for (size_t pos = 0; pos <= t.size(); ++pos) {
        // UTF-8 continuation bytes (10xxxxxx) are no boundaries: in C3 A9, offset 1 is skipped, so
        // the caret cannot split a character.
        if (pos < t.size() && (static_cast<unsigned char>(t[pos]) & 0xc0) == 0x80) continue;
        const float d = std::fabs(TextEntryCaretX(pos) - x);
        if (d < bestD) {
            bestD = d;
            best = pos;
        }
    }
    return best;
}

float IGraphics::TextEntryCaretX(size_t pos) const {
    const TextEntryOverlay* e = mImpl->mEntry.get();
    if (!e) return 0.f;
    const IRECT inner = e->Bounds().GetHPadded(-kEntryInset);
    const std::string& t = e->Text();
    IRECT r = inner;
    const float full = MeasureText(e->Style(), t.c_str(), r);
    IRECT r2 = inner;
    const float prefix = MeasureText(e->Style(), t.substr(0, pos).c_str(), r2);
    // A text longer than the entry starts at its left edge and moves with the caret.
    if (full > inner.W()) return inner.L - mImpl->mEntryScroll + prefix;
    const EAlign a = e->Style().mAlign;
    // With inner from 3 to 103 and text 40 wide, Near starts at 3 and Far at 63; a prefix 10 wide
    // then puts the Far caret at 73.
    const float start = a == EAlign::Near ? inner.L : a == EAlign::Far ? inner.R - full : inner.MW() - full / 2;
    return start + prefix;
}

// Moves the scroll only as far as needed. With 100 of room, text 160 wide and the caret at 130, a
// scroll of 0 becomes 30; a caret then moved back to 10 makes it 10.
void IGraphics::ScrollTextEntryToCaret() {
    auto& m = *mImpl;
    if (!m.mEntry) return;
    const IRECT inner = m.mEntry->Bounds().GetHPadded(-kEntryInset);
    const std::string& t = m.mEntry->Text();
    IRECT r = inner;
    const float full = MeasureText(m.mEntry->Style(), t.c_str(), r);
    if (full <= inner.W()) {
        m.mEntryScroll = 0.f;
        return;
    }
    IRECT r2 = inner;
    const float caret = MeasureText(m.mEntry->Style(), t.substr(0, m.mEntry->Caret()).c_str(), r2);
    if (caret - m.mEntryScroll > inner.W()) m.mEntryScroll = caret - inner.W();
    if (caret - m.mEntryScroll < 0.f) m.mEntryScroll = caret;
    // Pulls the text back after it got shorter: at scroll 60, text cut to 120 in 100 of room gives
    // 20, leaving no gap on the right. The early return above keeps the upper limit positive.
    m.mEntryScroll = std::clamp(m.mEntryScroll, 0.f, full - inner.W());
}

// Blocks in a nested event loop until the box is answered. The box lives in this stack frame and
// mBoxes only points to it, so it must be taken out before returning.
int IGraphics::ShowMessageBox(const char* text, const char* caption, int type) {
    const int fallback = type == kMessageBoxYesNo ? kMessageBoxNo : kMessageBoxAnswerOk;
    auto& m = *mImpl;
    if (!mPlatform || !mVG) return fallback;
    // The question takes the editor: what was open goes first.
    if (m.mMenu) FinishMenu(nullptr);
    // Dropped, not committed: the control gets no completion callback before the question appears.
    if (m.mEntry) FinishTextEntry(false);
    if (m.mCaptured) OnMouseCaptureLost();
    auto wrap = [this](const std::string& s, float width) { return WrapText(s, width); };
    MessageBoxOverlay box(text ? text : "", caption ? caption : "", type, float(mWidth), float(mHeight), wrap);
    m.mBoxes.push_back(&box);
    ++mModalDepth;
    m.mOverlayDirty = true;
    DrawFrame();
    // An answer of 0 means still open.
    mPlatform->RunModalLoop([&box] { return box.Answer() != 0; });
    // A window that went away, or closed meanwhile (CloseWindow), answers No or OK.
    box.AnswerWithDefault();
    --mModalDepth;
    std::erase(m.mBoxes, &box);
    m.mOverlayDirty = true;
    return box.Answer();
}

bool IGraphics::IsMessageBoxOpen() const { return !mImpl->mBoxes.empty(); }

IRECT IGraphics::GetMessageBoxButtonRect(int answer) const {
    return mImpl->mBoxes.empty() ? IRECT() : mImpl->mBoxes.back()->ButtonRect(answer);
}

IRECT IGraphics::GetPopupMenuItemRect(int level, int item) const {
    return mImpl->mMenu ? mImpl->mMenu->ItemRect(level, item) : IRECT();
}

// Splits at line breaks first, then wraps each paragraph by measured width. An empty string gives
// one empty line, and "a\n" gives "a" and an empty line.
std::vector<std::string> IGraphics::WrapText(const std::string& s, float width) const {
    const IText style(13.f, COLOR_WHITE, "Roboto-Regular", EAlign::Near);
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= s.size()) {
        size_t nl = s.find('\n', start);
        if (nl == std::string::npos) nl = s.size();
        const std::string para = s.substr(start, nl - start);
        // Words onto lines while they fit; a word longer than a line stands alone.
        std::string line;
        size_t i = 0;
        while (i < para.size()) {
            size_t j = para.find(' ', i);
            if (j == std::string::npos) j = para.size();
            const std::string word = para.substr(i, j - i);
            const std::string trial = line.empty() ? word : line + " " + word;
            IRECT r;
            // The check for an empty line keeps an overlong first word from leaving a blank line
            // above it.
            if (!line.empty() && MeasureText(style, trial.c_str(), r) > width) {
                lines.push_back(line);
                line = word;
            } else {
                line = trial;
            }
            i = j + 1;
        }
        lines.push_back(line);
        start = nl + 1;
    }
    return lines;
}

void IGraphics::CloseOverlays() {
    auto& m = *mImpl;
    // The boxes are only answered here; each one is removed by its own ShowMessageBox call once
    // its loop ends.
    for (MessageBoxOverlay* b : m.mBoxes) b->AnswerWithDefault();
    if (m.mMenu) FinishMenu(nullptr);
    // An entry closed by the editor going away is not committed.
    if (m.mEntry) FinishTextEntry(false);
}

// Draws from back to front: entry, menu, then only the innermost message box.
void IGraphics::DrawOverlays() {
    auto& m = *mImpl;
    if (m.mEntry) {
        const TextEntryOverlay& e = *m.mEntry;
        const IText& st = e.Style();
        FillRect(st.mTextEntryBGColor, e.Bounds());
        // Scrolled text reaches past the entry on either side, and the clip cuts it off there.
        PushClip(e.Bounds());
        if (e.HasSelection()) {
            const float a = TextEntryCaretX(e.SelectionStart()), b = TextEntryCaretX(e.SelectionEnd());
            FillRect(WithAlpha(st.mTextEntryFGColor, 70), IRECT(a, e.Bounds().T + 2, b, e.Bounds().B - 2));
        }
        const IRECT inner = e.Bounds().GetHPadded(-kEntryInset);
        const float start = TextEntryCaretX(0);
        // The start already includes alignment and scroll, so the text is drawn Near; its own
        // alignment would shift it a second time.
        DrawText(st.WithFGColor(st.mTextEntryFGColor).WithAlign(EAlign::Near), e.Text().c_str(),
                 IRECT(start, inner.T, std::max(start, inner.R), inner.B));
        const float cx = TextEntryCaretX(e.Caret());
        DrawLine(st.mTextEntryFGColor, cx, e.Bounds().T + 3, cx, e.Bounds().B - 3);
        PopClip();
    }
    if (m.mMenu) m.mMenu->Draw(*this);
    if (!m.mBoxes.empty()) m.mBoxes.back()->Draw(*this);
}

} // namespace iplug::igraphics
