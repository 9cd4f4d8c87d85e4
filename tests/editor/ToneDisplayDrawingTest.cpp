// The tone display's drawing, probed on offscreen frames at scales 1 and 2: the measured levels
// and the band gains where the reading puts them, the target line, the Range shading, the views,
// and the status line's texts (the error clear of the tabs).
#include "ToneDisplayTestKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace alvemorne::testing;

class ToneDisplayDrawing : public ::testing::TestWithParam<float> {
protected:
    ToneDisplayKit k{GetParam()};

    void SetUp() override {
        for (float& v : k.reading.bandLevelDb) v = -120; // no spectrum unless a test sets one
    }
    void Frame() { k.h.Draw(); }
    Rgba At(float x, float y) { return k.h.Probe(x, y); }
    // The brightest grey (smallest of R, G, B) in a small box: finds dotted lines and thin strokes.
    int BrightestIn(float x0, float y0, float x1, float y1) {
        int best = 0;
        for (float y = y0; y <= y1; y += 0.5f)
            for (float x = x0; x <= x1; x += 0.5f) {
                const Rgba c = At(x, y);
                // Taking the smallest channel keeps saturated colours from counting as bright:
                // (20, 200, 90) scores 20, while a grey of 150 scores 150.
                best = std::max(best, std::min({c.r, c.g, c.b}));
            }
        return best;
    }
    // Pixels of the status row whose colour is the error red, and the leftmost of them (base units).
    int RedPixelsInStatusRow(float& leftmost) {
        int w = 0, h = 0;
        const std::vector<uint8_t> px = k.h.Pixels(w, h);
        const float s = k.h.UI().GetTotalScale();
        int count = 0;
        // Keeps this huge value when no red pixel is found, which would satisfy a lower bound on
        // the position; a caller has to check the returned count as well.
        leftmost = 1e9f;
        for (int y = int(118 * s); y < int(132 * s); ++y)
            for (int x = int(30 * s); x < int(690 * s); ++x) {
                // Rows follow each other without padding, four bytes to a pixel. The loops run in
                // device pixels, so the base-unit edges are multiplied by the scale and the result
                // is divided by it.
                const uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
                if (p[0] > 120 && p[1] < 70 && p[2] < 70) {
                    ++count;
                    leftmost = std::min(leftmost, x / s);
                }
            }
        return count;
    }
};

// Test names may hold only letters, digits and underscores, so the scales are spelled out instead
// of printed as numbers.
INSTANTIATE_TEST_SUITE_P(Scales, ToneDisplayDrawing, ::testing::Values(1.f, 2.f),
                         [](const auto& info) { return info.param == 1.f ? "Scale1" : "Scale2"; });

// Accepts 10 to 18 in each channel. The Range test asks for less than 10 where it expects shading,
// so no pixel can pass as both shaded and clear.
bool IsBackground(const Rgba& c) { return std::abs(c.r - 14) <= 4 && std::abs(c.g - 14) <= 4 && std::abs(c.b - 14) <= 4; }

TEST_P(ToneDisplayDrawing, MeasuredLevelsFillUpToEachBandsLevel) {
    // Own scale: -80 dB on the bottom edge, -10 dB 8 px below the top.
    struct Case {
        int band;
        float level;
    };
    const Case cases[] = {{3, -30}, {4, -30}, {7, -60}, {9, -20}};
    for (const Case& c : cases) k.reading.bandLevelDb[c.band] = c.level;
    Frame();
    for (const Case& c : cases) {
        const float x = k.X(alvemorne::kBandCentresHz[c.band]);
        // 70 dB cover 188 px up from the bottom edge at 308. For -30 dB that is 308 - 188 x 50 /
        // 70 = 173.7, and the probes 4 px either side fall clearly inside and outside the fill.
        const float y = float(308 - 188 * (c.level + 80) / 70);
        const Rgba below = At(x, y + 4), above = At(x, y - 4);
        EXPECT_GT(below.g, above.g + 4) << "band " << c.band << " filled below its level at y " << y;
        EXPECT_TRUE(IsBackground(above)) << "band " << c.band << " empty above its level";
    }
}

