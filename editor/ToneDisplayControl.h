// The tone display, the large graph in the middle of the editor. MATCH shows the measured band
// levels, the response of the adapted EQ with the HP/LP filters, the target curve, the four user
// band nodes and the Range handles; PRE-EQ shows the fixed pre-EQ curve and its four nodes. Every
// node can be dragged, reset, switched and edited on a card. It reads the core's state through
// one callback per frame and edits parameters through the editor delegate. UI thread only.
#pragma once

#include "DisplayReading.h"
#include "IControl.h"
#include "IGraphicsStructs.h"
#include "ToneCurves.h"
#include "ToneDisplayCardLayout.h"
#include "ToneDisplayGeometry.h"

#include <chrono>
#include <cstdint>
#include <functional>

// The tone display's colours (alpha; red, green, blue).
struct ToneDisplayPalette {
    using IColor = iplug::igraphics::IColor;
    IColor background{255, 14, 14, 14};
    IColor frame{15, 250, 250, 250};
    IColor gridLine{13, 250, 250, 250};
    IColor gridLabel{71, 250, 250, 250};
    IColor zeroLine{41, 250, 250, 250};
    IColor spectrumFill{9, 250, 250, 250};
    IColor cutFill{41, 250, 250, 250};
    IColor responseLine{209, 250, 250, 250};
    IColor targetLine{140, 250, 250, 250};
    IColor litOutline{255, 250, 250, 250};
    IColor dim{102, 250, 250, 250};
    IColor bandLabel{204, 250, 250, 250};
    IColor statusDot{56, 250, 250, 250};
    IColor brightText{255, 250, 250, 250};
    IColor dimText{107, 250, 250, 250};
    IColor error{255, 235, 64, 52};
    IColor shade{140, 0, 0, 0};
    IColor preEq{255, 240, 163, 58};
    IColor overlay{225, 14, 14, 14};
    IColor lightPreEq{230, 240, 205, 150};
    IColor cardFill{250, 24, 24, 24};
};

class ToneDisplayControl : public iplug::igraphics::IControl {
public:
    using IColor = iplug::igraphics::IColor;
    using IRECT = iplug::igraphics::IRECT;
    using IText = iplug::igraphics::IText;
    using IGraphics = iplug::igraphics::IGraphics;
    using IMouseMod = iplug::igraphics::IMouseMod;
    using IParam = iplug::IParam;
    using Reading = alvemorne::plugin::DisplayReading;
    using CardRow = alvemorne::editor::CardRow;
    using CardLayout = alvemorne::editor::CardLayout;
    using PlotGeom = alvemorne::editor::PlotGeom;
    using Clock = std::chrono::steady_clock;
    // Fills the frame's snapshot in place, so a frame allocates nothing once its strings have room.
    using ReadingFunction = std::function<void(Reading&)>;

    // The layout passes 5, 23, 25, 26, 27, 43, 44, 46 as the parameter indices.
    ToneDisplayControl(const IRECT& bounds, int bandParam0, int tiltParam, int rangeLowParam, int rangeHighParam,
                       int preEqParam0, int shelfParam0, int shelfParam3, int bandLimitParam0, const IColor& accent,
                       const IText& labelText, const IText& valueText, ReadingFunction getReading);
    ~ToneDisplayControl() override;

