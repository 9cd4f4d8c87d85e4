// Learning a balance: the length, silence and gated-duration limits at their boundaries, and
// learned curves checked against an independent band analysis of real files.
#include "AudioFileFixture.h"
#include "ReferenceAudio.h"
#include "ReferenceLearning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

namespace alvemorne {
namespace {

using test::AudioFileTest;
using test::Quote;

// These texts are compared in full with the error that learning returns, so a change of wording
// there has to be made here too.
const char* const kTooShort = "the file is too short to learn from";
const char* const kSilent = "the file is silent or too quiet to learn from";
const char* const kTooFewGated = "less than two seconds of the file was loud enough to learn from";

// A steady 1 kHz tone at half scale: the gate is open from the first tick to the last.
std::vector<float> Tone(double sampleRate, size_t count) {
    // The samples are computed in double and narrowed once. The phase starts at zero and depends
    // only on the index, so a longer tone begins with exactly the samples of a shorter one at the
    // same rate.
    std::vector<float> samples(count);
    for (size_t n = 0; n < count; ++n)
        samples[n] = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * 1000.0 * n / sampleRate));
    return samples;
}

// The error pointer doubles as the expected result, since a null means that learning returns true.
struct LimitCase {
    const char* label;
    double sampleRate;
    size_t count;
    const char* error; // nullptr: learning succeeds
};

// Blocks are 50 ms (2400 samples at 48 kHz, 2205 at 44.1 kHz) and 40 are needed. The gated sums
// start at the first 32-sample block at or after 0.5 s (24,000 or 22,080) and need 2 s of
// blocks: 3000 at 48 kHz, 2757 at 44.1 kHz.
const LimitCase kLimitCases[] = {
    {"48 kHz, one sample short of 40 blocks", 48000, 95999, kTooShort},
    {"48 kHz, exactly 40 blocks", 48000, 96000, kTooFewGated},
    {"44.1 kHz, one sample short of 40 blocks", 44100, 88199, kTooShort},
    {"44.1 kHz, exactly 40 blocks", 44100, 88200, kTooFewGated},
    {"48 kHz, 2999 gated blocks", 48000, 119999, kTooFewGated},
    {"48 kHz, 3000 gated blocks", 48000, 120000, nullptr},
    {"44.1 kHz, 2756 gated blocks", 44100, 110303, kTooFewGated},
    {"44.1 kHz, 2757 gated blocks", 44100, 110304, nullptr},
    {"8 kHz, 500 gated blocks", 8000, 20000, nullptr},
    {"no samples", 48000, 0, kTooShort},
};

TEST(ReferenceLimits, LengthAndGatedDurationLimitsHoldAtTheirBoundaries) {
    for (const LimitCase& c : kLimitCases) {
        BalanceCurve curve;
        std::string error;
        // At 48 kHz, 119,999 samples leave 95,999 after the first 24,000, which is 2999 whole
        // blocks of 32 and 31 samples over; one more sample completes block 3000. Exactly 96,000
        // samples pass the length check but leave only 2250 gated blocks, so the next limit
        // reports the error.
        const bool learned = LearnBalanceFromSamples(Tone(c.sampleRate, c.count), c.sampleRate, curve, error);
        EXPECT_EQ(learned, c.error == nullptr) << c.label << ": " << error;
        // The message is compared only for rows that must fail; std::string cannot be compared
        // with a null pointer.
        if (c.error) {
            EXPECT_EQ(error, c.error) << c.label;
        }
    }
}

// Block level as the analysis defines it: 10 log10(mean square + 1e-30), summed in order.
double BlockLevelDb(const std::vector<float>& block) {
    double sum = 0.0;
    // Each sample is widened before squaring, so the product is not rounded to float. The tuning
    // below works at the last bits of this sum, so a different order or precision could move a
    // block across the limit.
    for (const float s : block) sum += double{s} * s;
    return 10.0 * std::log10(sum / static_cast<double>(block.size()) + 1e-30);
}