TEST_P(ToneDisplayDrawing, BandGainsFillBoostAndCutAreas) {
    k.reading.bandGainDb[6] = 9;  // 1.6 kHz
    k.reading.bandGainDb[9] = -9; // 6.4 kHz
    Frame();
    const float boostX = k.X(1600), cutX = k.X(6400);
    // 190 lies between the zero line and the +9 dB peak, 160 beyond the peak. The cut mirrors this
    // with 230 inside the dip's fill and 260 past it.
    const Rgba inBoost = At(boostX, 190), overBoost = At(boostX, 160);
    EXPECT_GT(inBoost.g, inBoost.r + 30) << "accent (green) under the boost";
    EXPECT_TRUE(IsBackground(overBoost)) << "nothing above the +9 dB peak";
    const Rgba inCut = At(cutX, 230), underCut = At(cutX, 260);
    EXPECT_NEAR(inCut.r, 52, 6) << "cut fill above the -9 dB dip";
    EXPECT_NEAR(inCut.r, inCut.g, 2) << "grey";
    EXPECT_TRUE(IsBackground(underCut));
    // The response line passes through the peak: bright at +9 dB.
    EXPECT_GT(BrightestIn(boostX - 1, k.Y(9) - 1.5f, boostX + 1, k.Y(9) + 1.5f), 150);
}

TEST_P(ToneDisplayDrawing, TheResponseIsRecomputedOnlyWhenItsInputsMove) {
    k.reading.bandGainDb[2] = 3;
    Frame();
    // Point 40 is near 204 Hz, on the flank of the boosted band 2 at 252 Hz, so the value compared
    // is not simply zero.
    const double before = k.display->GetResponseDb()[40];
    Frame();
    EXPECT_EQ(k.display->GetResponseDb()[40], before);
    k.reading.hpOn = true;
    k.reading.hpHz = 200;
    Frame();
    // Point 20 is near 64 Hz, more than one and a half octaves below the 200 Hz corner, where the
    // high-pass outweighs what the band 2 boost adds.
    EXPECT_LT(k.display->GetResponseDb()[20], -10) << "the HP skirt appears with the reading";
}

TEST_P(ToneDisplayDrawing, TheTargetLineFollowsTheBandTargets) {
    k.Set(kParamLowTarget, 10);
    Frame();
    // An octave above the Low band the bell is 10 x exp(-1 / 0.98) = 3.6 dB.
    const float x = k.X(240), y = k.Y(10 * std::exp(-1 / 0.98));
    // The box is 6 px wide because the line is dotted: a single x could fall into a gap.
    EXPECT_GT(BrightestIn(x - 3, y - 1, x + 3, y + 1), 100) << "dotted target line at 3.6 dB";
    EXPECT_LT(BrightestIn(x - 3, y - 12, x + 3, y - 8), 40) << "nothing 10 px above it";
}

TEST_P(ToneDisplayDrawing, RangeShadesOutsideTheWindowEitherWayRound) {
    for (bool reversed : {false, true}) {
        // Either parameter may hold the larger value. 5000 and 200 have to shade just like 200 and
        // 5000: 60 Hz and 12 kHz dark, 1 kHz clear.
        k.Set(kParamRangeLow, reversed ? 5000 : 200);
        k.Set(kParamRangeHigh, reversed ? 200 : 5000);
        Frame();
        const Rgba outside = At(k.X(60), 160), inside = At(k.X(1000) + 20, 160), beyond = At(k.X(12000), 160);
        EXPECT_LT(outside.r, 10) << "shaded below the window, reversed " << reversed;
        EXPECT_LT(beyond.r, 10) << "shaded above the window, reversed " << reversed;
        EXPECT_TRUE(IsBackground(inside)) << "clear inside, reversed " << reversed;
    }
}

TEST_P(ToneDisplayDrawing, ThePreEqViewDimsTheMatchLayersAndShowsItsCurve) {
    k.reading.bandGainDb[6] = 9;
    k.Set(kParamPreEQ2Gain, 9);
    Frame();
    // Both layers are set before this first frame, so the view is the only thing that differs when
    // the same spot is probed again.
    const Rgba matchBoost = At(k.X(1600), 190);
    k.SwitchView();
    Frame();
    const Rgba dimmed = At(k.X(1600), 190);
    EXPECT_LT(dimmed.g, matchBoost.g / 2) << "the MATCH response under the overlay";
    // The pre-EQ peak at 400 Hz, +9 dB on the 13 dB scale, in the pre-EQ orange.
    const Rgba fill = At(k.X(400), k.PreEqY(4));
    // The probe is at +4 dB, between the zero line and the +9 dB peak, so it meets the fill and
    // not the curve's own stroke.
    EXPECT_GT(fill.r, fill.b + 20) << "orange fill under the pre-EQ curve";
}

