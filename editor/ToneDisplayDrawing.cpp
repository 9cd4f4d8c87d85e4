// The tone display's drawing: grid, measured levels, EQ response, target curve, Range shading and
// handles, pre-EQ curve, nodes, status line, tabs and the edit card, in that order. Draw only
// paints; what it paints comes from the model functions and the parameters.
#include "ToneDisplayControl.h"

#include "IGraphics.h"
#include "ToneDisplayText.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace alvemorne::editor;
using iplug::igraphics::EAlign;
using iplug::igraphics::WithAlpha;

namespace {
// Draw takes one reading and paints back to front, so the order of its calls decides what covers
// what. The grid comes from a cached layer and the response from mResponse, while the other
// curves, the nodes and the card are worked out again from the parameters on each frame. Styled
// and DrawFittedText keep scratch state in members, which avoids allocation but ties their results
// to the latest call. Draw also ends the card's lingering, just before it would paint the card.
constexpr float kDash = 3.f;
constexpr float kStatusGap = 8.f; // between a status text and the tabs
constexpr const char* kBandNames[4] = {"LOW", "BODY", "PRESENCE", "AIR"};
constexpr double kMatchGridDb[] = {12, 6, -6, -12};
constexpr double kPreEqGridDb[] = {9, 6, 3, -3, -6, -9};
constexpr double kGridHz[] = {50, 100, 200, 500, 1000, 2000, 5000, 10000};
} // namespace

// The result is the one shared member, valid until the next call, so pass it straight to a draw
// call and never hold two at once. DrawFittedText can take it because it does not call Styled
// itself.
const ToneDisplayControl::IText& ToneDisplayControl::Styled(const IText& base, const IColor& colour, EAlign align) {
    mStyled = base; // assignment reuses the font name's room
    mStyled.mFGColor = colour;
    mStyled.mAlign = align;
    return mStyled;
}

void ToneDisplayControl::Draw(IGraphics& g) {
    // Read before any layer, so the levels, the response, the sample rate and the status line all
    // describe the same moment.
    if (mGetReading)
        mGetReading(mReading);
    else
        mReading = Reading{};
    const Reading& r = mReading;
    const IRECT& b = GetRECT();

    DrawGround(g);
    DrawSpectrum(g, r);
    DrawResponse(g, r);
    DrawTargetCurve(g);
    DrawRange(g);
    // In MATCH the pre-EQ curve is a faint line beneath the band nodes. In PRE-EQ it waits until
    // the overlay is down, or it would be dimmed with the rest.
    if (!mPreEqView) DrawPreEqCurve(g, r.sampleRate, false);
    DrawBandNodes(g);
    if (mPreEqView) {
        // At alpha 225 of 255 about 12 % of the MATCH picture shows through. The inset of 1 leaves
        // the frame line uncovered.
        g.FillRect(kPalette.overlay, b.GetPadded(-1.f));
        DrawPreEqCurve(g, r.sampleRate, true);
        DrawPreEqNodes(g);
    }
    DrawStatus(g, r);
    DrawTabs(g);

    // The card hides once its timer has run out, unless a typed value or a row drag holds it.
    const bool entryOpen = GetUI() && GetUI()->GetControlInTextEntry() == this;
    // Tested on each frame, which works as a timer because the control always reports itself
    // dirty. It has to come before DrawCard, so that an expired card is not painted once more.
    if (mCardLingering && !entryOpen && !mRowDragActive && Now() >= mCardHideTime) {
        mSelectedNode = -1;
        // Cleared together with the selection: a leftover row would be outlined on the next card,
        // and a leftover pin would put that card in the old rectangle.
        mHoverRow = -1;
        mCardPinned = false;
        mCardLingering = false;
    }
    if (mSelectedNode >= 0) DrawCard(g);
}

void ToneDisplayControl::DrawGround(IGraphics& g) {
    const IRECT& b = GetRECT();
    // The view is compared here because it changes the grid levels and the dB scale while the
    // rectangle stays the same. Whatever else is drawn into this layer may depend only on the
    // things tested here, or it will go stale.
    if (!g.CheckLayer(mGround) || mGroundPreEqView != mPreEqView || !(mGroundRect == b)) {
        // Without layers the ground goes straight into the frame and the layer stays empty.
        g.StartLayer(this, b);
        g.FillRect(kPalette.background, b);
        g.DrawRect(kPalette.frame, b, 1.f);
        DrawGrid(g);
        // The view and rectangle are stored along with the layer; without them the next frame
        // would rebuild it again.
        mGround = g.EndLayer();
        mGroundPreEqView = mPreEqView;
        mGroundRect = b;
    }
    g.DrawLayer(mGround, true); // the fill covers the rectangle
}

