// The tone display's pointer, wheel and typed editing: node, range-handle and card-row drags,
// Shift-click switches, double-click resets, the wheel on Q and card rows, hover and the card's
// hide timer. Every change reaches the host as begin, values, end.
#include "ToneDisplayControl.h"

#include "IEditorDelegate.h"
#include "IGraphics.h"
#include "ToneDisplayText.h"
#include "TypedValue.h"

#include <algorithm>
#include <cmath>

using namespace alvemorne::editor;
using iplug::igraphics::ECursor;

namespace {
constexpr float kFineFactor = 0.25f;      // with Ctrl held
constexpr float kRowDragThreshold = 2.f;  // px before a row drag opens its gesture
constexpr float kPreEqDragThreshold = 3.f;
constexpr float kCardHoverMargin = 4.f;
constexpr auto kCardLinger = std::chrono::milliseconds(300);
const double kThirdOctave = std::exp2(1.0 / 3.0); // narrowest Range window

// A press with both buttons down counts as a left press and can still start a drag.
bool OnlyRight(const iplug::igraphics::IMouseMod& mod) { return mod.R && !mod.L; }
} // namespace

// The pin goes only when the node changes, because the pinned rectangle was taken from the
// previous node's card. Selecting the same node again keeps it. Either way a running hide
// countdown is cancelled.
void ToneDisplayControl::Select(int node) {
    if (node != mSelectedNode) mCardPinned = false;
    mSelectedNode = node;
    mCardLingering = false;
}

void ToneDisplayControl::StartHideTimer() {
    // The deadline is set once per countdown. UpdateHover calls this for every move over empty
    // plot, and without the mCardLingering test each move would push the hiding back by another
    // 300 ms.
    if (mSelectedNode >= 0 && !mCardLingering) {
        mCardLingering = true;
        mCardHideTime = Now() + kCardLinger;
    }
}

void ToneDisplayControl::SetRowCursor(bool shown) {
    if (shown == mRowCursorShown) return;
    mRowCursorShown = shown;
    if (GetUI()) GetUI()->SetMouseCursor(shown ? ECursor::SIZENS : ECursor::ARROW);
}

// Sends the ends that match the begins of OnMouseDown and OnMouseDrag, then clears the drag state,
// so a second call sends nothing.
void ToneDisplayControl::EndDragEdits() {
    if (mRowDragActive) {
        // A row's begin is sent only once the drag passes its threshold, so a plain click on a row
        // must not send an end.
        if (mRowDragMoved) EndEdit(mDragRow.param);
        mRowDragActive = mRowDragMoved = false;
        return;
    }
    if (mDragPreEqNode >= 0) {
        EndEdit(PreEqParam(mDragPreEqNode, kPreEqGain));
        EndEdit(PreEqParam(mDragPreEqNode, kPreEqFreq));
        mDragPreEqNode = -1;
    }
    if (mDragRangeHandle >= 0) {
        EndEdit(RangeParam(mDragRangeHandle));
        mDragRangeHandle = -1;
    }
    if (mDragBand >= 0) {
        EndEdit(BandParam(mDragBand, kBandTarget));
        EndEdit(BandParam(mDragBand, kBandFreq));
        mDragBand = -1;
    }
}

