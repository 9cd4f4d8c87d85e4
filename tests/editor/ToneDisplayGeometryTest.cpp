// The tone display's plot geometry: the mappings both ways in each view, the curve points, the
// fixed strip rectangles, where clamped nodes are drawn and the node and handle hit tests.
#include "ToneDisplayGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace alvemorne::editor;

// The layout's rectangle: 660 x 196.
constexpr IRECT kBounds{30, 112, 690, 308};
// Both views share one rectangle and one frequency axis; only the level scale differs. The same 92
// px above the middle stand for 20 dB in the first and 13 dB in the second.
const PlotGeom kMatch{kBounds, kMatchScaleDb};
const PlotGeom kPreEq{kBounds, kPreEqScaleDb};

TEST(ToneDisplayMapping, FrequencyAxisSpansThreeDecades) {
    struct Case {
        const char* name;
        double hz;
        float x;
    };
    // x is 30 + 220 * log10(hz / 20), so 200 Hz gives 250, and 632.46 Hz, which is 20 * 10^1.5,
    // gives 360. HzToX goes on past the edges: 10 Hz lies 66 px left of the plot.
    const Case cases[] = {
        {"20 Hz is the left edge", 20, 30},
        {"200 Hz a third across", 200, 250},
        {"the geometric middle", 632.45553203, 360},
        {"2 kHz two thirds across", 2000, 470},
        {"20 kHz is the right edge", 20000, 690},
        {"below 20 Hz lands left of the plot", 10, 30 - 220 * std::log10(2.0f)},
        {"above 20 kHz lands right of the plot", 40000, 690 + 220 * std::log10(2.0f)},
    };
    for (const Case& c : cases) {
        for (const PlotGeom* g : {&kMatch, &kPreEq}) { // the level scale plays no part
            EXPECT_NEAR(g->HzToX(c.hz), c.x, 1e-3) << c.name;
            // The way back is checked only inside the axis, because XToHz clamps: the x of 10 Hz
            // would come back as 20.
            if (c.hz >= 20 && c.hz <= 20000) {
                EXPECT_NEAR(g->XToHz(c.x), c.hz, c.hz * 1e-5) << c.name << " back";
            }
        }
    }
}

TEST(ToneDisplayMapping, XToHzClampsToThePlot) {
    const struct {
        float x;
        double hz;
    } cases[] = {{-100, 20}, {29.9f, 20}, {30, 20}, {690, 20000}, {690.1f, 20000}, {5000, 20000}};
    // Compared without a tolerance of its own, as the ends must be met exactly. Unclamped, x 29.9
    // would give 19.98 Hz.
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(kMatch.XToHz(c.x), c.hz) << "x " << c.x;
}

TEST(ToneDisplayMapping, LevelAxisPutsTheScaleSixPixelsInside) {
    struct Case {
        const char* name;
        const PlotGeom* g;
        double db;
        float y;
    };
    // y is 210 - dB * 92 / scale: +10 dB in MATCH is 210 - 46 = 164, and -6.5 dB in PRE-EQ is 256.
    // Unlike the frequency axis, levels aren't clamped in either direction, so y 26 reads back as
    // +40 dB, beyond the plot.
    const Case cases[] = {
        {"0 dB is the middle (MATCH)", &kMatch, 0, 210},
        {"+20 dB 6 px below the top", &kMatch, 20, 118},
        {"-20 dB 6 px above the bottom", &kMatch, -20, 302},
        {"+10 dB halfway up", &kMatch, 10, 164},
        {"+40 dB lies above the plot", &kMatch, 40, 26},
        {"0 dB is the middle (PRE-EQ)", &kPreEq, 0, 210},
        {"+13 dB 6 px below the top", &kPreEq, 13, 118},
        {"-13 dB 6 px above the bottom", &kPreEq, -13, 302},
        {"-6.5 dB halfway down", &kPreEq, -6.5, 256},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.g->DbToY(c.db), c.y, 1e-4) << c.name;
        EXPECT_NEAR(c.g->YToDb(c.y), c.db, 1e-4) << c.name << " back";
    }
}