TEST_P(ToneDisplayDrawing, StatusShowsLearningProgressAndTheErrorClearOfTheTabs) {
    int w = 0, h = 0;
    k.reading.learning = true;
    k.reading.progress = 0.42f;
    Frame();
    const std::vector<uint8_t> at42 = k.h.Pixels(w, h);
    k.reading.progress = 0.87f;
    Frame();
    const std::vector<uint8_t> at87 = k.h.Pixels(w, h);
    // The progress text changes, right-aligned at the end of the row, and nothing else does.
    const float s = k.h.UI().GetTotalScale();
    // Two counts are needed: the first proves that the text followed the progress, the second that
    // the rest of the frame stayed put, pixel for pixel in red and green.
    int changedInText = 0, changedElsewhere = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t i = (size_t(y) * size_t(w) + size_t(x)) * 4;
            if (at42[i] == at87[i] && at42[i + 1] == at87[i + 1]) continue;
            const bool inRow = y >= int(118 * s) && y < int(132 * s) && x >= int(560 * s) && x < int(682 * s);
            ++(inRow ? changedInText : changedElsewhere);
        }
    EXPECT_GT(changedInText, 10);
    EXPECT_EQ(changedElsewhere, 0);

    k.reading.learning = false;
    k.reading.errorText = "COULD NOT LEARN: less than two seconds of the file was loud enough to learn from";
    Frame();
    float leftmost = 0;
    // This call also fills in leftmost, so it has to come before the check below. The count shows
    // that there was red text to measure at all.
    EXPECT_GT(RedPixelsInStatusRow(leftmost), 20) << "the error in its red";
    EXPECT_GE(leftmost, 422 + 4) << "cut before it reaches the tabs";
}

TEST(ToneDisplayStatusFit, TheErrorStaysClearOfTheTabsAtEveryWindowScale) {
    // Fractional scales round text widths and positions differently, so a cut that just fits at 1
    // and 2 could still touch the tabs at 0.75 or 1.25.
    for (float scale : {0.75f, 1.f, 1.25f, 1.5f, 2.f}) {
        ToneDisplayKit k(scale);
        k.reading.errorText = "COULD NOT LEARN: less than two seconds of the file was loud enough to learn from";
        k.h.Draw();
        int w = 0, h = 0;
        const std::vector<uint8_t> px = k.h.Pixels(w, h);
        const float s = k.h.UI().GetTotalScale();
        // Starting values for an empty search: rightmost stays 0 if no red is found, and the check
        // for more than 670 then fails.
        float leftmost = 1e9f, rightmost = 0;
        for (int y = int(118 * s); y < int(132 * s); ++y)
            for (int x = int(30 * s); x < int(690 * s); ++x) {
                const uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
                if (p[0] > 120 && p[1] < 70 && p[2] < 70) {
                    leftmost = std::min(leftmost, float(x) / s);
                    rightmost = std::max(rightmost, float(x) / s);
                }
            }
        EXPECT_GE(leftmost, 422 + 4) << "scale " << scale;
        EXPECT_LE(rightmost, 680 + 1) << "scale " << scale;
        EXPECT_GT(rightmost, 670) << "right-aligned at the row's end, scale " << scale;
    }
}

TEST_P(ToneDisplayDrawing, WithoutAReadingTheDefaultsAreDrawn) {
    // The second argument leaves the kit without a reading, so the display has to fall back on its
    // own defaults: 48 kHz and an exactly flat response.
    ToneDisplayKit bare(GetParam(), false);
    bare.h.Draw();
    EXPECT_EQ(bare.display->GetLastReading().sampleRate, 48000);
    for (int i = 0; i < alvemorne::editor::kCurvePoints; ++i) EXPECT_EQ(bare.display->GetResponseDb()[i], 0.0);
}

} // namespace