    void OnMouseDown(float x, float y, const IMouseMod& mod) override;
    void OnMouseUp(float x, float y, const IMouseMod& mod) override;
    void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
    void OnMouseDblClick(float x, float y, const IMouseMod& mod) override;
    void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) override;
    void OnMouseOver(float x, float y, const IMouseMod& mod) override;
    void OnMouseOut() override;
    void OnTextEntryCompletion(const char* str, int valIdx) override;
    void Draw(IGraphics& g) override;
    // The display shows live core state: redrawn on every display tick.
    bool IsDirty() override { return true; }

    // --- Parameters (plain values through the editor delegate; a missing one reads as 0) ---
    enum EBandValue { kBandTarget = 0, kBandFreq = 1, kBandOn = 2 };
    const IParam* GetBandParam(int band, int which) const;
    double GetBandFreq(int band) const;
    double GetBandTarget(int band) const;
    bool IsBandOn(int band) const;
    // The band node's level: its Target measured from the tilt line.
    double GetBandNodeDb(int band) const;
    double GetPreEqGain(int node) const;
    double GetPreEqFreq(int node) const;
    double GetPreEqQ(int node) const;
    bool IsPreEqOn(int node) const;
    // Nodes 0 and 3 are shelves while their switch is on; nodes 1 and 2 never.
    bool IsShelf(int node) const;
    double GetRangeValue(int handle) const;
    // Range Low above 1.001 x its minimum, Range High below 0.999 x its maximum.
    bool IsRangeHandleOffStop(int handle) const;
    bool IsBandInRange(int band) const;
    // Tilt x log2(hz / 1000), dB.
    double TiltDbAt(double hz) const;
    // Normalised coefficients of one pre-EQ band for drawing.
    alvemorne::BiquadCoeffs DesignPreEqBand(int node, double sampleRate) const;

    int BandParam(int band, int which) const { return mBandParam0 + 3 * band + which; }
    int BandLimitParam(int band, bool cut) const { return mBandLimitParam0 + 2 * band + (cut ? 1 : 0); }
    enum EPreEqValue { kPreEqGain = 0, kPreEqFreq = 1, kPreEqQ = 2, kPreEqOn = 3 };
    int PreEqParam(int node, int which) const { return mPreEqParam0 + 4 * node + which; }
    int ShelfParam(int node) const { return node == 0 ? mShelfParams[0] : node == 3 ? mShelfParams[1] : -1; }
    int RangeParam(int handle) const { return mRangeParams[handle]; }

    // --- Coordinates in the current view's scale ---
    PlotGeom Geom() const;
    float HzToX(double hz) const { return Geom().HzToX(hz); }
    double XToHz(float x) const { return Geom().XToHz(x); }
    float DbToY(double db) const { return Geom().DbToY(db); }
    double YToDb(float y) const { return Geom().YToDb(y); }
    // Where a node is drawn and hit (kept inside the plot) and where its values put it.
    alvemorne::editor::NodePos BandNodePos(int band) const;
    alvemorne::editor::NodePos PreEqNodePos(int node) const;
    alvemorne::editor::NodePos BandNodeValuePos(int band) const;
    alvemorne::editor::NodePos PreEqNodeValuePos(int node) const;

    // --- Hit tests (an index or -1) and hover ---
    int HitBandNode(float x, float y) const;
    int HitPreEqNode(float x, float y) const;
    int HitRangeHandle(float x, float y) const;
    int NearestNode(float x, float y) const;
    void UpdateHover(float x, float y);

    // --- Host edits: each one begin, value, end ---
    void ResetParam(int paramIdx);
    void ToggleParam(int paramIdx);

    // --- The edit card ---
    CardLayout PlaceBubble(float anchorX, float anchorY, bool preferBelow, float w, float h) const;
    // The card of the selected node in the current view; an empty layout when none is selected.
    CardLayout LayoutCard() const;
    int HitCardRow(const CardLayout& layout, float x, float y) const { return alvemorne::editor::HitCardRow(layout, x, y); }
    double GetRowValue(const CardRow& row) const;
    // Snaps by kind, clamps and sends; opens no host gesture (its callers do).
    void SetRowValue(const CardRow& row, double value);
    // One step inside its own host gesture.
    void StepRowValue(const CardRow& row, float steps);
    void DrawCard(IGraphics& g);
    static void DrawShelfGlyph(IGraphics& g, bool shelf, bool high, float x, float y, const IColor& colour);

    // --- State, for tests ---
    bool IsPreEqView() const { return mPreEqView; }
    int GetSelectedNode() const { return mSelectedNode; }
    int GetHoverRow() const { return mHoverRow; }
    bool IsCardPinned() const { return mCardPinned; }
    bool IsCardLingering() const { return mCardLingering; }
    bool IsDragging() const;
    // The snapshot the last frame drew.
    const Reading& GetLastReading() const { return mReading; }
    // The response the last frame drew, in dB at the curve points.
    const double* GetResponseDb() const { return mResponse.Db(); }

    // The display's colours.
    static constexpr ToneDisplayPalette kPalette{};