void ToneDisplayControl::DrawGrid(IGraphics& g) {
    const PlotGeom geom = Geom();
    const IRECT& b = geom.bounds;
    for (double hz : kGridHz) {
        const float x = geom.HzToX(hz);
        g.DrawLine(kPalette.gridLine, x, b.T, x, b.B, 1.f);
        g.DrawText(Styled(mLabelText, kPalette.gridLabel, EAlign::Near), GridHzText(hz).c_str(),
                   {x + 3, b.B - 16, x + 40, b.B - 3});
    }
    const double* levels = mPreEqView ? kPreEqGridDb : kMatchGridDb;
    // The levels are cast to int for their labels, so both grids must hold whole numbers.
    const int count = mPreEqView ? int(std::size(kPreEqGridDb)) : int(std::size(kMatchGridDb));
    for (int i = 0; i < count; ++i) {
        const float y = geom.DbToY(levels[i]);
        g.DrawDottedLine(kPalette.gridLine, b.L, y, b.R, y, 1.f, kDash);
        g.DrawText(Styled(mLabelText, kPalette.gridLabel, EAlign::Far), GridDbText(int(levels[i])).c_str(),
                   {b.R - 40, y - 7, b.R - 6, y + 7});
    }
    const float zero = geom.DbToY(0);
    g.DrawLine(kPalette.zeroLine, b.L, zero, b.R, zero, 1.f);
}

void ToneDisplayControl::DrawSpectrum(IGraphics& g, const Reading& r) {
    const PlotGeom geom = Geom();
    const IRECT& b = geom.bounds;
    g.PathClear();
    g.PathMoveTo(b.L, b.B);
    // The first band's level is carried flat to the left edge, and the last band's to the right
    // edge below, so the fill spans the whole plot and not just the stretch between the outer band
    // centres.
    g.PathLineTo(b.L, geom.SpectrumY(r.bandLevelDb[0]));
    for (int k = 0; k < alvemorne::kBandCount; ++k)
        g.PathLineTo(geom.HzToX(alvemorne::kBandCentresHz[k]), geom.SpectrumY(r.bandLevelDb[k]));
    g.PathLineTo(b.R, geom.SpectrumY(r.bandLevelDb[alvemorne::kBandCount - 1]));
    g.PathLineTo(b.R, b.B);
    g.PathClose();
    g.PathFill(kPalette.spectrumFill);
}

void ToneDisplayControl::DrawResponse(IGraphics& g, const Reading& r) {
    // Must come before Db is read, which returns the cache's own array. While the key is unchanged
    // this costs only a comparison.
    mResponse.Refresh(MakeResponseKey(r));
    const double* db = mResponse.Db();
    const PlotGeom geom = Geom();
    const IRECT& b = geom.bounds;
    const float zero = geom.DbToY(0);

    // Outlines one side of the curve by clamping the other side to 0 dB, where the shape has no
    // height. A point at -4 dB lies on the zero line in the boost area and at -4 in the cut area,
    // so the two fills never overlap.
    const auto area = [&](bool boost) {
        g.PathClear();
        g.PathMoveTo(b.L, zero);
        for (int i = 0; i < kCurvePoints; ++i)
            g.PathLineTo(geom.PointX(i), geom.DbToY(boost ? std::max(db[i], 0.0) : std::min(db[i], 0.0)));
        g.PathLineTo(b.R, zero);
        g.PathClose();
    };
    area(true);
    g.PathFill(WithAlpha(mAccent, 71));
    area(false);
    g.PathFill(kPalette.cutFill);

    g.PathClear();
    for (int i = 0; i < kCurvePoints; ++i) {
        const float x = geom.PointX(i), y = geom.DbToY(db[i]);
        if (i == 0)
            g.PathMoveTo(x, y);
        else
            g.PathLineTo(x, y);
    }
    g.PathStroke(kPalette.responseLine, 1.5f);
}

