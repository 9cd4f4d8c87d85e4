// The tone display: parameters, coordinates, hit tests, host edits and the card's layout and
// rows. Pointer handling is in ToneDisplayEditing.cpp, drawing in ToneDisplayDrawing.cpp.
#include "ToneDisplayControl.h"

#include "IEditorDelegate.h"
#include "IGraphics.h"
#include "IGraphicsPlatform.h"
#include "ToneDisplayText.h"

#include <algorithm>
#include <cmath>

using namespace alvemorne::editor;

namespace {
// Maps parameters to plain values, values to node positions and positions to hit indices, reading
// the delegate afresh on each call so that drawing, hit tests and the card agree. The current view
// enters through Geom, which picks the dB scale, and through LayoutCard, which picks the kind of
// card. Edits run the other way: BeginEdit, a normalised value, EndEdit, all on the same index.
// SendPlain and SetRowValue leave the begin and end to their callers, so one gesture can span many
// values.
constexpr int kTextEntryLength = 16;
} // namespace

// Bound to no single parameter, since it edits many by index. The first indices are starts of
// contiguous blocks: three parameters per band, two limits per band, four per pre-EQ node. With
// bandParam0 5, the frequency of band 2 is 5 + 3 * 2 + 1 = 12.
ToneDisplayControl::ToneDisplayControl(const IRECT& bounds, int bandParam0, int tiltParam, int rangeLowParam,
                                       int rangeHighParam, int preEqParam0, int shelfParam0, int shelfParam3,
                                       int bandLimitParam0, const IColor& accent, const IText& labelText,
                                       const IText& valueText, ReadingFunction getReading)
    : IControl(bounds, iplug::igraphics::kNoParameter, nullptr), mAccent(accent), mLabelText(labelText),
      mValueText(valueText), mGetReading(std::move(getReading)), mBandParam0(bandParam0), mTiltParam(tiltParam),
      mRangeParams{rangeLowParam, rangeHighParam}, mBandLimitParam0(bandLimitParam0), mPreEqParam0(preEqParam0),
      mShelfParams{shelfParam0, shelfParam3} {
    SetTextEntryLength(kTextEntryLength);
}

ToneDisplayControl::~ToneDisplayControl() {
    // Removed mid-drag (the editor closed): the host still gets its end.
    EndDragEdits();
}

// --- Parameters ---

double ToneDisplayControl::PlainValue(int paramIdx) const {
    const IParam* p = GetDelegate() ? GetDelegate()->GetParam(paramIdx) : nullptr;
    return p ? p->Value() : 0.0;
}

const iplug::IParam* ToneDisplayControl::GetBandParam(int band, int which) const {
    return GetDelegate() ? GetDelegate()->GetParam(BandParam(band, which)) : nullptr;
}

double ToneDisplayControl::GetBandFreq(int band) const { return PlainValue(BandParam(band, kBandFreq)); }
double ToneDisplayControl::GetBandTarget(int band) const { return PlainValue(BandParam(band, kBandTarget)); }
bool ToneDisplayControl::IsBandOn(int band) const { return PlainValue(BandParam(band, kBandOn)) >= 0.5; }

// With Target 3 dB and Tilt -1 at 4000 Hz, two octaves above 1 kHz, the tilt line is at -2 dB and
// the node at 1 dB.
double ToneDisplayControl::GetBandNodeDb(int band) const { return GetBandTarget(band) + TiltDbAt(GetBandFreq(band)); }

double ToneDisplayControl::GetPreEqGain(int node) const { return PlainValue(PreEqParam(node, kPreEqGain)); }
double ToneDisplayControl::GetPreEqFreq(int node) const { return PlainValue(PreEqParam(node, kPreEqFreq)); }
double ToneDisplayControl::GetPreEqQ(int node) const { return PlainValue(PreEqParam(node, kPreEqQ)); }
bool ToneDisplayControl::IsPreEqOn(int node) const { return PlainValue(PreEqParam(node, kPreEqOn)) >= 0.5; }

bool ToneDisplayControl::IsShelf(int node) const {
    // Nodes without a switch give -1, which must be caught before it is used as a parameter index.
    const int p = ShelfParam(node);
    return p >= 0 && PlainValue(p) >= 0.5;
}

double ToneDisplayControl::GetRangeValue(int handle) const { return PlainValue(RangeParam(handle)); }