void ToneDisplayControl::OnMouseDown(float x, float y, const IMouseMod& mod) {
    // A second button while a drag runs starts nothing: every begin keeps exactly one end.
    if (IsDragging()) return;

    // The card is tested before the tabs and nodes because it can lie over them. Every press
    // inside it returns here, even one that hits no row, so it never reaches a node underneath.
    if (mSelectedNode >= 0) {
        const CardLayout card = LayoutCard();
        if (card.cardRect.Contains(x, y)) {
            if (OnlyRight(mod)) return;
            if (card.toggleRect.Contains(x, y)) {
                ToggleParam(SelectedOnParam());
                return;
            }
            if (mPreEqView && ShelfParam(mSelectedNode) >= 0 && card.shelfToggleRect.Contains(x, y)) {
                ToggleParam(ShelfParam(mSelectedNode));
                return;
            }
            const int r = HitCardRow(card, x, y);
            if (r < 0) return;
            mCardPinned = true;
            mPinnedCardRect = card.cardRect;
            mDragRow = card.rows[r];
            // No begin is sent yet. OnMouseDrag sends it after 2 px of travel, so a click, or the
            // presses of a double-click that opens the text entry, leave the host without an empty
            // gesture.
            mRowDragActive = true;
            mRowDragMoved = false;
            mRowDragStartValue = GetRowValue(mDragRow);
            mRowDragAccum = 0;
            return;
        }
    }

    const PlotGeom g = Geom();
    if (g.TabStrip().Contains(x, y)) {
        // The selection is an index into the current view's nodes, bands or pre-EQ nodes, so it
        // must not survive the switch. A press on either half of the strip toggles the view.
        mSelectedNode = -1;
        mCardPinned = false;
        mCardLingering = false;
        mHoverRow = -1;
        mPreEqView = !mPreEqView;
        return;
    }

    // From here on mPointer is a virtual pointer: OnMouseDrag moves it by scaled deltas instead of
    // reading the real position, so pressing or releasing Ctrl during a drag changes the speed
    // without a jump.
    mPointer = {x, y};
    if (mPreEqView) {
        const int n = HitPreEqNode(x, y);
        if (n < 0) return;
        if (mod.S) {
            ToggleParam(PreEqParam(n, kPreEqOn));
            return;
        }
        Select(n);
        if (OnlyRight(mod)) return;
        mDragPreEqNode = n;
        mPreEqDownPoint = {x, y};
        mPreEqDragStarted = false;
        // Measured from where the values put the node, so the first movement never jumps it.
        const NodePos at = PreEqNodeValuePos(n);
        mGrabOffset = {x - at.x, y - at.y};
        // Both gestures open at the press, before the 3 px threshold is passed, and EndDragEdits
        // closes both even if only one value changed or none did.
        BeginEdit(PreEqParam(n, kPreEqGain));
        BeginEdit(PreEqParam(n, kPreEqFreq));
        return;
    }

    // Nodes are tried before range handles, so a node lying on a handle line stays reachable.
    const int b = HitBandNode(x, y);
    if (b < 0) {
        const int h = HitRangeHandle(x, y);
        if (h < 0) return;
        mDragRangeHandle = h;
        // The offset is taken from the handle's line, not from its grip, which is held inside the
        // plot and can sit beside the line. The handle therefore does not jump when taken by the
        // grip.
        mGrabOffset = {x - g.HzToX(GetRangeValue(h)), 0};
        BeginEdit(RangeParam(h));
        return;
    }
    if (OnlyRight(mod)) {
        Select(b);
        return;
    }
    if (mod.S) {
        ToggleParam(BandParam(b, kBandOn));
        return;
    }
    Select(b);
    mDragBand = b;
    const NodePos at = BandNodeValuePos(b);
    mGrabOffset = {x - at.x, y - at.y};
    BeginEdit(BandParam(b, kBandTarget));
    BeginEdit(BandParam(b, kBandFreq));
}