void ToneDisplayControl::DrawTargetCurve(IGraphics& g) {
    // The user curve as the engine computes it, from the bands' and the tilt's parameters.
    alvemorne::EngineSettings s;
    // Read from the parameters and not from the snapshot, so the curve follows a node while it is
    // dragged. Settings not assigned here keep their defaults.
    s.tiltDbPerOct = PlainValue(mTiltParam);
    for (int b = 0; b < 4; ++b) {
        s.macroBands[b].freqHz = GetBandFreq(b);
        s.macroBands[b].targetDb = GetBandTarget(b);
        s.macroBands[b].on = IsBandOn(b);
    }
    const PlotGeom geom = Geom();
    // Dotted, 3 units on and 3 off along the whole curve, as one stroke: a dotted line per pair of
    // points would cost a draw call each.
    g.PathClear();
    float px = geom.PointX(0), py = geom.DbToY(alvemorne::UserCurveDb(s, CurvePointHz(0)));
    // Carried over from one pair of points to the next, so the dashes do not restart at each curve
    // point.
    float phase = 0; // distance into the current dash period
    for (int i = 1; i < kCurvePoints; ++i) {
        const float x = geom.PointX(i), y = geom.DbToY(alvemorne::UserCurveDb(s, CurvePointHz(i)));
        const float len = std::hypot(x - px, y - py);
        float d = 0;
        // With len 10 and phase 0 this draws 0 to 3, skips to 6, draws to 9 and skips the last 1,
        // leaving phase at 4, so the next piece begins with 2 units of gap. A zero length never
        // enters the loop, which also keeps d / len from dividing by zero.
        while (d < len) {
            const bool on = phase < kDash;
            const float step = std::min(len - d, (on ? kDash : 2 * kDash) - phase);
            if (on && step > 0) {
                const float t0 = d / len, t1 = (d + step) / len;
                g.PathMoveTo(px + (x - px) * t0, py + (y - py) * t0);
                g.PathLineTo(px + (x - px) * t1, py + (y - py) * t1);
            }
            d += step;
            phase += step;
            // A plain reset is enough, because the step is capped at the end of the period and
            // cannot run past it.
            if (phase >= 2 * kDash) phase = 0;
        }
        px = x;
        py = y;
    }
    g.PathStroke(kPalette.targetLine, 1.f);
}

void ToneDisplayControl::DrawRange(IGraphics& g) {
    const PlotGeom geom = Geom();
    const IRECT& b = geom.bounds;
    const double low = GetRangeValue(0), high = GetRangeValue(1);
    // A window given with Range Low above Range High is the same window.
    const float xl = geom.HzToX(std::min(low, high)), xh = geom.HzToX(std::max(low, high));
    const float mid = geom.MidY();
    const auto shade = [&](float x0, float x1) {
        x0 = std::max(x0, b.L);
        x1 = std::min(x1, b.R);
        // A handle at the plot's edge leaves a strip under 1 unit wide, which is not drawn. The
        // label needs more than 90: a strip of 40 is only shaded, one of 120 also carries the
        // text.
        if (x1 - x0 < 1.f) return;
        g.FillRect(kPalette.shade, {x0, b.T + 1, x1, b.B - 1});
        if (x1 - x0 > 90.f)
            g.DrawText(Styled(mLabelText, kPalette.dimText, EAlign::Center), "UNTOUCHED", {x0, mid + 30, x1, mid + 44});
    };
    shade(b.L, xl);
    shade(xh, b.R);

    for (int h = 0; h < 2; ++h) {
        // Uses the unsorted values, so each grip stays with its own parameter when the two have
        // crossed. With Low at 5000 and High at 200 the shading lies outside 200 to 5000, and grip
        // 0 sits at 5000.
        const double v = h == 0 ? low : high;
        const bool active = IsRangeHandleOffStop(h);
        const float x = geom.HzToX(v);
        if (active) g.DrawLine(mAccent, x, b.T + 24, x, b.B, 1.5f);
        const IRECT grip = geom.GripRect(x);
        g.FillRoundRect(kPalette.background, grip, 8.f);
        g.DrawRoundRect(active ? mAccent : kPalette.dim, grip, 8.f, 1.5f);
        g.DrawText(Styled(mValueText, active ? kPalette.brightText : kPalette.dim, EAlign::Center), GripText(v).c_str(), grip);
    }
}

