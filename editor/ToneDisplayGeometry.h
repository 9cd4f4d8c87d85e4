// The tone display's plot geometry: frequency and level to pixels and back, the curve sampling
// points, the fixed rectangles of its top strip and range grips, and the node hit tests. Plain
// functions, no drawing; UI thread or any thread.
#pragma once

#include "IGraphicsStructs.h"

namespace alvemorne::editor {

using iplug::igraphics::IRECT;

inline constexpr double kPlotLowHz = 20.0;   // left edge; three decades up to 20 kHz at the right
inline constexpr float kMatchScaleDb = 20.f; // +-S dB of the MATCH view
inline constexpr float kPreEqScaleDb = 13.f; // +-S dB of the PRE-EQ view
inline constexpr int kCurvePoints = 120;

inline constexpr float kBandHitRadius = 18.f;
inline constexpr float kPreEqHitRadius = 14.f;
inline constexpr float kHoverRadius = 24.f;
inline constexpr float kBandNodeRadius = 7.f;
inline constexpr float kPreEqNodeRadius = 8.f;

// One view of the plot: its rectangle and level scale. Both mappings of each axis use the same
// view, hit tests included.
struct PlotGeom {
    IRECT bounds;
    float scaleDb = kMatchScaleDb;

    // Not clamped: frequencies outside 20 Hz .. 20 kHz land outside the plot.
    float HzToX(double hz) const;
    // Clamped to the plot: 20 Hz left of it, 20 kHz right of it.
    double XToHz(float x) const;
    float DbToY(double db) const;
    double YToDb(float y) const;

    // x of curve point i (0 .. kCurvePoints - 1).
    float PointX(int i) const;
    // Measured band levels on their own scale: -80 dB on the bottom edge, -10 dB 8 px below the top.
    float SpectrumY(double levelDb) const;

    float MidX() const { return 0.5f * (bounds.L + bounds.R); }
    float MidY() const { return 0.5f * (bounds.T + bounds.B); }
    float StatusY() const { return bounds.T + 13.f; }
    IRECT TabStrip() const;
    // The MATCH half (false) or the PRE-EQ half (true) of the tab strip.
    IRECT TabHalf(bool preEq) const;
    // A range grip for a handle line at lineX: kept 21 px inside the plot.
    float GripCentreX(float lineX) const;
    IRECT GripRect(float lineX) const;

    // Where a node of this radius is drawn and hit: inside the plot by its outline and clear of
    // the tab strip, so a node whose frequency or level lies beyond the plot stays reachable.
    void KeepNodeInPlot(float& x, float& y, float radius) const;
};

// Frequency of curve point i: 20 Hz x 1000^(i / 119).
double CurvePointHz(int i);

struct NodePos {
    float x = 0, y = 0;
};

// The node strictly within radius of (x, y) that lies nearest; a tie keeps the lower index.
// -1 when none is that near.
int NearestNodeWithin(const NodePos* nodes, int count, float x, float y, float radius);

// A Range handle as the hit test needs it.
struct RangeHandleView {
    float lineX = 0;     // HzToX of its value
    bool offStop = false; // Range Low above its minimum, Range High below its maximum
};

// Handle 0 (Range Low) or 1 (Range High) under the point: a grip wins at once; otherwise the
// nearest handle line within 7 px, below the top strip, for a handle off its end stop. -1: none.
int HitRangeHandle(const PlotGeom& g, const RangeHandleView handles[2], float x, float y);

} // namespace alvemorne::editor
