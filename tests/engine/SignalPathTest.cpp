// The per-sample signal path: the idle path, channel counts, tick timing across blocks, output
// gain and pre-EQ glides, the slope crossfade, Reset and the float variant.
#include "EngineTestKit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

namespace {

using namespace alvemorne;
using alvemorne::test::PreparedEngine;
using alvemorne::test::ProcessInBlocks;
using alvemorne::test::WhiteNoise;

// Noise with a few awkward values mixed in: tiny, huge, signed zeros.
template <typename T>
std::vector<T> AwkwardSignal(size_t n, uint32_t seed) {
    const auto noise = WhiteNoise(n, 0.4, seed);
    std::vector<T> x(noise.begin(), noise.end());
    // As a float, -1e-38 is below the smallest normal value, so a path that flushes subnormals to
    // zero would change it. The values sit 97 samples apart, from index 0 to 679, and short
    // signals simply get fewer of them.
    const T special[] = {T(0), T(-0.0), T(1e-30), T(-1e-38), T(1), T(-1), T(3.5), T(1e20)};
    for (size_t i = 0; i < std::size(special) && i * 97 < n; ++i) x[i * 97] = special[i];
    return x;
}

template <typename T>
bool BitIdentical(const std::vector<T>& a, const std::vector<T>& b) {
    // The bytes are compared because == treats 0.0 and -0.0 as equal, and a path that merely adds
    // zero can turn one into the other.
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

template <typename T>
class IdlePathTest : public testing::Test {};
using SampleTypes = testing::Types<double, float>;
// Each test of this suite is compiled and run once per sample type, so a failure names the type it
// belongs to.
TYPED_TEST_SUITE(IdlePathTest, SampleTypes);

TYPED_TEST(IdlePathTest, ReturnsTheInputBitForBit) {
    using T = TypeParam;
    struct Case {
        int channels;
        bool inPlace;
    };
    for (Case c : {Case{1, false}, Case{1, true}, Case{2, false}, Case{2, true}}) {
        auto e = PreparedEngine(); // filters off, pre-EQ at 0 dB, Amount 0, Output 0 dB
        const size_t frames = 4000;
        std::vector<T> in[2] = {AwkwardSignal<T>(frames, 1), AwkwardSignal<T>(frames, 2)};
        // The output starts at 7 rather than 0, so samples that the engine fails to write cannot
        // pass for copied ones.
        std::vector<T> out[2] = {std::vector<T>(frames, T(7)), std::vector<T>(frames, T(7))};
        // The in-place cases overwrite their input, so the comparison needs this copy taken before
        // processing.
        const std::vector<T> original[2] = {in[0], in[1]};
        // 333 is not a multiple of 32, so ticks fall inside blocks, and the last block has only 4
        // frames. The idle path must hold across both.
        for (size_t start = 0; start < frames; start += 333) {
            const int n = static_cast<int>(std::min<size_t>(333, frames - start));
            T* ip[2] = {in[0].data() + start, in[1].data() + start};
            T* op[2] = {out[0].data() + start, out[1].data() + start};
            e->Process(ip, c.inPlace ? ip : op, c.channels, n);
        }
        for (int ch = 0; ch < c.channels; ++ch)
            EXPECT_TRUE(BitIdentical(c.inPlace ? in[ch] : out[ch], original[ch]))
                << c.channels << " channel(s), " << (c.inPlace ? "in place" : "separate buffers") << ", channel " << ch;
        // The output alone could also match if equalizer sections ran with neutral coefficients,
        // so the flag is checked as well.
        EXPECT_FALSE(e->mEqActive);
    }
}

TEST(SignalPathTest, ThirdChannelIsCopiedOrLeftAlone) {
    // A high-pass and a pre-EQ gain are on, so that a third channel processed by mistake would
    // differ from its input.
    EngineSettings s;
    s.hpOn = true;
    s.hpFreqHz = 500;
    s.preEqBands[2].gainDb = 5;
    const size_t frames = 2000;
    const auto a = WhiteNoise(frames, 0.3, 11), b = WhiteNoise(frames, 0.3, 12), c = WhiteNoise(frames, 0.3, 13);

    // What the first two channels should become: the same engine run on two channels.
    auto twin = PreparedEngine(s);
    // The twin works on these vectors in place, and they then hold the expected first two
    // channels. Its block size of 500 matches the loop below.
    std::vector<double> two[2] = {a, b};
    ProcessInBlocks(*twin, two, 2, 500);

    for (bool inPlace : {false, true}) {
        // Each mode needs a fresh engine, since filter states and analysis left by the first run
        // would alter the second.
        auto e = PreparedEngine(s);
        std::vector<double> in[3] = {a, b, c};
        std::vector<double> out[3] = {std::vector<double>(frames), std::vector<double>(frames), std::vector<double>(frames)};
        for (size_t start = 0; start < frames; start += 500) {
            double* ip[3] = {in[0].data() + start, in[1].data() + start, in[2].data() + start};
            double* op[3] = {out[0].data() + start, out[1].data() + start, out[2].data() + start};
            e->Process(ip, inPlace ? ip : op, 3, 500);
        }
        const std::vector<double>* result = inPlace ? in : out;
        const char* mode = inPlace ? "in place" : "separate buffers";
        EXPECT_TRUE(BitIdentical(result[0], two[0])) << mode << ": channel 1 processed as in a stereo run";
        EXPECT_TRUE(BitIdentical(result[1], two[1])) << mode << ": channel 2 processed as in a stereo run";
        EXPECT_TRUE(BitIdentical(result[2], c)) << mode << ": channel 3 passes unchanged";
    }
}

TEST(SignalPathTest, NoChannelsDoesNothing) {
    auto e = PreparedEngine();
    std::vector<double> ch[1] = {WhiteNoise(45, 0.3, 5)};
    // 45 samples are one full tick and 13 samples more, so the counter stands at 13. A call that
    // cleared it would be noticed, and so would one that counted the 50 samples, which would leave
    // 31.
    ProcessInBlocks(*e, ch, 1, 45);
    const int counter = e->mSampleCounter;
    const double power = e->mBandPower[5];
    const double gate = e->mGateMeanSquare;
    for (int nChannels : {0, -1}) {
        std::vector<double> x(50, 0.5), y(50, 0.5);
        // Both pointers are valid even though the channel count is 0 or -1, so a wrongly processed
        // channel shows up as changed samples.
        double* p[2] = {x.data(), y.data()};
        e->Process(p, p, nChannels, 50);
        EXPECT_EQ(e->mSampleCounter, counter) << nChannels << " channels";
        EXPECT_EQ(e->mBandPower[5], power) << nChannels << " channels";
        EXPECT_EQ(e->mGateMeanSquare, gate) << nChannels << " channels";
        EXPECT_EQ(x, std::vector<double>(50, 0.5)) << nChannels << " channels";
        EXPECT_EQ(y, std::vector<double>(50, 0.5)) << nChannels << " channels";
    }
}

TEST(SignalPathTest, AnalysisHearsTheMonoMixAndTheGateTheMeanSquare) {
    // One signal is fed to three engines: alone, doubled, and paired with its negative. For the
    // doubled pair the mean is (x + x) / 2 = x and the mean square is x squared, so it must match
    // mono exactly.
    const auto x = WhiteNoise(4800, 0.3, 6);
    std::vector<double> minus(x.size());
    for (size_t n = 0; n < x.size(); ++n) minus[n] = -x[n];

    auto mono = PreparedEngine();
    std::vector<double> m[1] = {x};
    ProcessInBlocks(*mono, m, 1, 480);

    auto same = PreparedEngine();
    std::vector<double> s[2] = {x, x};
    ProcessInBlocks(*same, s, 2, 480);

    auto opposite = PreparedEngine();
    std::vector<double> o[2] = {x, minus};
    ProcessInBlocks(*opposite, o, 2, 480);

    for (int i = 0; i < kBandCount; ++i) {
        EXPECT_EQ(same->mBandPower[i], mono->mBandPower[i]) << "two equal channels mix to the one channel, band " << i;
        EXPECT_EQ(opposite->mBandPower[i], 0.0) << "opposite channels mix to silence, band " << i;
    }
    EXPECT_EQ(same->mGateMeanSquare, mono->mGateMeanSquare) << "the gate hears the mean square over the channels";
    EXPECT_EQ(opposite->mGateMeanSquare, mono->mGateMeanSquare) << "the gate does not hear the mix";
    // The gate opens although every band power is zero. Anything that relies on an open gate can
    // therefore still meet bands without signal.
    EXPECT_TRUE(opposite->mGateOpen);
}

TEST(SignalPathTest, TicksFallEvery32SamplesWhateverTheBlockSizes) {
    const std::vector<int> patterns[] = {{1}, {31}, {100}, {1, 31, 100}, {32}, {5, 27, 64, 3}};
    for (const auto& pattern : patterns) {
        auto e = PreparedEngine();
        const auto noise = WhiteNoise(3000, 0.2, 3);
        size_t done = 0;
        // 100 is the largest block in any pattern, so testing for 100 remaining samples keeps
        // every copy inside the noise.
        for (size_t step = 0; done + 100 <= noise.size(); ++step) {
            const int n = pattern[step % pattern.size()];
            std::vector<double> block(noise.begin() + done, noise.begin() + done + n);
            double* p[1] = {block.data()};
            e->Process(p, p, 1, n);
            done += n;
            // The history index moves on one row per tick and wraps at the number of rows. With
            // the pattern 1, 31, 100 it is 0 after the first block, 1 after 32 samples and 4 after
            // 132, where the counter also stands at 4.
            ASSERT_EQ(e->mHistoryIndex, static_cast<int>((done / 32) % kHistoryRows)) << "ticks after " << done << " samples, blocks of " << pattern[0] << "...";
            ASSERT_EQ(e->mSampleCounter, static_cast<int>(done % 32)) << "after " << done << " samples";
        }
    }
}

// The engine's output for a constant input of 1: only the output gain acts on it when the rest is idle.
double RunDc(MatchEngine& e, std::vector<double>& gains, int samples) {
    // With an input of 1 each output sample equals the gain applied to it, so the buffer becomes a
    // record of the gain.
    std::vector<double> x(samples, 1.0);
    double* p[1] = {x.data()};
    e.Process(p, p, 1, samples);
    // Samples are appended, so repeated calls with the same vector give one unbroken curve of the
    // glide.
    gains.insert(gains.end(), x.begin(), x.end());
    return x.back();
}

TEST(SignalPathTest, OutputGainGlidesAndLandsOnItsTarget) {
    const double sixDb = std::pow(10.0, 6.0 / 20);
    EngineSettings six;
    six.outputDb = 6;
    auto fresh = PreparedEngine(six);
    std::vector<double> first;
    RunDc(*fresh, first, 1);
    // A prepared engine takes its settings without a glide; only changes made afterwards are
    // smoothed.
    EXPECT_EQ(first[0], sixDb) << "a freshly reset engine applies the full gain from the first sample";

    auto e = PreparedEngine();
    e->ApplySettings(six);
    std::vector<double> g;
    RunDc(*e, g, 480); // 10 ms
    EXPECT_GT(g[0], 1.0);
    // The first step covers 1 - exp(-1/480), about 0.21 %, of the way from 1 to 1.9953, which
    // gives about 1.0021.
    EXPECT_LT(g[0], 1.0025) << "the gain does not jump: one 10 ms glide step";
    for (size_t n = 1; n < g.size(); ++n) ASSERT_GT(g[n], g[n - 1]) << "glides monotonically, sample " << n;
    // 480 samples are one time constant at 48 kHz, so 1/e of the distance should remain.
    EXPECT_NEAR((sixDb - g.back()) / (sixDb - 1), std::exp(-1.0), 0.002) << "10 ms time constant";
    RunDc(*e, g, 9600);
    // After 20 more time constants a plain exponential would still be a tiny fraction short.
    // Equality requires the glide to be set to its target at the end.
    EXPECT_EQ(e->mOutputGain, e->mOutputGainTarget) << "lands exactly";
    EXPECT_EQ(g.back(), sixDb);
}

TEST(SignalPathTest, PreEqGainGlidesFivePercentPerTick) {
    const double fs = 48000;
    auto e = PreparedEngine({}, fs);
    EngineSettings s;
    s.preEqBands[1].gainDb = 6; // peak at 400 Hz, Q 1
    e->ApplySettings(s);
    // Applying settings only moves the target. The current values and the sections change at tick
    // boundaries, so the old response holds until then.
    EXPECT_FALSE(e->mPreEqActive) << "nothing moves before the next tick";

    const auto noise = WhiteNoise(32 * 200, 0.1, 9);
    alvemorne::test::ProcessTick(*e, noise.data());
    // 5 % of the 6 dB distance is 0.3 dB.
    EXPECT_DOUBLE_EQ(e->mPreEqCurrent[1].gainDb, 0.3) << "one tick after the change from 0 to 6 dB";
    EXPECT_EQ(e->mPreEqSections[0][1].c, DesignPeak(400, e->mPreEqCurrent[1].gainDb, 1, fs)) << "the section follows the glided gain";
    EXPECT_EQ(e->mPreEqSections[1][1].c, e->mPreEqSections[0][1].c) << "both channels";
    EXPECT_TRUE(e->mPreEqActive);

    // One tick has already run, so the count starts at 1 and also serves as the index of the next
    // noise block. The limit of 200 matches the 200 blocks available and ends the loop if the gain
    // never lands.
    int landedOn = 1;
    while (e->mPreEqCurrent[1].gainDb != 6.0 && landedOn < 200) alvemorne::test::ProcessTick(*e, noise.data() + 32 * landedOn++);
    // The distance left after n ticks is 6 x 0.95^n dB, about 0.0104 after 124 and 0.0099 after
    // 125, so tick 125 is the first with less than 0.01 dB to go.
    EXPECT_EQ(landedOn, 125) << "a 6 dB step lands on its target after 125 ticks";

    // Back to 0 dB: the sections stop running and their states are cleared.
    e->ApplySettings(EngineSettings{});
    // 200 ticks are more than the 125 that this distance takes, so the way back also completes.
    // The noise blocks are reused after 100, since only the number of ticks matters here.
    for (int t = 0; t < 200; ++t) alvemorne::test::ProcessTick(*e, noise.data() + 32 * (t % 100));
    EXPECT_FALSE(e->mPreEqActive);
    // A state left over from the earlier run would be heard as a click when the section starts
    // again, so stopping has to clear it.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(e->mPreEqSections[0][k].z1, 0.0) << "pre-EQ section " << k << " state cleared";
}

// Frequency and Q glide geometrically: after n ticks the value is from x (to / from)^(1 - 0.95^n),
// and it lands on the target at the first tick that brings it within 0.1 % of it.
TEST(SignalPathTest, PreEqFrequencyAndQGlideFivePercentOfTheRatioPerTick) {
    struct Case {
        const char* name;
        int band;
        bool q; // the glide is on Q, else on the frequency
        double from, to;
    };
    const Case cases[] = {
        {"peak frequency up two octaves", 1, false, 400, 1600},
        {"peak frequency down", 2, false, 2500, 500},
        {"peak Q up", 2, true, 1, 8},
        {"low shelf frequency up", 0, false, 100, 300},
        {"high shelf Q down", 3, true, 4, 0.5},
    };
    const double fs = 48000;
    const auto noise = WhiteNoise(32 * 400, 0.1, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineSettings s;
        // The gain stays at 4 dB so that the band is active and the only moving value is the
        // frequency or Q under test. The conditional expression around it yields a reference, so
        // it can be assigned to.
        s.preEqBands[c.band].gainDb = 4;
        (c.q ? s.preEqBands[c.band].q : s.preEqBands[c.band].freqHz) = c.from;
        // The engine is prepared with the starting value already in place, so tick 1 is the first
        // step of the glide.
        auto e = PreparedEngine(s, fs);
        (c.q ? s.preEqBands[c.band].q : s.preEqBands[c.band].freqHz) = c.to;
        e->ApplySettings(s);

        // The tick that lands: the first n with |(from / to)^(0.95^n) - 1| < 0.001.
        int landing = 1;
        while (std::abs(std::pow(c.from / c.to, std::pow(0.95, landing)) - 1) >= 0.001) ++landing;
        // Five ticks past the landing show that the value stays on its target.
        for (int n = 1; n <= landing + 5; ++n) {
            alvemorne::test::ProcessTick(*e, noise.data() + 32 * (n % 400));
            const PreEqValues& v = e->mPreEqCurrent[c.band];
            const double now = c.q ? v.q : v.freqHz;
            if (n < landing) {
                // Ratios are compared because the glide is even in the logarithm: from 400 to 1600
                // Hz the first tick gives 400 x 4^0.05, about 428.7 Hz, not the 460 Hz of a linear
                // step.
                ASSERT_NEAR(now / c.from, std::pow(c.to / c.from, 1 - std::pow(0.95, n)), 1e-9) << "tick " << n;
                ASSERT_NE(now, c.to) << "tick " << n << " lands too early";
            } else {
                ASSERT_EQ(now, c.to) << "tick " << n << " has landed exactly";
            }
            // Only the outer bands can be shelves, and only while their shelf switch is on; in
            // every other case the section must match a peak design. Band 3 is the high shelf.
            const bool shelf = (c.band == 0 || c.band == 3) && s.preEqBands[c.band].shelf;
            const BiquadCoeffs want = shelf ? DesignShelf(c.band == 3, v.freqHz, 4, v.q, fs) : DesignPeak(v.freqHz, 4, v.q, fs);
            ASSERT_EQ(e->mPreEqSections[0][c.band].c, want) << "tick " << n << ": the section follows the glided values";
        }
        // This guards the table: a pair of values too close together would land at once and prove
        // nothing about the glide.
        EXPECT_GT(landing, 20) << "a glide, not a jump";
    }
}

TEST(SignalPathTest, ShelfSwitchRedesignsThePreEqOnTheNextTick) {
    const double fs = 48000;
    EngineSettings s;
    s.preEqBands[0].gainDb = 6; // low shelf at 100 Hz
    auto e = PreparedEngine(s, fs);
    EXPECT_EQ(e->mPreEqSections[0][0].c, DesignShelf(false, 100, 6, 0.707, fs));
    s.preEqBands[0].shelf = false;
    e->ApplySettings(s);
    // Frequency, gain and Q do not move here, so the switch alone has to bring about the redesign.
    // The flag carries it from the settings change to the next tick, which clears it.
    EXPECT_TRUE(e->mPreEqShelfChanged);
    alvemorne::test::ProcessSilentTick(*e);
    EXPECT_EQ(e->mPreEqSections[0][0].c, DesignPeak(100, 6, 0.707, fs)) << "band 1 becomes a peak";
    EXPECT_FALSE(e->mPreEqShelfChanged);
}

TEST(SignalPathTest, FilterFrequencyGlidesAndKeepsTheCascadeRunning) {
    EngineSettings s;
    s.hpOn = true;
    s.hpFreqHz = 100;
    auto e = PreparedEngine(s);
    const auto noise = WhiteNoise(32 * 400, 0.1, 4);
    // The noise fills the filter states first, so that the check after the redesign can tell kept
    // states from cleared ones.
    alvemorne::test::ProcessTick(*e, noise.data());
    s.hpFreqHz = 400;
    e->ApplySettings(s);
    EXPECT_EQ(e->mHpHz, 100.0) << "no jump on the settings change";
    alvemorne::test::ProcessTick(*e, noise.data() + 32);
    // The ratio from 100 to 400 Hz is 4, so one tick gives 100 x 4^0.05, about 107.2 Hz.
    EXPECT_DOUBLE_EQ(e->mHpHz, 100 * std::pow(4.0, 0.05)) << "5 % of the remaining ratio per tick";
    EXPECT_NE(e->mHighPass.mNew[0][0].z1, 0.0) << "the states survive the redesign";
    for (int t = 2; t < 400; ++t) alvemorne::test::ProcessTick(*e, noise.data() + 32 * t);
    EXPECT_EQ(e->mHpHz, 400.0) << "lands exactly";
    // Once landed, the section must equal a direct design at 400 Hz exactly, with no drift left
    // from the intermediate redesigns.
    EXPECT_EQ(e->mHighPass.mNew[0][0].c, DesignButterworthCascade(true, 400, 12, 48000).sections[0]);
}

// A Butterworth cascade built from the public design, run here apart from the engine.
struct ReferenceCascade {
    std::vector<Biquad> sections;
    ReferenceCascade(bool highPass, double freqHz, int slope, double fs) {
        const ButterworthDesign d = DesignButterworthCascade(highPass, freqHz, slope, fs);
        // Only the first count entries of the design are used, because the number of sections
        // depends on the slope. The states start at zero, so a new cascade starts from silence.
        for (int k = 0; k < d.count; ++k) sections.push_back(Biquad{d.sections[k]});
    }
    double Process(double x) {
        // The sections run in series, each taking the output of the one before. Every call
        // advances their states, so each input sample must be passed exactly once and in order.
        for (Biquad& b : sections) x = b.Process(x);
        return x;
    }
};

// The reference to an array keeps both dimensions, two channels of four sections, so an array of
// another shape does not compile. A cascade that had run on noise would leave non-zero states, so
// zeros show that it was never run.
bool AllStatesZero(const Biquad (&channel)[2][4]) {
    for (const auto& ch : channel)
        for (const Biquad& b : ch)
            if (b.z1 != 0 || b.z2 != 0) return false;
    return true;
}

TEST(CrossfadeTest, SlopeChangeFadesFromTheOldCascadeToTheNewOneIn20Ms) {
    const double fs = 48000;
    EngineSettings s;
    s.hpOn = true;
    s.hpFreqHz = 1000;
    s.hpSlope = 12;
    s.lpFreqHz = 15000; // off, but designed and watched all the same
    auto e = PreparedEngine(s, fs);
    ReferenceCascade oldHp(true, 1000, 12, fs);

    // Stereo, the right channel the left one inverted: the fade advances once per sample, not
    // once per channel.
    const auto noise = WhiteNoise(24000, 0.3, 21);
    // One stereo frame is processed per call, so every output can be compared at its exact
    // distance from the change. The samples must be taken in order, since each call advances the
    // engine.
    auto runSample = [&](int n) {
        double l = noise[n], r = -noise[n];
        double* p[2] = {&l, &r};
        e->Process(p, p, 2, 1);
        EXPECT_EQ(r, -l) << "both channels alike, sample " << n;
        return l;
    };
    const int change = 12000;
    // Both the engine and the separate cascade consume sample n here, which keeps their states in
    // step up to the change.
    for (int n = 0; n < change; ++n) ASSERT_NEAR(runSample(n), oldHp.Process(noise[n]), 1e-12) << "before the change, sample " << n;
    EXPECT_TRUE(AllStatesZero(e->mHighPass.mOld)) << "without a slope change the old HP cascade never runs";
    EXPECT_TRUE(AllStatesZero(e->mLowPass.mOld)) << "without a slope change the old LP cascade never runs";
    const BiquadCoeffs lpBefore = e->mLowPass.mNew[0][0].c;

    s.hpSlope = 48;
    e->ApplySettings(s);
    // A fade value of 1 means the old cascade is heard alone and 0 means the new one is, so an
    // untouched filter rests at 0.
    EXPECT_EQ(e->mHighPass.mFade, 1.0);
    EXPECT_EQ(e->mLowPass.mFade, 0.0) << "only the HP cascade crossfades";
    EXPECT_EQ(e->mLowPass.mNew[0][0].c, lpBefore) << "the LP is redesigned with unchanged coefficients";

    // The new cascade must be created here and not earlier: the engine also clears the new states
    // at the change, and a reference that had already heard noise would not match.
    ReferenceCascade newHp(true, 1000, 48, fs); // starts from silence at the change
    const int fadeSamples = static_cast<int>(0.02 * fs);
    for (int n = change; n < static_cast<int>(noise.size()); ++n) {
        const double y = runSample(n);
        // Both references run on every sample, even where only one is compared. Skipping one would
        // leave its states behind the engine's.
        const double viaOld = oldHp.Process(noise[n]);
        const double viaNew = newHp.Process(noise[n]);
        if (n == change) {
            EXPECT_NEAR(y, viaOld, 1e-12) << "the first sample after the change is the old cascade's";
        }
        // The fade is 960 samples long at 48 kHz, so this looks 10 samples before its end. It
        // would catch a fade that ends early, which the check after 20 ms alone would accept.
        if (n == change + fadeSamples - 10) {
            EXPECT_GT(std::abs(y - viaNew), 1e-9) << "just before 20 ms the old cascade still contributes";
        }
        if (n > change + fadeSamples) {
            ASSERT_NEAR(y, viaNew, 1e-12) << "20 ms after the change only the new cascade is heard, sample " << n;
        }
    }
    EXPECT_EQ(e->mHighPass.mFade, 0.0);
    // This is a copy, not a reference, so it keeps the state while the engine runs on.
    const Biquad frozen = e->mHighPass.mOld[0][0];
    std::vector<double> more[1] = {WhiteNoise(2000, 0.3, 22)};
    ProcessInBlocks(*e, more, 1, 100);
    EXPECT_EQ(e->mHighPass.mOld[0][0].z1, frozen.z1) << "once faded out the old cascade stops running";
}

TEST(SignalPathTest, ResetClearsTheRunningStateAndKeepsTheTarget) {
    EngineSettings s;
    s.amount = 1;
    s.hpOn = true;
    s.hpFreqHz = 150;
    s.outputDb = -3;
    auto e = PreparedEngine(s);
    BalanceCurve target;
    target[3] = 2;
    e->ApplyTarget(target);
    std::vector<double> ch[1] = {WhiteNoise(48000, 0.3, 8)};
    ProcessInBlocks(*e, ch, 1, 512);
    // The checks after Reset only mean something if the equalizer was running before, so the test
    // stops here otherwise.
    ASSERT_TRUE(e->mEqActive);
    const BiquadCoeffs hp = e->mHighPass.mNew[0][0].c;

    e->Reset();
    for (int i = 0; i < kBandCount; ++i) {
        // The cleared levels are not zero, since 0 dB would be a real and loud level. The smoothed
        // power likewise returns to -1, a value that no real power can have.
        EXPECT_EQ(e->mSmoothedBalance[i], -1000.0);
        EXPECT_EQ(e->mSignalDb[i], -1000.0);
        EXPECT_EQ(e->mFloorDb[i], -1000.0);
        EXPECT_EQ(e->mSmoothedPower[i], -1.0);
        EXPECT_EQ(e->mAppliedGainDb[i], 0.0);
        EXPECT_EQ(e->mEqSections[0][i].c, BiquadCoeffs{});
    }
    EXPECT_FALSE(e->mEqActive);
    EXPECT_EQ(e->mSampleCounter, 0);
    // Reset puts the gain straight on its target, here about 0.708, instead of gliding there from
    // 1.
    EXPECT_EQ(e->mOutputGain, std::pow(10.0, -3.0 / 20));
    EXPECT_EQ(e->mHighPass.mNew[0][0].z1, 0.0);
    EXPECT_EQ(e->mHighPass.mNew[0][0].c, hp) << "designs are kept";
    EXPECT_TRUE(e->mHasTarget) << "the target survives";
    EXPECT_EQ(e->mTargetBalance[3], 2.0);
}

TEST(FloatVariantTest, FollowsTheSameAnalysisAsTheDoubleVariant) {
    EngineSettings s;
    s.amount = 1;
    s.speed = 1;
    s.hpOn = s.lpOn = true;
    s.hpFreqHz = 60;
    s.lpFreqHz = 15000;
    s.preEqBands[2].gainDb = 4;
    s.outputDb = -2;
    auto d = PreparedEngine(s), f = PreparedEngine(s);
    // Learning is started on both engines so that the comparison of learn counts below covers a
    // running count.
    d->StartLearning();
    f->StartLearning();

    // Samples that floats hold exactly, with pauses so the gate opens and closes.
    const auto noise = WhiteNoise(48000 * 2 + 1, 0.2, 31);
    std::vector<float> fl(noise.begin(), noise.end());
    for (size_t n = 30000; n < 50000; ++n) fl[n] = 0;
    // The doubles are made from the floats and not from the noise, so both engines receive
    // identical values and any difference must arise inside them.
    std::vector<double> db(fl.begin(), fl.end());

    bool sawOpen = false, sawClosed = false;
    // 77 is not a multiple of 32, so ticks fall at changing places within the blocks.
    const int block = 77;
    for (size_t start = 0; start + block + 1 <= fl.size(); start += block) {
        // Left the signal, right the signal delayed by one sample; separate output buffers.
        std::vector<double> dIn[2] = {{db.begin() + start, db.begin() + start + block}, {db.begin() + start + 1, db.begin() + start + block + 1}};
        std::vector<float> fIn[2] = {{fl.begin() + start, fl.begin() + start + block}, {fl.begin() + start + 1, fl.begin() + start + block + 1}};
        std::vector<double> dOut[2] = {std::vector<double>(block), std::vector<double>(block)};
        std::vector<float> fOut[2] = {std::vector<float>(block), std::vector<float>(block)};
        double* dip[2] = {dIn[0].data(), dIn[1].data()};
        double* dop[2] = {dOut[0].data(), dOut[1].data()};
        float* fip[2] = {fIn[0].data(), fIn[1].data()};
        float* fop[2] = {fOut[0].data(), fOut[1].data()};
        d->Process(dip, dop, 2, block);
        f->Process(fip, fop, 2, block);
        // The float output must be the double output rounded once at the end. Filters run in float
        // would gather their own rounding errors and fail this equality.
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < block; ++n)
                ASSERT_EQ(fOut[c][n], static_cast<float>(dOut[c][n])) << "channel " << c << ", sample " << start + n << " narrowed to float";
        // The analysis fields must agree bit for bit after each block. ASSERT stops at the first
        // difference, because every later block would only repeat it.
        ASSERT_EQ(std::memcmp(d->mBandPower, f->mBandPower, sizeof d->mBandPower), 0) << "band powers after sample " << start + block;
        ASSERT_EQ(d->mGateMeanSquare, f->mGateMeanSquare);
        ASSERT_EQ(d->mGateOpen, f->mGateOpen) << "gate after sample " << start + block;
        ASSERT_EQ(d->mHistoryIndex, f->mHistoryIndex) << "ticks after sample " << start + block;
        ASSERT_EQ(std::memcmp(d->mAppliedGainDb, f->mAppliedGainDb, sizeof d->mAppliedGainDb), 0);
        ASSERT_EQ(d->mLearnCount, f->mLearnCount);
        (d->mGateOpen ? sawOpen : sawClosed) = true;
    }
    // Agreement on the gate would say little if it had stayed in one state. The zeroed stretch of
    // 20,000 samples, about 0.4 s, gives it time to close between the loud parts.
    EXPECT_TRUE(sawOpen && sawClosed) << "the run covers an open and a closed gate";
}

} // namespace