// A 48 kHz block at the silence limit: 2398 samples alternating at +-a, one sample b that
// leaves the block just below -80 dB, and a tiny last sample stepped in float steps to the
// smallest value whose block reaches -80 dB.
std::vector<float> BlockAtTheSilenceLimit() {
    // This is slightly under 1e-4, whose square 1e-8 is -80 dB. A block of 2400 samples reaches
    // the limit when its squares sum to 2400e-8, and 2398 samples of this size stay a little under
    // their share.
    const float a = 9.99999902e-05f;
    std::vector<float> block(2400, 0.0f);
    for (size_t n = 0; n < 2398; ++n) block[n] = n % 2 ? -a : a;
    // Both references point into the vector, so the level function sees every change made through
    // them. They stay valid because the vector is never resized.
    float& b = block[2398];
    float& last = block[2399];
    // This sample takes the energy left for the last two, about 2e-8, so it starts near 1.41e-4.
    // Stepping it towards zero then puts the block under the limit while the last sample is still
    // zero.
    b = static_cast<float>(std::sqrt(2400e-8 - 2398.0 * double{a} * a));
    while (BlockLevelDb(block) >= -80.0) b = std::nextafter(b, 0.0f);
    double partial = 0.0;
    for (const float s : block) partial += double{s} * s;
    // The remaining energy gives a close starting value. The first loop steps down until the block
    // is under the limit and the second steps up until it first reaches it, so one float step down
    // from the result falls below again.
    last = static_cast<float>(std::sqrt(2400e-8 - partial));
    while (BlockLevelDb(block) >= -80.0) last = std::nextafter(last, 0.0f);
    while (BlockLevelDb(block) < -80.0) last = std::nextafter(last, 1.0f);
    return block;
}

TEST(ReferenceLimits, ANinetiethPercentileOfExactlyMinus80DbPassesAndAnyLessIsSilent) {
    std::vector<float> block = BlockAtTheSilenceLimit();
    // The tuning only guarantees a level of at least -80 dB. The boundary test needs equality, so
    // it stops here if the last step overshot.
    ASSERT_EQ(BlockLevelDb(block), -80.0) << "the block could not be tuned to exactly -80 dB";
    for (const bool below : {false, true}) {
        // The change stays in the block, so the exact case has to run before the one below it.
        if (below) block.back() = std::nextafter(block.back(), 0.0f);
        const char* label = below ? "just below -80 dB" : "exactly -80 dB";
        ASSERT_EQ(BlockLevelDb(block) < -80.0, below) << label;
        std::vector<float> samples;
        // All 50 blocks are equal, so every percentile is the level of one block. Together they
        // make 120,000 samples, the length that just meets the gated-duration limit at 48 kHz, so
        // silence is the only limit in question.
        for (int k = 0; k < 50; ++k) samples.insert(samples.end(), block.begin(), block.end());

        BalanceCurve curve;
        std::string error;
        EXPECT_EQ(LearnBalanceFromSamples(samples, 48000, curve, error), !below) << label << ": " << error;
        if (below) {
            EXPECT_EQ(error, kSilent) << label;
        }
    }
}

TEST(ReferenceLimits, TheNinetiethPercentileNotTheMeanDecidesSilence) {
    // 100 blocks: 90 silent, then 10 loud, so index 90 of the sorted levels is loud.
    const size_t block = 2400;
    std::vector<float> samples(100 * block, 0.0f);
    const std::vector<float> tone = Tone(48000, 10 * block);
    std::copy(tone.begin(), tone.end(), samples.begin() + 90 * block);
    BalanceCurve curve;
    std::string error;
    // The return value is ignored on purpose: the loud part lasts only 0.5 s, too little for the
    // two seconds of gated sound. What matters is that the error is not the silence one.
    LearnBalanceFromSamples(samples, 48000, curve, error);
    EXPECT_NE(error, kSilent) << "10 loud blocks out of 100";

    // With 9 loud blocks index 90 falls on silence.
    std::fill(samples.begin() + 90 * block, samples.begin() + 91 * block, 0.0f);
    // Nine loud blocks still give a mean square of about 0.011, or -19.5 dB, far above -80 dB. A
    // limit on the mean would let this signal through.
    EXPECT_FALSE(LearnBalanceFromSamples(samples, 48000, curve, error));
    EXPECT_EQ(error, kSilent) << "9 loud blocks out of 100";
}