void ToneDisplayControl::DrawPreEqCurve(IGraphics& g, double sampleRate, bool full) {
    alvemorne::BiquadCoeffs sections[4];
    int count = 0;
    for (int n = 0; n < 4; ++n)
        if (IsPreEqOn(n) && GetPreEqGain(n) != 0.0) sections[count++] = DesignPreEqBand(n, sampleRate);
    // With no active band MATCH shows nothing, while PRE-EQ still draws a flat line at 0 dB.
    if (count == 0 && !full) return;

    const PlotGeom geom = Geom();
    const IRECT& b = geom.bounds;
    // The sections run in series, so their levels in dB add up. Bands giving 15 and 12 dB at one
    // point make 27, which is drawn at the limit of 23.
    const auto y = [&](int i) {
        double level = 0;
        for (int s = 0; s < count; ++s) level += SectionDbAt(sections[s], CurvePointHz(i), sampleRate);
        return geom.DbToY(std::clamp(level, -kPreEqCurveLimitDb, kPreEqCurveLimitDb));
    };
    // Computed once, since the fill and the stroke both need every point and each costs up to four
    // section evaluations.
    float ys[kCurvePoints];
    for (int i = 0; i < kCurvePoints; ++i) ys[i] = y(i);
    if (full) {
        g.PathClear();
        g.PathMoveTo(b.L, geom.DbToY(0));
        for (int i = 0; i < kCurvePoints; ++i) g.PathLineTo(geom.PointX(i), ys[i]);
        g.PathLineTo(b.R, geom.DbToY(0));
        g.PathClose();
        g.PathFill(WithAlpha(kPalette.preEq, 45));
    }
    g.PathClear();
    g.PathMoveTo(geom.PointX(0), ys[0]);
    for (int i = 1; i < kCurvePoints; ++i) g.PathLineTo(geom.PointX(i), ys[i]);
    if (full)
        g.PathStroke(kPalette.preEq, 2.f);
    else
        g.PathStroke(WithAlpha(kPalette.preEq, 114), 1.5f);
}

void ToneDisplayControl::DrawBandNodes(IGraphics& g) {
    const IRECT& b = GetRECT();
    for (int n = 0; n < 4; ++n) {
        const NodePos p = BandNodePos(n);
        const bool active = IsBandOn(n) && IsBandInRange(n);
        const IRECT dot{p.x - kBandNodeRadius, p.y - kBandNodeRadius, p.x + kBandNodeRadius, p.y + kBandNodeRadius};
        g.FillEllipse(active ? mAccent : kPalette.background, dot);
        g.DrawEllipse(active ? kPalette.litOutline : kPalette.dim, dot, 2.f);
        // In PRE-EQ the dots stay under the overlay without names. The selected node's name is the
        // title of its card.
        if (mPreEqView || n == mSelectedNode) continue;
        // The name sits above the node unless it would start less than 22 below the plot's top.
        // With b.T 0, a node at y 50 has its name at 25, and one at y 40 has it below, at 51.
        const float ly = p.y - 25 < b.T + 22 ? p.y + 11 : p.y - 25;
        g.DrawText(Styled(mValueText, active ? kPalette.bandLabel : kPalette.dim, EAlign::Center), kBandNames[n],
                   {p.x - 60, ly, p.x + 60, ly + 14});
    }
}

void ToneDisplayControl::DrawPreEqNodes(IGraphics& g) {
    static constexpr const char* kNumbers[4] = {"1", "2", "3", "4"};
    for (int n = 0; n < 4; ++n) {
        const NodePos p = PreEqNodePos(n);
        const bool on = IsPreEqOn(n);
        // A selected node that is switched off stays hollow. On a filled node the number takes the
        // background colour to stay readable.
        const bool lit = on && n == mSelectedNode;
        const IColor& outline = on ? kPalette.preEq : kPalette.dim;
        const IRECT dot{p.x - kPreEqNodeRadius, p.y - kPreEqNodeRadius, p.x + kPreEqNodeRadius, p.y + kPreEqNodeRadius};
        g.FillEllipse(lit ? kPalette.preEq : kPalette.background, dot);
        g.DrawEllipse(outline, dot, 2.f);
        g.DrawText(Styled(mValueText, lit ? kPalette.background : outline, EAlign::Center), kNumbers[n], dot);
    }
}