private:
    // The steady clock the card's hide timer reads.
    Clock::time_point Now() const;

    struct Point {
        float x = 0, y = 0;
    };

    // Layers of Draw, in drawing order. The plot's ground (fill, frame, grid) changes only with
    // the view, the scale and the rectangle: drawn once into a layer, then shown from it.
    void DrawGround(IGraphics& g);
    void DrawGrid(IGraphics& g);
    void DrawSpectrum(IGraphics& g, const Reading& r);
    void DrawResponse(IGraphics& g, const Reading& r);
    void DrawTargetCurve(IGraphics& g);
    void DrawRange(IGraphics& g);
    void DrawPreEqCurve(IGraphics& g, double sampleRate, bool full);
    void DrawBandNodes(IGraphics& g);
    void DrawPreEqNodes(IGraphics& g);
    void DrawStatus(IGraphics& g, const Reading& r);
    void DrawTabs(IGraphics& g);
    // Draws text cut with an ellipsis to fit width (base units) in the style.
    void DrawFittedText(IGraphics& g, const IText& style, const char* text, const iplug::igraphics::IRECT& r, float width);
    // A copy of a style with another colour and alignment, reusing one member (no allocation).
    const IText& Styled(const IText& base, const IColor& colour, iplug::igraphics::EAlign align);

    double PlainValue(int paramIdx) const;
    void BeginEdit(int paramIdx);
    // Clamped to the parameter's range in plain units, sent normalised.
    void SendPlain(int paramIdx, double plain);
    void EndEdit(int paramIdx);
    void Select(int node);
    void StartHideTimer();
    void SetRowCursor(bool shown);
    int SelectedOnParam() const;
    // The host gestures a drag holds open, ended when it stops (also when the control goes away).
    void EndDragEdits();

    IColor mAccent;
    IText mLabelText;
    IText mValueText;
    ReadingFunction mGetReading;
    int32_t mBandParam0;
    int32_t mTiltParam;
    int32_t mRangeParams[2];
    int32_t mDragBand = -1;
    int32_t mBandLimitParam0;
    Point mPointer;
    int32_t mTextEntryParam = -1;
    int32_t mDragRangeHandle = -1;
    int32_t mPreEqParam0;
    int32_t mShelfParams[2];
    bool mPreEqView = false;
    int32_t mDragPreEqNode = -1;
    int32_t mSelectedNode = -1;
    int32_t mHoverRow = -1;
    IRECT mPinnedCardRect;
    bool mCardPinned = false;
    bool mCardLingering = false;
    bool mRowDragActive = false;
    bool mRowDragMoved = false;
    bool mRowCursorShown = false;
    Clock::time_point mCardHideTime{};
    CardRow mDragRow;
    double mRowDragStartValue = 0;
    float mRowDragAccum = 0;
    bool mPreEqDragStarted = false;
    Point mPreEqDownPoint;
    Point mGrabOffset;
    alvemorne::editor::ResponseCache mResponse; // the key and the 120 values it was computed from

    iplug::igraphics::ILayerPtr mGround; // the ground's pixels
    bool mGroundPreEqView = false;        // the view they show
    IRECT mGroundRect;                    // the rectangle they were drawn for

    Reading mReading; // this frame's snapshot, kept so its strings keep their room
    IText mStyled;    // scratch style of Styled
    char mFitSource[256] = {};
    char mFitText[256] = {};
    float mFitWidth = -1.f;
    float mFitSize = 0.f;
    float mFitScale = 0.f;
};