TEST(ToneDisplayMapping, RoundTripsAcrossThePlot) {
    for (const PlotGeom* g : {&kMatch, &kPreEq}) {
        // The uneven steps sample positions between the round ones of the tables above. The
        // tolerance leaves room for float rounding only.
        for (float x = 30; x < 690; x += 13.7f) EXPECT_NEAR(g->HzToX(g->XToHz(x)), x, 1e-3) << "x " << x;
        for (float y = 112; y < 308; y += 7.3f) EXPECT_NEAR(g->DbToY(g->YToDb(y)), y, 1e-3) << "y " << y;
    }
}

TEST(ToneDisplayMapping, CurvePointsAreEvenlySpacedInLogFrequency) {
    EXPECT_DOUBLE_EQ(CurvePointHz(0), 20.0);
    EXPECT_NEAR(CurvePointHz(kCurvePoints - 1), 20000.0, 1e-9);
    EXPECT_FLOAT_EQ(kMatch.PointX(0), 30);
    EXPECT_FLOAT_EQ(kMatch.PointX(kCurvePoints - 1), 690);
    // PointX places a point by its index and HzToX by its frequency. The two must agree at every
    // point, or a curve would drift sideways against the nodes and the axis.
    for (int i = 0; i < kCurvePoints; ++i)
        EXPECT_NEAR(kMatch.HzToX(CurvePointHz(i)), kMatch.PointX(i), 1e-3) << "point " << i;
}

TEST(ToneDisplayMapping, SpectrumHasItsOwnScale) {
    const struct {
        double db;
        float y;
    } cases[] = {{-120, 308}, {-80, 308}, {-45, 214}, {-10, 120}, {0, 120}};
    // -80 to -10 dB fill y 308 to 120, and levels outside are held at the ends. -45 dB is half of
    // the 70 dB span, so 308 - 94 = 214.
    for (const auto& c : cases) EXPECT_NEAR(kMatch.SpectrumY(c.db), c.y, 1e-4) << c.db << " dB";
}

TEST(ToneDisplayStrip, TabsAndGripsSitWhereTheDisplayDrawsThem) {
    EXPECT_EQ(kMatch.TabStrip(), (IRECT{298, 117, 422, 133}));
    EXPECT_EQ(kMatch.TabHalf(false), (IRECT{298, 117, 360, 133}));
    EXPECT_EQ(kMatch.TabHalf(true), (IRECT{360, 117, 422, 133}));
    // A grip is 38 x 16 px around its handle's x, and its centre is held between 51 and 669. At x
    // 30 it therefore runs from 32 to 70, and its handle's line is left outside it.
    EXPECT_EQ(kMatch.GripRect(400), (IRECT{381, 273, 419, 289}));
    EXPECT_EQ(kMatch.GripRect(30), (IRECT{32, 273, 70, 289})) << "a grip stays 21 px inside the left edge";
    EXPECT_EQ(kMatch.GripRect(700), (IRECT{650, 273, 688, 289})) << "and inside the right edge";
}

TEST(ToneDisplayNodes, NodesBeyondThePlotAreKeptInsideAndClearOfTheTabs) {
    struct Case {
        const char* name;
        float x, y, wantX, wantY;
    };
    const float r = kBandNodeRadius; // outline reaches r + 1
    // The tab rule has the last word: at (400, -50) the top edge alone would put the node at 112 +
    // r + 1, still under the strip, so it goes below 133 instead. It applies as soon as the
    // outline overlaps the strip: at x 298 - r - 1 the outline just touches it and the node stays
    // at the top, one pixel further right it is pushed down.
    const Case cases[] = {
        {"inside: unchanged", 200, 200, 200, 200},
        {"above the plot", 200, 20, 200, 112 + r + 1},
        {"below the plot", 200, 400, 200, 308 - r - 1},
        {"left of the plot", 10, 200, 30 + r + 1, 200},
        {"right of the plot", 800, 200, 690 - r - 1, 200},
        {"under the tabs: just below them", 340, 125, 340, 133 + r + 1},
        {"above the plot and under the tabs", 400, -50, 400, 133 + r + 1},
        {"beside the tabs: only the top edge", 298 - r - 1, 20, 298 - r - 1, 112 + r + 1},
        {"overlapping the tab strip's corner", 298 - r, 125, 298 - r, 133 + r + 1},
    };
    for (const Case& c : cases) {
        // KeepNodeInPlot changes its arguments in place, so it works on copies of the case's
        // values.
        float x = c.x, y = c.y;
        kMatch.KeepNodeInPlot(x, y, r);
        EXPECT_FLOAT_EQ(x, c.wantX) << c.name;
        EXPECT_FLOAT_EQ(y, c.wantY) << c.name;
    }
}