// Remembers a single text, so it suits one caller per frame: two different texts would evict each
// other and be measured every time. Of the style only the size is compared, so the font must stay
// the same between calls.
void ToneDisplayControl::DrawFittedText(IGraphics& g, const IText& style, const char* text, const IRECT& r, float width) {
    // Fitting measures the text once per change, not once per frame.
    if (width != mFitWidth || style.mSize != mFitSize || g.GetDrawScale() != mFitScale ||
        std::strcmp(text, mFitSource) != 0) {
        // The text must fit these 256 bytes with its terminator, as the buffer in DrawStatus does,
        // or the comparison above would never match.
        std::snprintf(mFitSource, sizeof mFitSource, "%s", text);
        std::snprintf(mFitText, sizeof mFitText, "%s", text);
        mFitWidth = width;
        mFitSize = style.mSize;
        mFitScale = g.GetDrawScale();
        IRECT box;
        std::size_t keep = std::strlen(mFitText);
        while (keep > 0 && g.MeasureText(style, mFitText, box) > width) {
            --keep;
            // Starts again from the full source on each pass, because the previous cut left an
            // ellipsis in mFitText that would otherwise be shortened in place of the text.
            std::snprintf(mFitText, sizeof mFitText, "%s", mFitSource);
            CutWithEllipsis(mFitText, sizeof mFitText, keep);
        }
    }
    g.DrawText(style, mFitText, r);
}

void ToneDisplayControl::DrawStatus(IGraphics& g, const Reading& r) {
    const PlotGeom geom = Geom();
    const IRECT& b = geom.bounds;
    const float cy = geom.StatusY();
    const IRECT tabs = geom.TabStrip();

    bool adapting = false;
    // This call also sets adapting, which picks the colours of the dot and the text, so it has to
    // come first.
    const char* left = StatusLeftText(r, adapting);
    g.FillCircle(adapting ? mAccent : kPalette.statusDot, b.L + 13, cy, 3.f);
    g.DrawText(Styled(mLabelText, adapting ? kPalette.brightText : kPalette.dimText, EAlign::Near), left,
               {b.L + 22, cy - 7, b.L + 300, cy + 7});

    char right[256];
    StatusTone tone;
    StatusRightText(r, right, sizeof right, tone);
    const IColor& colour = tone == StatusTone::Error ? kPalette.error : tone == StatusTone::Accent ? mAccent : kPalette.dimText;
    // Right-aligned, it may not reach into the tabs it shares the row with (a long error or file
    // name is cut with an ellipsis instead).
    const IRECT box{b.R - 420, cy - 7, b.R - 10, cy + 7};
    // With b.L 0, b.R 600 and tabs ending at 350, the box runs from 180 to 590, but the text gets
    // only 590 - 358 = 232. When the tabs end well left of the box, its full 410 is available.
    const float room = box.R - std::max(box.L, tabs.R + kStatusGap);
    DrawFittedText(g, Styled(mLabelText, colour, EAlign::Far), right, box, room);
}

void ToneDisplayControl::DrawTabs(IGraphics& g) {
    const PlotGeom geom = Geom();
    const IRECT strip = geom.TabStrip();
    g.FillRoundRect(kPalette.background, strip, 8.f);
    g.DrawRoundRect(kPalette.dim, strip, 8.f, 1.f);
    // The flag itself names the half: false is MATCH, true is PRE-EQ. The fill goes under the
    // labels, and the active label takes the background colour to stand out on it.
    g.FillRoundRect(mPreEqView ? kPalette.preEq : mAccent, geom.TabHalf(mPreEqView), 8.f);
    g.DrawText(Styled(mLabelText, mPreEqView ? kPalette.dimText : kPalette.background, EAlign::Center), "MATCH",
               geom.TabHalf(false));
    g.DrawText(Styled(mLabelText, mPreEqView ? kPalette.background : kPalette.dimText, EAlign::Center), "PRE-EQ",
               geom.TabHalf(true));
}