namespace {

// Scenes written as PNG files into the build tree for a person to look at; each is also checked
// to have been drawn.
struct Scene {
    const char* name;
    void (*set)(ToneDisplayKit&);
};

void BusyMatch(ToneDisplayKit& k) {
    const float levels[12] = {-38, -36, -35, -36, -37, -38, -40, -41, -43, -46, -50, -58};
    const float gains[12] = {2.5f, 3.1f, 1.2f, -0.8f, -2.4f, -3.0f, -1.1f, 0.6f, 2.2f, 3.4f, 1.5f, 0.2f};
    for (int b = 0; b < 12; ++b) {
        k.reading.bandLevelDb[b] = levels[b];
        k.reading.bandGainDb[b] = gains[b];
    }
    k.reading.adapting = true;
    k.reading.hasLearnedTarget = true;
    k.reading.targetName = "mix reference.wav";
    k.reading.hpOn = k.reading.lpOn = true;
    k.reading.hpHz = 40;
    k.reading.hpSlopeDb = 24;
    k.reading.lpHz = 18000;
    k.Set(kParamLowTarget, 4);
    k.Set(kParamPresenceTarget, -3);
    k.Set(kParamTilt, 1);
    k.Set(kParamRangeLow, 40);
    k.Set(kParamRangeHigh, 12000);
    k.Set(kParamPreEQ2Gain, 3);
    // Puts the pointer on the 3 kHz node so that its card is in the picture. The node is drawn at
    // its target plus the tilt: -3 dB plus 1 dB for each of the log2(3) = 1.58 octaves above 1
    // kHz, or -1.42 dB.
    k.h.MoveTo(k.X(3000), k.Y(-3 + std::log2(3.0)));
}

void PreEqCard(ToneDisplayKit& k) {
    k.Set(kParamPreEQ1Gain, 4);
    k.Set(kParamPreEQ2Gain, -5);
    k.Set(kParamPreEQ2Q, 2);
    k.Set(kParamPreEQ3Gain, 2.5);
    k.Set(kParamPreEQ4Gain, -3);
    // The switch comes before the move, since the pointer has to meet the fourth node at 8 kHz and
    // -3 dB on the pre-EQ scale, not the MATCH one.
    k.SwitchView();
    k.h.MoveTo(k.X(8000), k.PreEqY(-3));
}

void Learning(ToneDisplayKit& k) {
    k.reading.learning = true;
    k.reading.progress = 0.42f;
    k.reading.adapting = true;
}

void Failed(ToneDisplayKit& k) {
    k.reading.errorText = "COULD NOT LEARN: less than two seconds of the file was loud enough to learn from";
    k.reading.hasLearnedTarget = true;
}

void Extremes(ToneDisplayKit& k) {
    k.Set(kParamAirTarget, 18);
    k.Set(kParamTilt, 6);
    k.Set(kParamBodyFreq, 700);
    k.Set(kParamBodyTarget, 18);
    k.Set(kParamLowTarget, -18);
    // Low above high on purpose: the scene shows the reversed window together with targets at both
    // ends and a bypassed reading.
    k.Set(kParamRangeLow, 5000);
    k.Set(kParamRangeHigh, 300);
    k.reading.bypassed = true;
    k.h.MoveTo(k.X(700), 150);
}

TEST(ToneDisplayScreenshots, ScenesAtTheWindowScales) {
    const Scene scenes[] = {
        {"match", BusyMatch}, {"preeq", PreEqCard}, {"learning", Learning}, {"error", Failed}, {"extremes", Extremes},
    };
    // Has to precede the first SavePng; a directory that already exists is left as it is.
    std::filesystem::create_directories(ALVEMORNE_SCREENSHOT_DIR);
    for (float scale : {0.75f, 1.f, 1.5f, 2.f}) {
        for (const Scene& s : scenes) {
            // A new kit for each picture keeps parameters, reading and pointer of one scene out of
            // the next.
            ToneDisplayKit k(scale);
            // Runs before the scene's own setup, so a scene that wants a spectrum, as the first
            // one does, can overwrite the silent levels.
            for (float& v : k.reading.bandLevelDb) v = -120;
            s.set(k);
            k.h.Draw();
            // The scale goes into the name as a percentage, for example tone-match-75.png, so the
            // sizes do not overwrite each other.
            const std::string path = std::string(ALVEMORNE_SCREENSHOT_DIR) + "/tone-" + s.name + "-" +
                                     std::to_string(int(scale * 100)) + ".png";
            EXPECT_TRUE(k.h.SavePng(path)) << path;
            // The two points lie on the MATCH and PRE-EQ tabs. The brighter one is tested because
            // only one scene switches the view, and the check should hold for both.
            const Rgba match = k.h.Probe(306, 125), preEq = k.h.Probe(414, 125);
            EXPECT_GT(std::max(match.g, preEq.g), 150) << s.name << ": the current view's tab is lit";
        }
    }
}

} // namespace