TEST(ToneDisplayNodes, NearestNodeWithinARadius) {
    const NodePos nodes[4] = {{100, 200}, {130, 200}, {400, 150}, {400, 150}};
    struct Case {
        const char* name;
        float x, y, radius;
        int want;
    };
    // At x 118 the second node is 12 px away and the first 18. At 115 both are 15 px away, and the
    // earlier index stays, as it does for the two nodes at (400, 150). The radius is exclusive:
    // 17.99 hits, 18 doesn't.
    const Case cases[] = {
        {"on a node", 100, 200, 18, 0},
        {"nearer the second", 118, 200, 18, 1},
        {"halfway: the lower index keeps a tie", 115, 200, 18, 0},
        {"just inside the radius", 100, 217.99f, 18, 0},
        {"exactly on the radius is outside", 100, 218, 18, -1},
        {"two nodes on one spot: the first", 405, 150, 14, 2},
        {"far from all", 600, 280, 24, -1},
        {"the hover radius reaches further", 100, 223, 24, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(NearestNodeWithin(nodes, 4, c.x, c.y, c.radius), c.want) << c.name;
    // The point is exactly on the first entry, so -1 shows that the count is respected and the
    // array isn't read beyond it.
    EXPECT_EQ(NearestNodeWithin(nodes, 0, 100, 200, 18), -1) << "no nodes";
}

TEST(ToneDisplayNodes, RangeHandlesByGripThenByLine) {
    struct Case {
        const char* name;
        // Each view is the handle's x and whether its line can be taken. The flag doesn't affect
        // the grip, which still works at an end stop.
        RangeHandleView low, high;
        float x, y;
        int want;
    };
    // Grips are tried before lines, and low before high, with the nearer line winning otherwise.
    // At (205, 280) the pointer is exactly on the high line but inside the low grip, 181 to 219,
    // so the low handle is taken. For lines, 5 px is near enough and 7 is not; at 206 the high
    // line is 4 px away and the low one 6.
    const Case cases[] = {
        {"the low grip", {200, true}, {500, true}, 200, 280, 0},
        {"the high grip", {200, true}, {500, true}, 510, 275, 1},
        {"a grip at its end stop still takes the handle", {30, false}, {690, false}, 40, 280, 0},
        {"a line at its end stop does not", {30, false}, {690, false}, 31, 200, -1},
        {"near the low line", {200, true}, {500, true}, 205, 200, 0},
        {"7 px from the line is too far", {200, true}, {500, true}, 207, 200, -1},
        {"the nearer of two lines", {200, true}, {210, true}, 206, 200, 1},
        {"equally near: the low handle", {200, true}, {210, true}, 205, 200, 0},
        {"the top strip keeps the line free", {200, true}, {500, true}, 200, 134, -1},
        {"just below the top strip", {200, true}, {500, true}, 200, 134.5f, 0},
        {"the low grip wins over the high line", {200, true}, {205, true}, 205, 280, 0},
        {"between grips and lines: nothing", {200, true}, {500, true}, 350, 280, -1},
    };
    for (const Case& c : cases) {
        // The order matters: the result is the index into this array, 0 for the low handle and 1
        // for the high one.
        const RangeHandleView handles[2] = {c.low, c.high};
        EXPECT_EQ(HitRangeHandle(kMatch, handles, c.x, c.y), c.want) << c.name;
    }
}

} // namespace