void ToneDisplayControl::DrawShelfGlyph(IGraphics& g, bool shelf, bool high, float x, float y, const IColor& colour) {
    // y grows downwards, so u is the upper level. A high shelf rises from d to u, a low shelf
    // falls from u to d, and without a shelf the glyph is a bell. Each is 12 wide from x, which is
    // why DrawCard passes the switch's centre minus 6.
    const float u = y - 3.5f, d = y + 3.5f;
    g.PathClear();
    if (shelf) {
        const float start = high ? d : u, end = high ? u : d;
        g.PathMoveTo(x, start);
        g.PathLineTo(x + 3.5f, start);
        g.PathCubicBezierTo(x + 6, start, x + 6, end, x + 8.5f, end);
        g.PathLineTo(x + 12, end);
    } else {
        g.PathMoveTo(x, d);
        g.PathLineTo(x + 3, d);
        g.PathCubicBezierTo(x + 5, d, x + 4.5f, u, x + 6, u);
        g.PathCubicBezierTo(x + 7.5f, u, x + 7, d, x + 9, d);
        g.PathLineTo(x + 12, d);
    }
    g.PathStroke(colour, 1.4f);
}

void ToneDisplayControl::DrawCard(IGraphics& g) {
    const CardLayout card = LayoutCard();
    if (card.cardRect.Empty()) return;
    const int n = mSelectedNode;
    const IColor c = mPreEqView ? kPalette.preEq : mAccent;
    const IColor edge = WithAlpha(c, 140);
    const bool on = mPreEqView ? IsPreEqOn(n) : IsBandOn(n);
    const IRECT& r = card.cardRect;

    g.FillRoundRect(kPalette.cardFill, r, 6.f);
    g.DrawRoundRect(edge, r, 6.f, 1.f);
    if (!card.pinned) {
        // Keeps the tail on the card when the card was pushed away from its node: for a card from
        // 4 to 160 and a node at 8, the tail is drawn at 14.
        const float tx = std::clamp(card.anchorX, r.L + 10, r.R - 10);
        const float base = card.placedAbove ? r.B : r.T;
        const float tip = card.placedAbove ? base + 5 : base - 5;
        g.FillTriangle(kPalette.cardFill, tx - 5, base, tx + 5, base, tx, tip);
        // Only the two slanted sides get a line, so that the tail and the card read as one shape.
        g.DrawLine(edge, tx - 5, base, tx, tip, 1.f);
        g.DrawLine(edge, tx + 5, base, tx, tip, 1.f);
    }

    // On switch: a power glyph.
    const float px = card.toggleRect.MW(), py = card.toggleRect.MH();
    const IColor& glyph = on ? c : kPalette.dim;
    g.DrawCircle(glyph, px, py, 4.5f, 1.4f);
    g.DrawLine(glyph, px, py - 6.5f, px, py - 1.5f, 1.4f);

    if (!mPreEqView) {
        char title[24];
        // The longest title, "PRESENCE  out", has 13 characters and fits the buffer.
        std::snprintf(title, sizeof title, "%s%s", kBandNames[n], IsBandInRange(n) ? "" : "  out");
        const bool bright = on && IsBandInRange(n);
        g.DrawText(Styled(mValueText, bright ? kPalette.brightText : kPalette.dimText, EAlign::Near), title,
                   {r.L + 26, r.T + 5, r.R - 54, r.T + 20});
    } else if (ShelfParam(n) >= 0) {
        // LayoutPreEqCard sets the Shelf rectangle for whichever node it is given, so ShelfParam
        // has to decide whether there is a switch to draw.
        DrawShelfGlyph(g, IsShelf(n), n == 3, card.shelfToggleRect.MW() - 6, card.shelfToggleRect.MH(),
                       on ? kPalette.lightPreEq : kPalette.dim);
    }

    static constexpr EAlign kAligns[3] = {EAlign::Near, EAlign::Center, EAlign::Far};
    for (int i = 0; i < card.rowCount; ++i) {
        const CardRow& row = card.rows[i];
        // A dragged row is matched by its parameter, so it keeps its outline after the pointer has
        // left it.
        if (i == mHoverRow || (mRowDragActive && row.param == mDragRow.param))
            g.DrawRoundRect(kPalette.dim, row.valueRect.GetHPadded(2), 3.f, 1.f);
        if (row.label)
            g.DrawText(Styled(mValueText, kPalette.dimText, mPreEqView ? EAlign::Center : EAlign::Near), row.label,
                       row.labelRect);
        // The clamp keeps valueAlign inside the three entries of kAligns. Values of a node that is
        // off are dimmed but still shown.
        g.DrawText(Styled(mValueText, on ? kPalette.brightText : kPalette.dimText, kAligns[std::clamp(row.valueAlign, 0, 2)]),
                   RowValueText(row.kind, GetRowValue(row)).c_str(), row.valueRect);
    }
}