// Row drags work from the total vertical travel, the others from the virtual pointer less the grab
// offset.
void ToneDisplayControl::OnMouseDrag(float, float, float dX, float dY, const IMouseMod& mod) {
    const float fine = mod.C ? kFineFactor : 1.f;
    if (mRowDragActive) {
        mRowDragAccum -= fine * dY; // upward is positive
        if (!mRowDragMoved) {
            // The travel used up by the threshold still counts: a gain row that opens at 2 px
            // first asks for 0.2 dB above its start. With Ctrl held it takes 8 px of real movement
            // to get there.
            if (std::fabs(mRowDragAccum) < kRowDragThreshold) return;
            mRowDragMoved = true;
            BeginEdit(mDragRow.param);
        }
        // Computed from the value at the press each time, so rounding in the sent values does not
        // add up over the drag.
        SetRowValue(mDragRow, RowDragValue(mDragRow.kind, mRowDragStartValue, mRowDragAccum));
        return;
    }
    if (!IsDragging()) return;

    mPointer.x += fine * dX;
    mPointer.y += fine * dY;
    const PlotGeom g = Geom();
    const float px = mPointer.x - mGrabOffset.x, py = mPointer.y - mGrabOffset.y;

    if (mDragPreEqNode >= 0) {
        const int n = mDragPreEqNode;
        if (!mPreEqDragStarted) {
            if (std::fabs(mPointer.x - mPreEqDownPoint.x) < kPreEqDragThreshold &&
                std::fabs(mPointer.y - mPreEqDownPoint.y) < kPreEqDragThreshold)
                return;
            mPreEqDragStarted = true;
        }
        SendPlain(PreEqParam(n, kPreEqFreq), g.XToHz(px));
        SendPlain(PreEqParam(n, kPreEqGain), SnapToStep(g.YToDb(py), 0.1));
        return;
    }

    if (mDragRangeHandle >= 0) {
        const int h = mDragRangeHandle;
        const double f = g.XToHz(px);
        const double own = GetRangeValue(h), other = GetRangeValue(1 - h);
        // The window stays at least a third of an octave wide. A handle that is the window's
        // upper edge (Range High, or Range Low above Range High) stays above the other one, so
        // a reversed window moves on from where it is instead of jumping.
        const bool upperEdge = h == 1 ? !(own < other) : own > other;
        // With the other handle at 1000 Hz, an upper edge stops at about 1260 Hz and a lower edge
        // at about 794 Hz. When both values are equal, Range High counts as the upper edge.
        SendPlain(RangeParam(h), upperEdge ? std::max(other * kThirdOctave, f) : std::min(other / kThirdOctave, f));
        return;
    }

    if (mDragBand >= 0) {
        const int b = mDragBand;
        const IParam* freqParam = GetBandParam(b, kBandFreq);
        double hz = g.XToHz(px);
        // Clamped before the tilt is read, so the Target is measured at the frequency that is
        // sent. With the pointer at +5.3 dB and the tilt at +2 dB there, 3.3 snaps to a Target of
        // 3.5 dB.
        if (freqParam) hz = std::clamp(hz, freqParam->GetMin(), freqParam->GetMax());
        // The node stays under the pointer; the Target it sends is measured from the tilt line.
        const double target = SnapToStep(g.YToDb(py) - TiltDbAt(hz), 0.5);
        SendPlain(BandParam(b, kBandFreq), hz);
        SendPlain(BandParam(b, kBandTarget), target);
    }
}

void ToneDisplayControl::OnMouseUp(float x, float y, const IMouseMod&) {
    // This must come first, as UpdateHover returns at once while a drag is running.
    EndDragEdits();
    UpdateHover(x, y);
}

