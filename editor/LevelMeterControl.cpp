// The level meter's geometry, texts and drawing.
#include "LevelMeterControl.h"

#include <algorithm>
#include <charconv>
#include <cmath>

using namespace iplug::igraphics;

namespace {
// Turns the normalised peak held by the framework's meter class into a readout, a peak line and
// their clip colour, and places a dB scale beside the track. PeakDb feeds the text and both
// colours, while PeakLineRect works on the normalised value itself. MakeTrackRects sets the one
// track rectangle that the background, the line and the scale marks are placed against, so it must
// have run before they are asked for.
constexpr float kZeroDbTolerance = 1e-4f;
} // namespace

LevelMeterControl::LevelMeterControl(const IRECT& bounds, const IVStyle& style, float readoutHeight,
                                     float trackWidth, const IText& valueText, const IText& scaleText, float lowDb,
                                     float highDb, int scaleSide)
    : IVPeakAvgMeterControl<1>(bounds, "", style, EDirection::Vertical, {""}, 0, EResponse::Log, lowDb, highDb, {}),
      mReadoutHeight(readoutHeight), mTrackWidth(trackWidth), mValueText(valueText), mScaleText(scaleText),
      mScaleSide(scaleSide) {
    SetIgnoreMouse(true);
    // While the base constructor runs, a virtual call cannot reach this class's override and the
    // members it needs are not set yet, so the track is laid out here.
    MakeTrackRects(mRECT);
}

void LevelMeterControl::MakeTrackRects(const IRECT& bounds) {
    float l = bounds.L, r = bounds.R;
    // The scale side gives 20 units to the labels.
    if (mScaleSide == kScaleLeft) l += 20.f;
    if (mScaleSide == kScaleRight) r -= 20.f;
    // The track is centred in what the labels leave: bounds from 0 to 60 with the scale on the
    // left give a centre of 40.
    const float c = 0.5f * (l + r);
    const float half = 0.5f * mTrackWidth;
    mTrackBounds.assign(1, IRECT{c - half, bounds.T + mReadoutHeight, c + half, bounds.B});
}

float LevelMeterControl::PeakDb() const {
    const float p = mPeakValues[0];
    if (!std::isfinite(p)) return mLowRangeDB;
    // With a range of -60 to 6 dB, a normalised 0.5 gives -60 + 66 * 0.5 = -27 dB.
    const float db = mLowRangeDB + (mHighRangeDB - mLowRangeDB) * std::clamp(p, 0.f, 1.f);
    // A 0 dB peak comes back from the normalised scale a rounding step either side of 0; it
    // clips and reads 0.0, never -0.0.
    return std::fabs(db) < kZeroDbTolerance ? 0.f : db;
}

std::string LevelMeterControl::ReadoutText() const {
    const float db = PeakDb();
    if (db <= mLowRangeDB + 0.5f) return "-inf";
    // Formatted as "%.1f dB" would in the classic locale, whatever the host's locale.
    char text[32];
    // to_chars writes no terminating null, so the string is built from the range up to r.ptr.
    const auto r = std::to_chars(text, text + sizeof text, db, std::chars_format::fixed, 1);
    return std::string(text, r.ptr) + " dB";
}

const IColor& LevelMeterControl::ReadoutColour() const {
    return PeakDb() >= 0.f ? mClipColour : mValueText.mFGColor;
}

IRECT LevelMeterControl::PeakLineRect() const {
    const float p = std::clamp(mPeakValues[0], 0.f, 1.f); // NaN stays NaN and draws nothing
    // The test is negated so that NaN, which fails every comparison, returns here too.
    if (!(p >= 0.0001f)) return {};
    const IRECT& r = TrackRect();
    const float y = r.B - r.H() * p;
    const float h = std::max(1.f, 0.12f * mTrackWidth);
    return {r.L, y - 0.5f * h, r.R, y + 0.5f * h};
}

const IColor& LevelMeterControl::PeakLineColour() const { return PeakDb() >= 0.f ? mClipColour : mPeakColour; }

std::array<LevelMeterControl::ScaleMark, LevelMeterControl::kScaleDb.size()> LevelMeterControl::ScaleMarks() const {
    std::array<ScaleMark, kScaleDb.size()> marks{};
    if (!HasScale()) return marks;
    const IRECT& t = TrackRect();
    // The lower bound of 1 keeps the division below from meeting a zero span.
    const float span = std::max(1.f, mHighRangeDB - mLowRangeDB);
    for (size_t i = 0; i < kScaleDb.size(); ++i) {
        ScaleMark& m = marks[i];
        m.db = kScaleDb[i];
        // In a range of -60 to 0 dB the -12 mark sits 48 / 60 = 0.8 of the track's height above
        // its bottom.
        m.y = t.B - (float(m.db) - mLowRangeDB) / span * t.H();
        if (mScaleSide == kScaleLeft) {
            // DrawScale draws 4 units to the right from tickX1, so starting at -5 here and at +1
            // on the other side leaves a gap of 1 to the track in both cases.
            m.tickX1 = t.L - 5.f;
            m.labelRect = {t.L - 22.f, m.y - 6.f, t.L - 6.f, m.y + 6.f};
            m.align = EAlign::Far;
        } else {
            m.tickX1 = t.R + 1.f;
            m.labelRect = {t.R + 6.f, m.y - 6.f, t.R + 22.f, m.y + 6.f};
            m.align = EAlign::Near;
        }
    }
    return marks;
}

void LevelMeterControl::DrawPeak(IGraphics& g, const IRECT& /*r*/, int /*chIdx*/, bool /*aboveBaseValue*/) {
    const IRECT line = PeakLineRect();
    if (!line.Empty()) g.FillRect(PeakLineColour(), line);
}

void LevelMeterControl::DrawScale(IGraphics& g, const IRECT& /*track*/) {
    if (!HasScale()) return;
    for (const ScaleMark& m : ScaleMarks()) {
        g.DrawLine(mTickColour, m.tickX1, m.y, m.tickX1 + 4.f, m.y, 1.f);
        g.DrawText(mScaleText.WithAlign(m.align), std::to_string(m.db).c_str(), m.labelRect);
    }
}

void LevelMeterControl::Draw(IGraphics& g) {
    // The background goes first, because the bar and the peak line are painted over it.
    g.FillRect(mTrackColour, TrackRect());
    IVMeterControl<1>::Draw(g);
    DrawScale(g, TrackRect());
    g.DrawText(mValueText.WithFGColor(ReadoutColour()), ReadoutText().c_str(), ReadoutRect());
}
