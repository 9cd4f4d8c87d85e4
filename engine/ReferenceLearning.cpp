// The analysis behind learning from a file.
#include "ReferenceLearning.h"

#include "BandTables.h"
#include "DenormalGuard.h"
#include "EngineSettings.h"
#include "ErrorText.h"
#include "MatchEngine.h"
#include "ReferenceAudio.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace alvemorne {

namespace {

size_t SamplesIn(double sampleRate, double seconds) { return static_cast<size_t>(sampleRate * seconds); }

} // namespace

bool LearnBalanceFromSamples(std::span<const float> samples, double sampleRate, BalanceCurve& curve,
                             std::string& error) noexcept {
    const DenormalGuard denormals;
    // The engine is laid out only for the rates a reference file may have.
    if (!(sampleRate >= kReferenceMinSampleRate && sampleRate <= kReferenceMaxSampleRate)) {
        SetErrorText(error, "the sample rate is outside 8 kHz to 768 kHz");
        return false;
    }

    // At 48 kHz a block is 2400 samples, so the 40 blocks needed below come to 96000 samples, or
    // two seconds.
    const size_t blockLength = static_cast<size_t>(std::max(sampleRate * kReferenceBlockSeconds, 1.0));
    if (samples.size() < kReferenceMinBlocks * blockLength) {
        SetErrorText(error, "the file is too short to learn from");
        return false;
    }

    double percentileDb = 0.0;
    // An exception leaving this noexcept function would end the program, so a failed allocation of
    // the levels becomes an error text here.
    try {
        // The division drops a partial last block, which keeps every subspan below inside the
        // samples.
        std::vector<double> levels(samples.size() / blockLength);
        for (size_t k = 0; k < levels.size(); ++k) {
            double sumSquares = 0.0;
            for (const float s : samples.subspan(k * blockLength, blockLength)) sumSquares += double{s} * s;
            // The tiny addend keeps the logarithm finite: a block of zeros reads -300 dB.
            levels[k] = 10.0 * std::log10(sumSquares / static_cast<double>(blockLength) + 1e-30);
        }
        // Below the end for any non-empty list: 40 levels give index 36, and nth_element then puts
        // the 37th smallest there without a full sort.
        const auto at = levels.begin() + static_cast<std::ptrdiff_t>(levels.size() * 9 / 10);
        std::nth_element(levels.begin(), at, levels.end());
        percentileDb = *at;
    } catch (...) {
        SetErrorText(error, "not enough memory to learn from the file");
        return false;
    }
    if (percentileDb < kReferenceSilenceDb) {
        SetErrorText(error, "the file is silent or too quiet to learn from");
        return false;
    }

    // HP/LP off, pre-EQ flat and Amount 0: the bands and the gate hear the file itself.
    MatchEngine engine;
    engine.Prepare(sampleRate);
    EngineSettings settings;
    settings.amount = 0.0;
    // The gate follows the file's own loudness: a percentile of -14 dB opens it above -34 dB, so
    // quiet passages stay out of the sums.
    settings.thresholdDb = percentileDb - kReferenceGateOffsetDb;
    engine.ApplySettings(settings);

    double sums[kBandCount] = {};
    size_t gatedBlocks = 0;
    const size_t skip = SamplesIn(sampleRate, kReferenceSkipSeconds);
    float input[kTickSamples];
    float output[kTickSamples];
    float* in = input;
    float* out = output;
    // A remainder shorter than one tick is left out, so the gate and band levels read after each
    // call belong to the tick just finished.
    for (size_t off = 0; off + kTickSamples <= samples.size(); off += kTickSamples) {
        std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(off), kTickSamples, input);
        engine.Process(&in, &out, 1, kTickSamples); // ends exactly on one tick
        // The engine also runs through the skipped start, so its filters and followers have
        // settled before anything is summed.
        if (off >= skip && engine.mGateOpen) {
            // Summed as power, not dB, so louder ticks weigh more: 0 dB and -20 dB add up to 1.01.
            for (int i = 0; i < kBandCount; ++i) sums[i] += std::pow(10.0, engine.mBandLevelDb[i] / 10.0);
            ++gatedBlocks;
        }
    }
    // 3000 open ticks at 48 kHz make exactly two seconds and pass. The skipped start never counts,
    // so a file needs at least 2.5 seconds in practice.
    if (static_cast<double>(gatedBlocks) * kTickSamples / sampleRate < kReferenceMinGatedSeconds) {
        SetErrorText(error, "less than two seconds of the file was loud enough to learn from");
        return false;
    }

    // Not divided by the count: the curve is relative to its mid-band mean anyway.
    curve = BalanceCurveFromPowers(sums, engine.mBandEnabled);
    return true;
}

bool LearnBalanceFromFile(const std::string& utf8Path, BalanceCurve& curve, std::string& error) noexcept {
    ReferenceAudio audio;
    // A failed decode stops here with the loader's message kept and the curve untouched.
    return LoadReferenceAudio(utf8Path, audio, error, kReferenceMaxSeconds) &&
           LearnBalanceFromSamples(audio.mSamples, audio.mSampleRate, curve, error);
}

} // namespace alvemorne