void ToneDisplayControl::OnMouseDblClick(float x, float y, const IMouseMod&) {
    if (IsDragging()) return;
    if (mSelectedNode >= 0) {
        const CardLayout card = LayoutCard();
        if (card.cardRect.Contains(x, y)) {
            const int r = HitCardRow(card, x, y);
            if (r < 0 || !GetUI()) return;
            const CardRow& row = card.rows[r];
            const ShortText text = RowEntryText(row.kind, GetRowValue(row));
            // Kept for OnTextEntryCompletion, which ignores the value index it is given; the entry
            // is created with kNoValIdx.
            mTextEntryParam = row.param;
            GetUI()->CreateTextEntry(*this, Styled(mValueText, kPalette.brightText, iplug::igraphics::EAlign::Center),
                                     row.valueRect.GetHPadded(6), text.c_str(), iplug::igraphics::kNoValIdx);
            return;
        }
    }
    if (mPreEqView) {
        const int n = HitPreEqNode(x, y);
        if (n < 0) return;
        ResetParam(PreEqParam(n, kPreEqGain));
        ResetParam(PreEqParam(n, kPreEqFreq));
        return;
    }
    const int b = HitBandNode(x, y);
    if (b >= 0) {
        ResetParam(BandParam(b, kBandTarget));
        ResetParam(BandParam(b, kBandFreq));
        return;
    }
    const int h = HitRangeHandle(x, y);
    if (h < 0 || !GetDelegate() || !GetDelegate()->GetParam(RangeParam(h))) return;
    BeginEdit(RangeParam(h));
    // The value sent is normalized, so 0 and 1 are the ends of the parameter's range.
    GetDelegate()->SendParameterValueFromUI(RangeParam(h), h == 0 ? 0.0 : 1.0); // 20 Hz or 20 kHz
    EndEdit(RangeParam(h));
}

void ToneDisplayControl::OnMouseWheel(float x, float y, const IMouseMod&, float d) {
    if (IsDragging()) return;
    // Only the sign of the wheel movement counts, so a large delta still makes one step.
    const float direction = d > 0 ? 1.f : -1.f;
    // A row made up on the spot lets the wheel change Q through StepRowValue with no card row
    // under the pointer.
    const auto stepQ = [&](int node) { StepRowValue(CardRow{PreEqParam(node, kPreEqQ), kRowQ, {}, 1, nullptr, {}}, direction); };
    if (mSelectedNode >= 0) {
        const CardLayout card = LayoutCard();
        if (card.cardRect.Contains(x, y)) {
            mCardPinned = true;
            mPinnedCardRect = card.cardRect;
            // Over a row the wheel steps that row. Elsewhere on the card it steps the selected
            // node's Q in the pre-EQ view and does nothing in the other view.
            const int r = HitCardRow(card, x, y);
            if (r >= 0)
                StepRowValue(card.rows[r], direction);
            else if (mPreEqView)
                stepQ(mSelectedNode);
            return;
        }
    }
    if (!mPreEqView) return;
    const int n = HitPreEqNode(x, y);
    if (n >= 0) stepQ(n);
}

void ToneDisplayControl::UpdateHover(float x, float y) {
    if (IsDragging()) return;
    if (mSelectedNode >= 0) {
        const CardLayout card = LayoutCard();
        // The margin keeps the card alive while the pointer is up to 4 px outside it; no row is
        // lit there unless HitCardRow finds one.
        if (card.cardRect.GetPadded(kCardHoverMargin).Contains(x, y)) {
            mCardLingering = false;
            mHoverRow = HitCardRow(card, x, y);
            SetRowCursor(mHoverRow >= 0);
            return;
        }
    }
    // Off the card the pin is dropped before the search for a node, so hovering near another node
    // can take over the selection. With no node near, the countdown starts.
    mCardPinned = false;
    mHoverRow = -1;
    SetRowCursor(false);
    const int n = NearestNode(x, y);
    if (n >= 0)
        Select(n);
    else
        StartHideTimer();
}

void ToneDisplayControl::OnMouseOver(float x, float y, const IMouseMod& mod) {
    IControl::OnMouseOver(x, y, mod);
    UpdateHover(x, y);
}

void ToneDisplayControl::OnMouseOut() {
    StartHideTimer();
    SetRowCursor(false);
    mHoverRow = -1;
    IControl::OnMouseOut();
}

void ToneDisplayControl::OnTextEntryCompletion(const char* str, int) {
    alvemorne::plugin::CommitTypedValue(*this, mTextEntryParam, str);
    mTextEntryParam = -1;
    // The pointer may have left the card while typing, so the countdown starts here; UpdateHover
    // cancels it if the pointer is still on the card.
    StartHideTimer();
}
