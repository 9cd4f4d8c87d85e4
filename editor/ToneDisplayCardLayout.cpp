// Geometry of the tone display's edit card.
#include "ToneDisplayCardLayout.h"

#include "ToneDisplayText.h"

#include <algorithm>

namespace alvemorne::editor {

namespace {
// Builds the card in two passes and then answers hits on it. PlaceBubble fixes the outer
// rectangle, and one of the two layout functions then sets the switches and rows as offsets from
// that rectangle's edges, so it must run second. HitCardRow reads the finished rows. Nothing is
// kept between calls.
constexpr float kNodeGap = 15.f;  // between the node and the card's near edge
constexpr float kEdgeGap = 4.f;   // between the card and the display's edges
} // namespace

CardLayout PlaceBubble(const IRECT& bounds, bool pinned, const IRECT& pinnedRect, float ax, float ay,
                       bool preferBelow, float w, float h) {
    CardLayout c;
    if (pinned) {
        c.cardRect = pinnedRect;
        c.pinned = true;
        return c;
    }
    // The upper bound wins when the two cross.
    const float x = std::min(std::max(ax - 0.5f * w, bounds.L + kEdgeGap), bounds.R - w - kEdgeGap);
    const float aboveTop = ay - kNodeGap - h;
    const float belowTop = ay + kNodeGap;
    // Only the preferred side is measured, and the other is the fallback. With bounds.T 0, h 58
    // and ay 70, aboveTop is -3, less than 4, so the card goes below with its top at 85.
    const bool above = preferBelow ? belowTop + h > bounds.B - kEdgeGap : aboveTop >= bounds.T + kEdgeGap;
    const float top = above ? aboveTop : belowTop;
    // Stays the node's own x even when the card was pushed sideways; DrawCard limits the tail to
    // the card's width.
    c.anchorX = ax;
    c.placedAbove = above;
    c.cardRect = {x, top, x + w, top + h};
    return c;
}

void LayoutMatchCard(CardLayout& card, int freqParam, int targetParam, int maxBoostParam, int maxCutParam) {
    const float cL = card.cardRect.L, cT = card.cardRect.T, cR = card.cardRect.R;
    card.toggleRect = {cL + 5, cT + 4, cL + 23, cT + 22};
    card.rows[0] = {freqParam, kRowHz, {cR - 54, cT + 5, cR - 7, cT + 20}, 2, nullptr, {}};
    card.rows[1] = {targetParam, kRowTargetDb, {cR - 60, cT + 21, cR - 7, cT + 36}, 2, "Target",
                    {cL + 8, cT + 21, cL + 60, cT + 36}};
    card.rows[2] = {maxBoostParam, kRowPercent, {cL + 42, cT + 37, cL + 76, cT + 52}, 0, "Boost",
                    {cL + 8, cT + 37, cL + 42, cT + 52}};
    card.rows[3] = {maxCutParam, kRowPercent, {cR - 39, cT + 37, cR - 7, cT + 52}, 2, "Cut",
                    {cR - 66, cT + 37, cR - 39, cT + 52}};
    card.rowCount = 4;
}

void LayoutPreEqCard(CardLayout& card, int freqParam, int gainParam, int qParam) {
    const float cL = card.cardRect.L, cT = card.cardRect.T;
    card.toggleRect = {cL + 5, cT + 2, cL + 23, cT + 18};
    card.shelfToggleRect = {cL + 5, cT + 19, cL + 23, cT + 35};
    card.rows[0] = {freqParam, kRowHz, {cL + 27, cT + 19, cL + 77, cT + 34}, 1, "Freq", {cL + 27, cT + 3, cL + 77, cT + 18}};
    card.rows[1] = {gainParam, kRowGainDb, {cL + 77, cT + 19, cL + 127, cT + 34}, 1, "Gain",
                    {cL + 77, cT + 3, cL + 127, cT + 18}};
    card.rows[2] = {qParam, kRowQ, {cL + 127, cT + 19, cL + 155, cT + 34}, 1, "Q", {cL + 127, cT + 3, cL + 155, cT + 18}};
    card.rowCount = 3;
}

int HitCardRow(const CardLayout& card, float x, float y) {
    // Row order is hit priority. A default layout has rowCount 0 and gives -1.
    for (int i = 0; i < card.rowCount; ++i) {
        const CardRow& row = card.rows[i];
        if (row.valueRect.Contains(x, y) || (row.label && row.labelRect.Contains(x, y))) return i;
    }
    return -1;
}

} // namespace alvemorne::editor
