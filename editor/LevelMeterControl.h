// A level meter beside the knob row: average bar, peak line, dB scale on its outer side and a
// peak readout above the bar. Fed by the plug-in's meter sender through the framework; ignores
// the mouse. UI thread.
#pragma once

#include "IControls.h"

#include <array>
#include <cstdint>
#include <string>

class LevelMeterControl : public iplug::igraphics::IVPeakAvgMeterControl<1> {
public:
    enum EScaleSide { kNoScale = 0, kScaleLeft = 1, kScaleRight = 2 };

    // One scale mark: its level, height, tick start and label box with the label's alignment.
    struct ScaleMark {
        int db = 0;
        float y = 0;
        float tickX1 = 0;
        iplug::igraphics::IRECT labelRect;
        iplug::igraphics::EAlign align = iplug::igraphics::EAlign::Near;
    };
    static constexpr std::array<int, 5> kScaleDb = {0, -12, -24, -36, -48};

    LevelMeterControl(const iplug::igraphics::IRECT& bounds, const iplug::igraphics::IVStyle& style,
                      float readoutHeight, float trackWidth, const iplug::igraphics::IText& valueText,
                      const iplug::igraphics::IText& scaleText, float lowDb, float highDb, int scaleSide);

    void Draw(iplug::igraphics::IGraphics& g) override;

    // --- What Draw shows ---
    const iplug::igraphics::IRECT& TrackRect() const { return mTrackBounds[0]; }
    // The peak in dB: the low end for a peak that is not finite, else clamped to the range.
    float PeakDb() const;
    // "-inf" within half a dB of the low end, else the peak as "%.1f dB".
    std::string ReadoutText() const;
    const iplug::igraphics::IColor& ReadoutColour() const;
    iplug::igraphics::IRECT ReadoutRect() const { return {mRECT.L, mRECT.T, mRECT.R, mRECT.T + mReadoutHeight}; }
    // The peak line; empty below a normalised peak of 0.0001.
    iplug::igraphics::IRECT PeakLineRect() const;
    const iplug::igraphics::IColor& PeakLineColour() const;
    // Empty without a scale side.
    std::array<ScaleMark, kScaleDb.size()> ScaleMarks() const;
    bool HasScale() const { return mScaleSide == kScaleLeft || mScaleSide == kScaleRight; }

protected:
    void MakeTrackRects(const iplug::igraphics::IRECT& bounds) override;
    void DrawPeak(iplug::igraphics::IGraphics& g, const iplug::igraphics::IRECT& r, int chIdx,
                  bool aboveBaseValue) override;
    void DrawScale(iplug::igraphics::IGraphics& g, const iplug::igraphics::IRECT& track);

    iplug::igraphics::IColor mPeakColour{209, 250, 250, 250};
    iplug::igraphics::IColor mClipColour{255, 235, 64, 52};
    iplug::igraphics::IColor mTrackColour{18, 250, 250, 250};
    iplug::igraphics::IColor mTickColour{33, 250, 250, 250};
    float mReadoutHeight;
    float mTrackWidth;
    iplug::igraphics::IText mValueText;
    iplug::igraphics::IText mScaleText;
    int32_t mScaleSide;
};