// The margin is a fraction of the stop, so a value a hair away still counts as resting on it: with
// a minimum of 20, 20.01 is at the stop and 20.03 is off it. A missing parameter counts as at the
// stop.
bool ToneDisplayControl::IsRangeHandleOffStop(int handle) const {
    const IParam* p = GetDelegate() ? GetDelegate()->GetParam(RangeParam(handle)) : nullptr;
    const double v = GetRangeValue(handle);
    return p && (handle == 0 ? v > 1.001 * p->GetMin() : v < 0.999 * p->GetMax());
}

// Any weight above 0 counts, so a band on the fading edge of the Range is still in range.
bool ToneDisplayControl::IsBandInRange(int band) const {
    return alvemorne::RangeEdgeTaper(GetBandFreq(band), GetRangeValue(0), GetRangeValue(1)) > 0.0;
}

double ToneDisplayControl::TiltDbAt(double hz) const { return PlainValue(mTiltParam) * std::log2(hz / 1000.0); }

alvemorne::BiquadCoeffs ToneDisplayControl::DesignPreEqBand(int node, double sampleRate) const {
    return alvemorne::editor::DesignPreEqBand(node, {GetPreEqFreq(node), GetPreEqGain(node), GetPreEqQ(node), IsShelf(node)},
                                              sampleRate);
}

// --- Coordinates ---

PlotGeom ToneDisplayControl::Geom() const { return {GetRECT(), mPreEqView ? kPreEqScaleDb : kMatchScaleDb}; }

NodePos ToneDisplayControl::BandNodeValuePos(int band) const {
    const PlotGeom g = Geom();
    return {g.HzToX(GetBandFreq(band)), g.DbToY(GetBandNodeDb(band))};
}

NodePos ToneDisplayControl::PreEqNodeValuePos(int node) const {
    const PlotGeom g = Geom();
    return {g.HzToX(GetPreEqFreq(node)), g.DbToY(GetPreEqGain(node))};
}

// Hit tests, drawing and the card's anchor all use this position, so a node whose level lies
// beyond the scale can be grabbed where it is seen. BandNodeValuePos keeps the unclamped place.
NodePos ToneDisplayControl::BandNodePos(int band) const {
    NodePos p = BandNodeValuePos(band);
    Geom().KeepNodeInPlot(p.x, p.y, kBandNodeRadius);
    return p;
}

NodePos ToneDisplayControl::PreEqNodePos(int node) const {
    NodePos p = PreEqNodeValuePos(node);
    Geom().KeepNodeInPlot(p.x, p.y, kPreEqNodeRadius);
    return p;
}

// --- Hit tests ---

int ToneDisplayControl::HitBandNode(float x, float y) const {
    NodePos nodes[4];
    for (int b = 0; b < 4; ++b) nodes[b] = BandNodePos(b);
    return NearestNodeWithin(nodes, 4, x, y, kBandHitRadius);
}

int ToneDisplayControl::HitPreEqNode(float x, float y) const {
    NodePos nodes[4];
    for (int n = 0; n < 4; ++n) nodes[n] = PreEqNodePos(n);
    return NearestNodeWithin(nodes, 4, x, y, kPreEqHitRadius);
}

int ToneDisplayControl::NearestNode(float x, float y) const {
    NodePos nodes[4];
    for (int i = 0; i < 4; ++i) nodes[i] = mPreEqView ? PreEqNodePos(i) : BandNodePos(i);
    return NearestNodeWithin(nodes, 4, x, y, kHoverRadius);
}

int ToneDisplayControl::HitRangeHandle(float x, float y) const {
    const PlotGeom g = Geom();
    RangeHandleView handles[2];
    for (int h = 0; h < 2; ++h) handles[h] = {g.HzToX(GetRangeValue(h)), IsRangeHandleOffStop(h)};
    // The qualified name is needed, because inside the class the plain one finds this member and
    // not the free function.
    return alvemorne::editor::HitRangeHandle(g, handles, x, y);
}

// --- Host edits ---

void ToneDisplayControl::BeginEdit(int paramIdx) {
    if (GetDelegate()) GetDelegate()->BeginInformHostOfParamChangeFromUI(paramIdx);
}

// The caller must already have opened the gesture for this index. A missing parameter is skipped
// silently.
void ToneDisplayControl::SendPlain(int paramIdx, double plain) {
    const IParam* p = GetDelegate() ? GetDelegate()->GetParam(paramIdx) : nullptr;
    if (!p) return;
    GetDelegate()->SendParameterValueFromUI(paramIdx, p->ToNormalized(std::clamp(plain, p->GetMin(), p->GetMax())));
}

