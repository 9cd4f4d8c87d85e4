// The strip under the tone display that shows and edits the high-pass and low-pass filters:
// a track whose left half maps HP Freq and right half LP Freq (each logarithmic over its own
// range), a handle per filter, the passband between them in the accent colour, a slope label
// above a hovered or dragged handle, and the slope menu. UI thread.
#pragma once

#include "IControl.h"
#include "IPopupMenu.h"

#include <cstdint>
#include <string>

namespace ostravelle::controls {

class BandStripControl : public iplug::igraphics::IControl {
public:
    static constexpr int kHP = 0;
    static constexpr int kLP = 1;
    static constexpr int kUnboundVal = 2;
    static constexpr uint64_t kLabelLingerMs = 300;

    BandStripControl(const iplug::igraphics::IRECT& bounds, int hpFreqParam, int lpFreqParam, int hpOnParam,
                     int lpOnParam, int hpSlopeParam, int lpSlopeParam, float baseScale,
                     const iplug::igraphics::IColor& accent, const iplug::igraphics::IText& text,
                     float labelRowHeight);

    void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
    void OnMouseUp(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
    void OnMouseDrag(float x, float y, float dX, float dY, const iplug::igraphics::IMouseMod& mod) override;
    void OnMouseDblClick(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
    void OnMouseOver(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
    void OnMouseOut() override;
    void OnResize() override;
    void OnPopupMenuSelection(iplug::igraphics::IPopupMenu* menu, int valIdx) override;
    void Draw(iplug::igraphics::IGraphics& g) override;
    // Always the unbound value, so a right click reaches the strip instead of the host's menu.
    int GetValIdxForPos(float x, float y) const override;
    bool IsDirty() override;

    // Builds and opens the slope menu of band 0 (HP) or 1 (LP) at the anchor.
    void ShowSlopeMenu(int band, const iplug::igraphics::IRECT& anchor);

    // --- Geometry and decisions ---
    // Position 0..1 of the band's handle along the whole track.
    float FreqToX(int band) const;
    // The frequency a drag of the band's handle to track position t gives.
    double FreqForTrackPos(int band, float t) const;
    int NearestHandle(float x) const;
    iplug::igraphics::IRECT GetLabelRect(int band) const;
    void UpdateHover(float x, float y);
    float TrackLeft() const { return mRECT.L + 6.f * mScale; }
    float TrackRight() const { return mRECT.R - 6.f * mScale; }
    float TrackCentreY() const { return 0.5f * (mRECT.T + mLabelRowHeight * mScale + mRECT.B); }
    float LabelRowBottom() const { return mRECT.T + mLabelRowHeight * mScale; }
    float HandleX(int band) const { return TrackLeft() + FreqToX(band) * (TrackRight() - TrackLeft()); }
    float HandleRadius() const { return 6.f * mScale; }
    // The passband's track positions; false when it is empty.
    bool PassbandSpan(float& from, float& to) const;
    // The up to two rectangles of a track span, split around the centre gap; returns how many.
    int TrackSpanRects(float fromX, float toX, iplug::igraphics::IRECT out[2]) const;
    // "24 dB/oct" for the band's slope parameter.
    std::string SlopeText(int band) const;
    bool FilterOn(int band) const;

    int DraggedHandle() const { return mDragged; }
    int LabelBand() const { return mLabelBand; }
    bool LabelLingering() const { return mLabelLingering; }
    int MenuBand() const { return mMenuBand; }
    float Scale() const { return mScale; }
    const iplug::igraphics::IPopupMenu& GetSlopeMenu() const { return mMenu; }

protected:
    void DrawHandle(iplug::igraphics::IGraphics& g, float position, bool on);
    void FillTrackSpan(iplug::igraphics::IGraphics& g, float fromX, float toX, const iplug::igraphics::IColor& c);
    // Frequency range of the band's parameter, kept positive for the logarithm.
    bool FreqRange(int band, double& lo, double& hi, double& value) const;
    // Ends the host gestures the framework opened for the two frequencies.
    void EndFreqGestures();
    void StartLinger();
    // Steady milliseconds: the graphics platform's clock, which scripted tests step.
    uint64_t NowMs() const;

    iplug::igraphics::IColor mTrackColour{18, 250, 250, 250};
    iplug::igraphics::IColor mPassbandColour;
    iplug::igraphics::IColor mHandleOnColour{255, 250, 250, 250};
    iplug::igraphics::IColor mHandleOffColour{56, 250, 250, 250};
    int mOnParams[2];
    float mScale, mBaseScale, mBaseHeight;
    int mDragged = -1;
    int mNearest = -1;
    bool mLastDrawnOn[2] = {false, false};
    int mSlopeParams[2];
    float mLabelRowHeight;
    iplug::igraphics::IColor mLabelFill{250, 24, 24, 24};
    int mLabelBand = -1;
    bool mLabelLingering = false;
    uint64_t mLabelHideMs = 0;
    iplug::igraphics::IPopupMenu mMenu;
    int mMenuBand = -1;
};

} // namespace ostravelle::controls