TEST(ReferenceLimits, RatesTheEngineIsNeverPreparedForAreRefused) {
    // 7999 and 768001 lie just outside the accepted range, and NaN is listed because it makes
    // every ordered comparison false, so a range check has to be written to catch it. Only a
    // non-empty message is required, not a particular one.
    for (const double rate : {0.0, -48000.0, 7999.0, 768001.0, std::nan("")}) {
        BalanceCurve curve;
        std::string error;
        EXPECT_FALSE(LearnBalanceFromSamples(Tone(48000, 200000), rate, curve, error)) << "rate " << rate;
        EXPECT_FALSE(error.empty()) << "rate " << rate;
    }
}

class ReferenceLearning : public AudioFileTest {
protected:
    // Pink noise from make_noise.py repeating every second: rate, seconds, channels, colouring.
    std::string Noise(const std::string& name, int rate, double seconds, int channels, const char* colour) {
        const std::string path = Path(name);
        // EXPECT is used because gtest's ASSERT macros return without a value and cannot stand in
        // a function that returns one. A failed run is recorded and the test goes on with the
        // path.
        EXPECT_TRUE(Run("{python} {scripts}/make_noise.py " + Quote(path) + " " + std::to_string(rate) + " " +
                        std::to_string(seconds) + " " + std::to_string(channels) + " " + colour + " 11"));
        return path;
    }

    BalanceCurve Learn(const std::string& path) {
        BalanceCurve curve;
        std::string error;
        // A failure here does not stop the caller, which then compares whatever the curve holds.
        // The first message in the log is the one to read.
        EXPECT_TRUE(LearnBalanceFromFile(path, curve, error)) << path << ": " << error;
        return curve;
    }
};

TEST_F(ReferenceLearning, PinkNoiseLearnsAFlatBalance) {
    for (const int rate : {44100, 48000, 96000}) {
        const BalanceCurve curve = Learn(Noise("pink.wav", rate, 4.5, 2, "flat"));
        for (int i = 0; i < kBandCount; ++i)
            EXPECT_NEAR(curve[i], 0.0, 0.05) << rate << " Hz, band " << i << " (" << kBandCentresHz[i] << " Hz)";
    }
}

TEST_F(ReferenceLearning, AColouredFileLearnsItsColouringAsScipyMeasuresIt) {
    for (const char* colour : {"tilt", "band"}) {
        const std::string path = Noise("coloured.wav", 44100, 4.5, 1, colour);
        // The expected values come from a separate measurement of the same file, so they also
        // contain whatever ripple this noise has, and the comparison can be as tight as 0.05 dB.
        const std::vector<double> expected = ScipyBalance(path);
        const BalanceCurve curve = Learn(path);
        double lowest = 0.0, highest = 0.0;
        for (int i = 0; i < kBandCount; ++i) {
            EXPECT_NEAR(curve[i], expected[i], 0.05) << colour << ", band " << i << " (" << kBandCentresHz[i] << " Hz)";
            lowest = std::min(lowest, expected[i]);
            highest = std::max(highest, expected[i]);
        }
        // Without this check a colouring that came out almost flat would let a learner that
        // returns near-zero values pass.
        EXPECT_GT(highest - lowest, 10.0) << colour << ": the colouring must be plain to see";
    }
}

TEST_F(ReferenceLearning, At32KilohertzTheTopBandIsZeroAndTheRestStayRelativeToTheMidBands) {
    const std::string path = Noise("pink32k.wav", 32000, 4.5, 1, "tilt");
    const std::vector<double> expected = ScipyBalance(path);
    const BalanceCurve curve = Learn(path);
    // 0.45 x 32,000 is 14,400 Hz, so the band at 16,127 Hz is not measured. Its value must be
    // exactly zero, not merely small.
    EXPECT_EQ(curve[11], 0.0) << "16127 Hz lies above 0.45 x 32 kHz";
    double midMean = 0.0;
    for (int i = kMidBandFirst; i <= kMidBandLast; ++i) midMean += curve[i];
    // The learned values are offsets from the mean of the mid bands, so that mean must vanish up
    // to rounding. The tolerance is far tighter than for single bands because it does not depend
    // on the noise.
    EXPECT_NEAR(midMean / (kMidBandLast - kMidBandFirst + 1), 0.0, 1e-9);
    for (int i = 0; i < 11; ++i) EXPECT_NEAR(curve[i], expected[i], 0.05) << "band " << i;
}

