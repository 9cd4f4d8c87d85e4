// The edit card's geometry: placement beside a node, its switches and rows, the row hit test.
#include "ToneDisplayCardLayout.h"

#include "ToneDisplayText.h"

#include <gtest/gtest.h>

namespace {

using namespace alvemorne::editor;

constexpr IRECT kBounds{30, 112, 690, 308};

TEST(ToneDisplayCard, PlacementBesideTheNode) {
    struct Case {
        const char* name;
        float ax, ay;
        bool preferBelow;
        IRECT want;
        bool above;
    };
    const float w = kMatchCardWidth, h = kMatchCardHeight;
    // The card is 156 x 58, centred on the node, 15 px away from it and at least 4 px inside the
    // bounds. For a node at (360, 210) above means 210 - 15 - 58 = 137 to 195. At y 150 the top
    // would be 77, less than the allowed 116, so the card flips to 165 below. At y 250 below would
    // end at 323, past 304, so it flips up.
    const Case cases[] = {
        {"a positive level in the middle: above", 360, 210, false, {282, 137, 438, 195}, true},
        {"a negative level in the middle: below", 360, 210, true, {282, 225, 438, 283}, false},
        {"near the top the card does not fit above", 360, 150, false, {282, 165, 438, 223}, false},
        {"exactly fitting above", 360, 112 + 4 + 15 + h, false, {282, 116, 438, 174}, true},
        {"near the bottom a negative level goes above", 360, 250, true, {282, 177, 438, 235}, true},
        {"exactly fitting below", 360, 308 - 4 - 15 - h, true, {282, 246, 438, 304}, false},
        {"far left: 4 px inside", 40, 210, false, {34, 137, 190, 195}, true},
        {"far right: 4 px inside", 685, 210, false, {530, 137, 686, 195}, true},
    };
    for (const Case& c : cases) {
        const CardLayout card = PlaceBubble(kBounds, false, {}, c.ax, c.ay, c.preferBelow, w, h);
        EXPECT_EQ(card.cardRect, c.want) << c.name;
        EXPECT_EQ(card.placedAbove, c.above) << c.name;
        // The anchor stays at the node even when the card is pushed sideways: at x 40 the left
        // edge is moved from -38 to 34, but the anchor remains 40.
        EXPECT_FLOAT_EQ(card.anchorX, c.ax) << c.name;
        EXPECT_FALSE(card.pinned) << c.name;
    }
}

TEST(ToneDisplayCard, APinnedCardKeepsItsPlace) {
    const IRECT pinned{100, 150, 256, 208};
    // The node position and the preference for below would both give another rectangle; a pinned
    // card has to ignore them.
    const CardLayout card = PlaceBubble(kBounds, true, pinned, 600, 280, true, kMatchCardWidth, kMatchCardHeight);
    EXPECT_EQ(card.cardRect, pinned);
    EXPECT_TRUE(card.pinned);
}

TEST(ToneDisplayCard, ANarrowDisplayKeepsTheRightEdge) {
    // Wider card than room: the upper bound of the horizontal clamp wins.
    const IRECT narrow{0, 0, 100, 200};
    // The left edge should be at least 4 but at most 100 - 4 - 156 = -60. The limits contradict
    // each other, so the order of clamping decides: with the upper one last the card spans -60 to
    // 96.
    const CardLayout card = PlaceBubble(narrow, false, {}, 10, 100, false, 156, 58);
    EXPECT_FLOAT_EQ(card.cardRect.R, 96);
}

TEST(ToneDisplayCard, MatchCardRows) {
    CardLayout card;
    card.cardRect = {100, 150, 256, 208};
    // The parameter numbers are given in row order: frequency, target, boost, cut. Swapping two
    // would attach a value to the wrong row's place and unit.
    LayoutMatchCard(card, 6, 5, 46, 47);
    EXPECT_EQ(card.toggleRect, (IRECT{105, 154, 123, 172}));
    ASSERT_EQ(card.rowCount, 4);
    struct Row {
        int param, kind, align;
        IRECT value;
        const char* label;
        IRECT labelRect;
    };
    // Four rows share three lines, 16 px apart and 15 px high; Boost and Cut stand side by side on
    // the last. The frequency row has no label, so its label rectangle stays empty.
    const Row want[4] = {
        {6, kRowHz, 2, {202, 155, 249, 170}, nullptr, {}},
        {5, kRowTargetDb, 2, {196, 171, 249, 186}, "Target", {108, 171, 160, 186}},
        {46, kRowPercent, 0, {142, 187, 176, 202}, "Boost", {108, 187, 142, 202}},
        {47, kRowPercent, 2, {217, 187, 249, 202}, "Cut", {190, 187, 217, 202}},
    };
    for (int i = 0; i < 4; ++i) {
        const CardRow& r = card.rows[i];
        EXPECT_EQ(r.param, want[i].param) << "row " << i;
        EXPECT_EQ(r.kind, want[i].kind) << "row " << i;
        EXPECT_EQ(r.valueAlign, want[i].align) << "row " << i;
        EXPECT_EQ(r.valueRect, want[i].value) << "row " << i;
        if (want[i].label) {
            ASSERT_NE(r.label, nullptr) << "row " << i;
            EXPECT_STREQ(r.label, want[i].label) << "row " << i;
        } else {
            EXPECT_EQ(r.label, nullptr) << "row " << i;
        }
        EXPECT_EQ(r.labelRect, want[i].labelRect) << "row " << i;
    }
}

TEST(ToneDisplayCard, PreEqCardRows) {
    CardLayout card;
    card.cardRect = {100, 150, 260, 188};
    // The order is frequency, gain, Q, although the gain has the lowest parameter number. Labels
    // stand above their values here, at 3 and 19 px from the card's top, in columns 50, 50 and 28
    // px wide.
    LayoutPreEqCard(card, 28, 27, 29);
    EXPECT_EQ(card.toggleRect, (IRECT{105, 152, 123, 168}));
    EXPECT_EQ(card.shelfToggleRect, (IRECT{105, 169, 123, 185}));
    ASSERT_EQ(card.rowCount, 3);
    const struct {
        int param, kind;
        IRECT value, label;
        const char* text;
    } want[3] = {
        {28, kRowHz, {127, 169, 177, 184}, {127, 153, 177, 168}, "Freq"},
        {27, kRowGainDb, {177, 169, 227, 184}, {177, 153, 227, 168}, "Gain"},
        {29, kRowQ, {227, 169, 255, 184}, {227, 153, 255, 168}, "Q"},
    };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(card.rows[i].param, want[i].param) << "row " << i;
        EXPECT_EQ(card.rows[i].kind, want[i].kind) << "row " << i;
        EXPECT_EQ(card.rows[i].valueAlign, 1) << "row " << i;
        EXPECT_EQ(card.rows[i].valueRect, want[i].value) << "row " << i;
        EXPECT_EQ(card.rows[i].labelRect, want[i].label) << "row " << i;
        EXPECT_STREQ(card.rows[i].label, want[i].text) << "row " << i;
    }
}

