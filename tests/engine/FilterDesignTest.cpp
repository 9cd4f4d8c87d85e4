// Filter sections and designs: the properties the engine and the editor rely on, checked
// without the scipy reference (that comparison is DesignReferenceTest).
#include "BandTables.h"
#include "Biquad.h"
#include "CrossfadeCascade.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <complex>
#include <numbers>
#include <vector>

namespace {

using namespace alvemorne;

// Frequencies in equal ratios from lo to hi: LogGrid(10, 1000, 3) gives about 10, 100 and 1000.
// Needs n of at least 2, since n = 1 would divide 0 by 0.
std::vector<double> LogGrid(double lo, double hi, int n) {
    std::vector<double> f(n);
    for (int i = 0; i < n; ++i) f[i] = lo * std::pow(hi / lo, i / (n - 1.0));
    return f;
}

TEST(BiquadSection, RunsInTransposedDirectFormTwo) {
    struct Case {
        const char* name;
        BiquadCoeffs c;
        std::vector<double> impulseResponse;
    };
    // Coefficients are listed as b0, b1, b2, a1, a2, with a1 and a2 as they stand in the
    // denominator 1 + a1 z^-1 + a2 z^-2. A pole at 0.5 is therefore a1 = -0.5. With a2 = 0.25 each
    // output is -0.25 times the one two samples back, which gives 1, 0, -0.25, 0, 0.0625.
    const Case cases[] = {
        {"default section passes through", {}, {1, 0, 0, 0}},
        {"feed-forward taps come out in order", {1, 2, 3, 0, 0}, {1, 2, 3, 0, 0}},
        {"one pole at 0.5 decays by halves", {1, 0, 0, -0.5, 0}, {1, 0.5, 0.25, 0.125, 0.0625}},
        {"two poles feed back through z2", {1, 0, 0, 0, 0.25}, {1, 0, -0.25, 0, 0.0625}},
    };
    for (const Case& c : cases) {
        // A new section per case starts with cleared state, so no case hears the tail of the one
        // before.
        Biquad b;
        b.c = c.c;
        for (size_t n = 0; n < c.impulseResponse.size(); ++n)
            EXPECT_DOUBLE_EQ(b.Process(n == 0 ? 1.0 : 0.0), c.impulseResponse[n]) << c.name << ", sample " << n;
    }
}

// The analysis bank's shortcut: for the band-passes DesignBandPass makes, ProcessBandPass gives
// Process's outputs and states to the last bit (a zero may differ in sign, which == ignores),
// on noise, loud and near-denormal input, and after a run of silence.
TEST(BiquadSection, BandPassShortcutMatchesTheFullSectionExactly) {
    struct Case {
        double freqHz, q, fs, level;
    };
    const Case cases[] = {{100, kBandQ, 48000, 0.5}, {1007.94, kBandQ, 44100, 1e-300}, {16127, kBandQ, 96000, 1e6},
                          {30, 0.3, 8000, 1.0}, {3900, 20, 8000, 0.01}};
    for (const Case& c : cases) {
        Biquad full, shortcut;
        full.c = shortcut.c = DesignBandPass(c.freqHz, c.q, c.fs);
        // The shortcut rests on these two identities. They are asserted exactly, because a design
        // that only came close to them would make the comparison below meaningless.
        ASSERT_EQ(full.c.b1, 0.0);
        ASSERT_EQ(full.c.b2, -full.c.b0);
        // A linear congruential generator with a fixed start; unsigned arithmetic wraps modulo
        // 2^64, so the sequence is the same on every platform.
        uint64_t state = 0x9E3779B97F4A7C15u;
        for (int n = 0; n < 4000; ++n) {
            state = state * 6364136223846793005u + 1442695040888963407u;
            // The top 53 bits divided by 2^53 give an exact double in [0, 1), which is then
            // centred to [-0.5, 0.5).
            const double noise = static_cast<double>(state >> 11) / 9007199254740992.0 - 0.5;
            const double x = n >= 3000 ? 0.0 : c.level * noise; // the tail rings out on silence
            const double y = full.Process(x);
            ASSERT_EQ(shortcut.ProcessBandPass(x), y) << c.freqHz << " Hz at " << c.fs << ", sample " << n;
            // States are compared at every sample too, so a difference is caught where it arises
            // and not only once it reaches an output.
            ASSERT_EQ(shortcut.z1, full.z1) << "sample " << n;
            ASSERT_EQ(shortcut.z2, full.z2) << "sample " << n;
        }
    }
}

TEST(BiquadSection, MagnitudeDbMatchesTheTransferFunctionOnTheUnitCircle) {
    // Evaluated here with std::complex, apart from MagnitudeDb's real/imaginary sums.
    const BiquadCoeffs cases[] = {
        {0.5, 0.5, 0, 0, 0},              // two-point average
        {1, 0, -1, 0, 0},                 // zeros at DC and Nyquist
        {0, 1, 0, 0, 0},                  // one sample of delay
        {0.2, 0.1, 0.05, -0.9, 0.2},      // poles and zeros off the axes
        {1.2, -1.9, 0.8, -1.95, 0.9506},  // poles close to the unit circle
    };
    const double fs = 48000;
    for (const BiquadCoeffs& c : cases) {
        // The grid stays clear of 0 Hz and of 24 kHz, where some of these sections have zeros and
        // the level in dB would run to minus infinity.
        for (double f : LogGrid(5, 23900, 40)) {
            const std::complex<double> z1 = std::polar(1.0, -2 * std::numbers::pi * f / fs);
            const std::complex<double> h = (c.b0 + c.b1 * z1 + c.b2 * z1 * z1) / (1.0 + c.a1 * z1 + c.a2 * z1 * z1);
            EXPECT_NEAR(c.MagnitudeDb(f, fs), 20 * std::log10(std::abs(h)), 1e-9)
                << "b " << c.b0 << " " << c.b1 << " " << c.b2 << " a " << c.a1 << " " << c.a2 << " at " << f << " Hz";
        }
    }
}

TEST(ButterworthDesign, SnapsTheSlopeUpToTheTable) {
    struct Case {
        int requested, designedAs, sections;
        bool firstOrderFirst;
    };
    // Each 6 dB/oct is one filter order, and a section holds up to two orders, so 18 dB/oct is
    // order 3 in two sections. Requests between table slopes go up (30 becomes 36), those below 6
    // become 6 and those above 48 become 48.
    const Case cases[] = {
        {-12, 6, 1, true}, {0, 6, 1, true},  {5, 6, 1, true},   {6, 6, 1, true},    {7, 12, 1, false},
        {12, 12, 1, false}, {13, 18, 2, true}, {18, 18, 2, true}, {24, 24, 2, false}, {30, 36, 3, false},
        {36, 36, 3, false}, {48, 48, 4, false}, {49, 48, 4, false}, {100, 48, 4, false},
    };
    for (bool highPass : {true, false}) {
        for (const Case& c : cases) {
            const ButterworthDesign d = DesignButterworthCascade(highPass, 1000, c.requested, 48000);
            const ButterworthDesign table = DesignButterworthCascade(highPass, 1000, c.designedAs, 48000);
            EXPECT_EQ(d.count, c.sections) << "slope " << c.requested;
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(d.sections[k], table.sections[k]) << "slope " << c.requested << " section " << k << " is designed as " << c.designedAs;
            // A first-order section has no z^-2 terms. Odd orders (6 and 18 dB/oct) need one, and
            // it must stand at index 0.
            const bool firstOrder = d.sections[0].b2 == 0 && d.sections[0].a2 == 0;
            EXPECT_EQ(firstOrder, c.firstOrderFirst) << "slope " << c.requested << ": first section order";
            for (int k = d.count; k < 4; ++k) EXPECT_EQ(d.sections[k], BiquadCoeffs{}) << "slope " << c.requested << ": unused section " << k << " passes through";
        }
    }
}

TEST(ButterworthDesign, SectionQFollowsThePoleAngles) {
    // A cookbook low-pass section has |H| = Q at its own frequency: the 18 dB/oct pole pair
    // (theta = pi/3) has Q = 1, the 12 dB/oct one (theta = pi/4) Q = 1/sqrt(2).
    const double fs = 48000, f0 = 2000;
    const ButterworthDesign third = DesignButterworthCascade(false, f0, 18, fs);
    // Index 1 holds the pole pair, since index 0 is the first-order section; Q = 1 reads as 0 dB.
    EXPECT_NEAR(third.sections[1].MagnitudeDb(f0, fs), 0.0, 1e-9);
    const ButterworthDesign second = DesignButterworthCascade(false, f0, 12, fs);
    // Q = 1/sqrt(2) reads as 20 log10(0.7071), about -3.01 dB.
    EXPECT_NEAR(second.sections[0].MagnitudeDb(f0, fs), -10 * std::log10(2.0), 1e-9);
}

TEST(SectionDesigns, NeutralSettingsLeaveTheSignalAlone) {
    for (double fs : {44100.0, 48000.0, 96000.0}) {
        for (double f0 : {100.0, 1007.94, 8000.0}) {
            for (double q : {0.5, kBandQ, 4.0}) {
                const BiquadCoeffs p = DesignPeak(f0, 0, q, fs);
                // At 0 dB the numerator must equal the denominator exactly, with b0 = 1 matching
                // the implied a0 = 1. Poles and zeros then cancel, which is why the peak's
                // response below is tested for exactly 0 while the shelf gets a small tolerance.
                EXPECT_EQ(p.b0, 1.0) << "peak at " << f0 << " Hz, Q " << q << ", " << fs << " Hz";
                EXPECT_EQ(p.b1, p.a1);
                EXPECT_EQ(p.b2, p.a2);
                for (bool high : {false, true}) {
                    const BiquadCoeffs s = DesignShelf(high, f0, 0, q, fs);
                    // Ending at 0.49 fs keeps the readings just below half the sample rate.
                    for (double f : LogGrid(10, 0.49 * fs, 30)) {
                        EXPECT_EQ(p.MagnitudeDb(f, fs), 0.0) << "0 dB peak at " << f0 << " Hz read at " << f << " Hz";
                        EXPECT_NEAR(s.MagnitudeDb(f, fs), 0.0, 1e-12) << "0 dB " << (high ? "high" : "low") << " shelf at " << f0 << " Hz read at " << f << " Hz";
                    }
                }
                EXPECT_NEAR(DesignBandPass(f0, q, fs).MagnitudeDb(f0, fs), 0.0, 1e-9) << "band-pass at its centre " << f0 << " Hz";
            }
        }
    }
}

TEST(SectionDesigns, ShelvesReachTheirGainFarFromTheCorner) {
    struct Case {
        bool high;
        double gainDb, farBelowDb, farAboveDb;
    };
    // A low shelf applies its gain below the corner and a high shelf above it; the other side
    // stays at 0 dB. The readings at 10 Hz and 20 kHz lie well away from the 1 kHz corner, so 0.05
    // dB is enough tolerance for what remains of the transition.
    const Case cases[] = {{false, 6, 6, 0}, {false, -9, -9, 0}, {true, 6, 0, 6}, {true, -9, 0, -9}};
    for (const Case& c : cases) {
        const BiquadCoeffs s = DesignShelf(c.high, 1000, c.gainDb, 0.707, 48000);
        const char* name = c.high ? "high shelf" : "low shelf";
        EXPECT_NEAR(s.MagnitudeDb(10, 48000), c.farBelowDb, 0.05) << name << " " << c.gainDb << " dB, far below";
        EXPECT_NEAR(s.MagnitudeDb(20000, 48000), c.farAboveDb, 0.05) << name << " " << c.gainDb << " dB, far above";
    }
}

TEST(SectionDesigns, PeakReachesItsGainAtTheCentre) {
    // Cuts and boosts are both tried, since the sign of the gain must carry through to the
    // response at the centre.
    for (double gain : {-18.0, -3.0, 0.5, 6.0, 24.0})
        EXPECT_NEAR(DesignPeak(1007.94, gain, kBandQ, 48000).MagnitudeDb(1007.94, 48000), gain, 1e-9) << gain << " dB peak";
}

TEST(CrossfadeCascadeTest, ConstructedCascadePassesTheSignalThrough) {
    CrossfadeCascade c;
    EXPECT_EQ(c.mNewCount, 0);
    EXPECT_EQ(c.mOldCount, 0);
    // A fade above zero means a crossfade is under way, so a new cascade must start at exactly 0.
    EXPECT_EQ(c.mFade, 0.0);
    EXPECT_EQ(c.mFadeStep, 1.0);
    for (const auto& channel : c.mNew)
        for (Biquad s : channel) EXPECT_EQ(s.Process(0.25), 0.25) << "every section passes through";
}

} // namespace
