// The tone display's plot geometry.
#include "ToneDisplayGeometry.h"

#include <algorithm>
#include <cmath>

namespace alvemorne::editor {

namespace {
constexpr float kScaleInset = 6.f;  // +-S dB lie this far inside the top and bottom edges
constexpr float kTabHalfWidth = 62.f;
constexpr float kTabTop = 5.f, kTabBottom = 21.f;
constexpr float kGripInset = 21.f;
constexpr float kTopStripBottom = 22.f; // below it the handle lines can be taken
constexpr float kLineHitDistance = 7.f;
} // namespace

float PlotGeom::HzToX(double hz) const {
    return float(bounds.L + bounds.W() * std::log10(hz / kPlotLowHz) / 3.0);
}

double PlotGeom::XToHz(float x) const {
    const double t = std::clamp(double(x - bounds.L) / bounds.W(), 0.0, 1.0);
    return kPlotLowHz * std::pow(1000.0, t);
}

float PlotGeom::DbToY(double db) const {
    return float(MidY() - db / scaleDb * (0.5 * bounds.H() - kScaleInset));
}

double PlotGeom::YToDb(float y) const {
    return (MidY() - y) / (0.5 * bounds.H() - kScaleInset) * scaleDb;
}

float PlotGeom::PointX(int i) const { return bounds.L + bounds.W() * float(i) / float(kCurvePoints - 1); }

float PlotGeom::SpectrumY(double levelDb) const {
    return float(bounds.B - (bounds.H() - 8.0) * std::clamp((levelDb + 80.0) / 70.0, 0.0, 1.0));
}

IRECT PlotGeom::TabStrip() const {
    return {MidX() - kTabHalfWidth, bounds.T + kTabTop, MidX() + kTabHalfWidth, bounds.T + kTabBottom};
}

IRECT PlotGeom::TabHalf(bool preEq) const {
    const IRECT s = TabStrip();
    return preEq ? IRECT{MidX(), s.T, s.R, s.B} : IRECT{s.L, s.T, MidX(), s.B};
}

float PlotGeom::GripCentreX(float lineX) const {
    // The upper bound wins should a very narrow plot cross the two.
    return std::min(std::max(lineX, bounds.L + kGripInset), bounds.R - kGripInset);
}

IRECT PlotGeom::GripRect(float lineX) const {
    const float cx = GripCentreX(lineX);
    return {cx - 19.f, bounds.B - 35.f, cx + 19.f, bounds.B - 19.f};
}

void PlotGeom::KeepNodeInPlot(float& x, float& y, float radius) const {
    const float r = radius + 1.f; // the 2 px outline reaches 1 px past the radius
    x = std::clamp(x, bounds.L + r, std::max(bounds.L + r, bounds.R - r));
    y = std::clamp(y, bounds.T + r, std::max(bounds.T + r, bounds.B - r));
    // Under the tabs a click would switch the view: keep the node just below them.
    const IRECT tabs = TabStrip();
    if (std::fabs(x - MidX()) < kTabHalfWidth + r && y < tabs.B + r) y = tabs.B + r;
}

double CurvePointHz(int i) { return kPlotLowHz * std::pow(1000.0, double(i) / (kCurvePoints - 1)); }

int NearestNodeWithin(const NodePos* nodes, int count, float x, float y, float radius) {
    int best = -1;
    float bestD2 = radius * radius;
    for (int i = 0; i < count; ++i) {
        const float dx = x - nodes[i].x, dy = y - nodes[i].y;
        const float d2 = dx * dx + dy * dy;
        if (d2 < bestD2) {
            bestD2 = d2;
            best = i;
        }
    }
    return best;
}

int HitRangeHandle(const PlotGeom& g, const RangeHandleView handles[2], float x, float y) {
    int candidate = -1;
    float bestDx = kLineHitDistance;
    for (int h = 0; h < 2; ++h) {
        if (g.GripRect(handles[h].lineX).Contains(x, y)) return h;
        const float dx = std::fabs(x - handles[h].lineX);
        if (handles[h].offStop && y > g.bounds.T + kTopStripBottom && dx < bestDx) {
            bestDx = dx;
            candidate = h;
        }
    }
    return candidate;
}

} // namespace alvemorne::editor