TEST(ToneDisplayCard, RowHitTest) {
    CardLayout card;
    card.cardRect = {100, 150, 256, 208};
    LayoutMatchCard(card, 6, 5, 46, 47);
    struct Case {
        const char* name;
        float x, y;
        int want;
    };
    // A row is hit through its value or its label, with left and top edges inside and the right
    // edge outside, so touching rectangles cannot both claim a point. (180, 160) is level with the
    // frequency value but left of its 202, and that row has no label to catch it.
    const Case cases[] = {
        {"frequency value", 220, 160, 0},
        {"left and top edges are inside", 202, 155, 0},
        {"right edge is outside", 249, 160, -1},
        {"target value", 230, 180, 1},
        {"target label hits its row", 110, 175, 1},
        {"boost label", 120, 190, 2},
        {"boost value", 150, 195, 2},
        {"cut label", 200, 190, 3},
        {"the On switch is no row", 110, 160, -1},
        {"between rows", 180, 160, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(HitCardRow(card, c.x, c.y), c.want) << c.name;

    CardLayout rowWithoutLabel;
    // The value rectangle is empty and the label null, while the label rectangle covers (10, 10).
    // Only the check for a label can turn this hit down.
    rowWithoutLabel.rows[0] = {1, kRowHz, {}, 1, nullptr, {0, 0, 50, 50}};
    rowWithoutLabel.rowCount = 1;
    EXPECT_EQ(HitCardRow(rowWithoutLabel, 10, 10), -1) << "a label rectangle counts only with a label";
}

} // namespace
