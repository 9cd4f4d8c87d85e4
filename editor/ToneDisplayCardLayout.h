// Geometry of the tone display's edit card: its placement next to a node as a speech bubble,
// its switches and value rows, and the row hit test. Plain functions; UI thread.
#pragma once

#include "IGraphicsStructs.h"

#include <cstdint>

namespace alvemorne::editor {

using iplug::igraphics::IRECT;

// One value row of the card.
struct CardRow {
    int32_t param = -1;
    int32_t kind = 1;   // ERowKind
    IRECT valueRect;    // where the value is drawn and hit
    int32_t valueAlign = 1; // 0 left, 1 centre, 2 right
    const char* label = nullptr;
    IRECT labelRect; // where the label is drawn; a hit area of the row too
};

struct CardLayout {
    IRECT cardRect;
    IRECT toggleRect;      // the On switch
    IRECT shelfToggleRect; // the Shelf switch (PRE-EQ card)
    float anchorX = 0;     // x of the node the tail points at
    bool placedAbove = false;
    bool pinned = false; // took the pinned rectangle; points at nothing
    CardRow rows[4];
    int32_t rowCount = 0;
};

inline constexpr float kMatchCardWidth = 156.f, kMatchCardHeight = 58.f;
inline constexpr float kPreEqCardWidth = 160.f, kPreEqCardHeight = 38.f;

// The card rectangle for a node at (ax, ay) inside bounds: 15 px above or below it, 4 px inside
// the bounds; below when the node prefers it (a negative level) unless it does not fit there,
// above otherwise unless it does not fit there. A pinned card keeps pinnedRect.
CardLayout PlaceBubble(const IRECT& bounds, bool pinned, const IRECT& pinnedRect, float ax, float ay,
                       bool preferBelow, float w, float h);

// The MATCH card of a band: On switch, frequency, target and the two per-band limits.
void LayoutMatchCard(CardLayout& card, int freqParam, int targetParam, int maxBoostParam, int maxCutParam);
// The PRE-EQ card of a node: On and Shelf switches, then frequency, gain and Q in three columns.
void LayoutPreEqCard(CardLayout& card, int freqParam, int gainParam, int qParam);

// The first row whose value rectangle, or label rectangle when it has a label, holds the point;
// -1 for none.
int HitCardRow(const CardLayout& card, float x, float y);

} // namespace alvemorne::editor