TEST_F(ReferenceLearning, AntiPhaseStereoDecodesToSilence) {
    // The remix makes the second channel the first times -1. In 32-bit float the negation is
    // exact, so the two cancel to true zeros and the sample check can use equality.
    ASSERT_TRUE(Run("{sox} -R -n -r 48000 -c 1 -e floating-point -b 32 {dir}/one.wav synth 4 pinknoise gain -6 && "
                    "{sox} {dir}/one.wav {dir}/opposed.wav remix 1 1v-1"));
    ReferenceAudio audio;
    std::string error;
    ASSERT_TRUE(LoadReferenceAudio(Path("opposed.wav"), audio, error, kReferenceMaxSeconds)) << error;
    // The channel count still describes the file, although the samples have been mixed down.
    EXPECT_EQ(audio.mChannels, 2);
    EXPECT_TRUE(std::all_of(audio.mSamples.begin(), audio.mSamples.end(), [](float s) { return s == 0.0f; }));

    BalanceCurve curve;
    EXPECT_FALSE(LearnBalanceFromFile(Path("opposed.wav"), curve, error));
    EXPECT_EQ(error, kSilent);
}

TEST_F(ReferenceLearning, ATenMinuteFileIsAnalysedOverItsFirst480SecondsOnly) {
    // Silent for 480 s, loud for the two minutes after: learning from it all would succeed.
    ASSERT_TRUE(Run("{sox} -D -n -r 8000 -c 1 -b 16 {dir}/quiet.wav trim 0 480 && "
                    "{sox} -R -n -r 8000 -c 1 -b 16 {dir}/loud.wav synth 120 pinknoise && "
                    "{sox} {dir}/quiet.wav {dir}/loud.wav {dir}/long.wav"));
    BalanceCurve curve;
    std::string error;
    // A fifth of the whole file is loud, so over all 600 s the 90th percentile would fall on
    // noise. The silence error therefore shows that the loud end was left out. Switching dither
    // off for the quiet part keeps its 16-bit samples at true zero.
    EXPECT_FALSE(LearnBalanceFromFile(Path("long.wav"), curve, error));
    EXPECT_EQ(error, kSilent);
}

TEST_F(ReferenceLearning, ConcurrentRunsAgreeWithASingleRunAndRestoreTheControlRegister) {
    const std::string path = Noise("pink.wav", 44100, 3.0, 2, "tilt");
    const unsigned before = test::ControlRegister();
    const BalanceCurve alone = Learn(path);
    EXPECT_EQ(test::ControlRegister(), before);

    // Each thread writes only to its own slot in these arrays, so no lock is needed, and the
    // results are read only after all threads have been joined.
    BalanceCurve curves[3];
    bool learned[3] = {};
    unsigned after[3] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&, t] {
            std::string error;
            const unsigned start = test::ControlRegister();
            learned[t] = LearnBalanceFromFile(path, curves[t], error);
            // The exclusive or is zero only if every bit is as it was at the start of this thread.
            after[t] = test::ControlRegister() ^ start;
        });
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < 3; ++t) {
        EXPECT_TRUE(learned[t]) << "thread " << t;
        EXPECT_EQ(after[t], 0u) << "thread " << t << " control register changed";
        // Exact equality is intended: the same file must give the same bits, so any state shared
        // between runs would show here.
        for (int i = 0; i < kBandCount; ++i) EXPECT_EQ(curves[t][i], alone[i]) << "thread " << t << ", band " << i;
    }
}

} // namespace
} // namespace alvemorne