void ToneDisplayControl::EndEdit(int paramIdx) {
    if (GetDelegate()) GetDelegate()->EndInformHostOfParamChangeFromUI(paramIdx);
}

// Times that are compared must all come from here, since NowMs may count from another origin than
// Clock::now.
ToneDisplayControl::Clock::time_point ToneDisplayControl::Now() const {
    // The platform's steady clock, which scripted tests move; the system's without one.
    if (const IGraphics* g = GetUI())
        if (const iplug::igraphics::IGraphicsPlatform* p = g->GetPlatform())
            return Clock::time_point(std::chrono::milliseconds(p->NowMs()));
    return Clock::now();
}

void ToneDisplayControl::ResetParam(int paramIdx) {
    const IParam* p = GetDelegate() ? GetDelegate()->GetParam(paramIdx) : nullptr;
    if (!p) return;
    BeginEdit(paramIdx);
    // True asks for the normalised default, the form the delegate expects.
    GetDelegate()->SendParameterValueFromUI(paramIdx, p->GetDefault(true));
    EndEdit(paramIdx);
}

void ToneDisplayControl::ToggleParam(int paramIdx) {
    const IParam* p = GetDelegate() ? GetDelegate()->GetParam(paramIdx) : nullptr;
    if (!p) return;
    BeginEdit(paramIdx);
    // Suits on/off parameters only, where 0 and 1 are the same in plain and normalised form.
    GetDelegate()->SendParameterValueFromUI(paramIdx, p->Value() >= 0.5 ? 0.0 : 1.0);
    EndEdit(paramIdx);
}

// --- The edit card ---

ToneDisplayControl::CardLayout ToneDisplayControl::PlaceBubble(float anchorX, float anchorY, bool preferBelow, float w,
                                                             float h) const {
    return alvemorne::editor::PlaceBubble(GetRECT(), mCardPinned, mPinnedCardRect, anchorX, anchorY, preferBelow, w, h);
}

ToneDisplayControl::CardLayout ToneDisplayControl::LayoutCard() const {
    const int n = mSelectedNode;
    // The empty layout has an empty rectangle and no rows, so DrawCard returns early and
    // HitCardRow finds nothing.
    if (n < 0 || n > 3) return {};
    if (mPreEqView) {
        const NodePos at = PreEqNodePos(n);
        CardLayout card = PlaceBubble(at.x, at.y, GetPreEqGain(n) < 0.0, kPreEqCardWidth, kPreEqCardHeight);
        LayoutPreEqCard(card, PreEqParam(n, kPreEqFreq), PreEqParam(n, kPreEqGain), PreEqParam(n, kPreEqQ));
        return card;
    }
    const NodePos at = BandNodePos(n);
    // The side follows the node's drawn level, not its Target: Target 2 dB on a tilt line at -3 dB
    // puts the node at -1 dB, so the card prefers the space below, away from the 0 dB line.
    CardLayout card = PlaceBubble(at.x, at.y, GetBandNodeDb(n) < 0.0, kMatchCardWidth, kMatchCardHeight);
    LayoutMatchCard(card, BandParam(n, kBandFreq), BandParam(n, kBandTarget), BandLimitParam(n, false),
                    BandLimitParam(n, true));
    return card;
}

double ToneDisplayControl::GetRowValue(const CardRow& row) const { return PlainValue(row.param); }

// Snapping comes before the clamp in SendPlain, so the ends of the range stay reachable even when
// they are not on a snap step.
void ToneDisplayControl::SetRowValue(const CardRow& row, double value) { SendPlain(row.param, SnapRowValue(row.kind, value)); }

void ToneDisplayControl::StepRowValue(const CardRow& row, float steps) {
    // Checked before BeginEdit, so no gesture is opened for a parameter that does not exist.
    if (!GetDelegate() || !GetDelegate()->GetParam(row.param)) return;
    const double stepped = SteppedRowValue(row.kind, GetRowValue(row), steps);
    BeginEdit(row.param);
    SetRowValue(row, stepped);
    EndEdit(row.param);
}

int ToneDisplayControl::SelectedOnParam() const {
    if (mSelectedNode < 0) return -1;
    return mPreEqView ? PreEqParam(mSelectedNode, kPreEqOn) : BandParam(mSelectedNode, kBandOn);
}

bool ToneDisplayControl::IsDragging() const {
    // The three index drags are idle at -1, the row drag at false. A new kind of drag has to be
    // added here as well.
    return mDragBand >= 0 || mDragPreEqNode >= 0 || mDragRangeHandle >= 0 || mRowDragActive;
}
