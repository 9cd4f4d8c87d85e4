// The engine on real material: pink noise coloured by a known tilt (pink_material.py, made with
// numpy before this program runs) is corrected towards the flat target. The output's band
// levels are measured apart from the engine, by the same script with scipy's Welch spectra.
#include "EngineTestKit.h"
#include "Subprocess.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <array>
#include <sstream>

namespace {

using namespace alvemorne;
using namespace alvemorne::test;

using BandLevels = std::array<double, kBandCount>;

const std::string kMaterialDir = ALVEMORNE_ENGINE_MATERIAL_DIR;

std::vector<double> LoadPeriod(const std::string& name) {
    AudioData audio;
    std::string error;
    if (!ReadAudioFile(kMaterialDir + "/" + name, audio, error)) ADD_FAILURE() << error << " (the CTest fixture engine.material writes it)";
    EXPECT_EQ(audio.sampleRate, 48000);
    return audio.channels > 0 ? audio.Channel(0) : std::vector<double>();
}

// Measures each file against the pink noise with the script; one row of band levels per file.
std::vector<BandLevels> Measure(const std::vector<std::string>& files) {
    std::vector<std::string> argv = {ALVEMORNE_PYTHON_EXECUTABLE, ALVEMORNE_PINK_MATERIAL_SCRIPT, "measure", kMaterialDir + "/pink.wav"};
    argv.insert(argv.end(), files.begin(), files.end());
    const ProgramResult r = RunProgram(argv);
    EXPECT_EQ(r.exitCode, 0) << "pink_material.py measure failed";
    std::vector<BandLevels> rows;
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        BandLevels v{};
        for (double& x : v) words >> x;
        if (words) rows.push_back(v);
    }
    EXPECT_EQ(rows.size(), files.size()) << r.output;
    rows.resize(files.size());
    return rows;
}

struct LoopRun {
    std::unique_ptr<MatchEngine> engine;
    std::vector<double> input, output; // the last tailPeriods periods of the left channel
    double maxStepDb = 0, maxAbsGainDb = 0;
};

// Plays one period in a loop through the engine in stereo (both channels alike), one tick per
// 32-sample block, checking the slew and the section gain bound on every tick.
LoopRun Loop(const EngineSettings& s, const std::vector<double>& period, int periods, int tailPeriods) {
    LoopRun run;
    run.engine = PreparedEngine(s, 48000);
    MatchEngine& e = *run.engine;
    const size_t total = period.size() * periods, tailStart = period.size() * (periods - tailPeriods);
    double left[kTickSamples], right[kTickSamples];
    for (size_t start = 0; start < total; start += kTickSamples) {
        for (int n = 0; n < kTickSamples; ++n) left[n] = right[n] = period[(start + n) % period.size()];
        double before[kBandCount];
        std::copy(e.mCurrentGainDb, e.mCurrentGainDb + kBandCount, before);
        if (start >= tailStart) run.input.insert(run.input.end(), left, left + kTickSamples);
        double* ptrs[2] = {left, right};
        e.Process(ptrs, ptrs, 2, kTickSamples);
        if (start >= tailStart) run.output.insert(run.output.end(), left, left + kTickSamples);
        for (int i = 0; i < kBandCount; ++i) {
            run.maxStepDb = std::max(run.maxStepDb, std::abs(e.mCurrentGainDb[i] - before[i]));
            run.maxAbsGainDb = std::max(run.maxAbsGainDb, std::abs(e.mCurrentGainDb[i]));
        }
        EXPECT_EQ(std::equal(left, left + kTickSamples, right), true) << "both channels get the same correction";
    }
    return run;
}

std::string Write(const TempFolder& dir, const std::string& name, const std::vector<double>& samples) {
    AudioData audio{48000, 1, samples};
    std::string error;
    const std::string path = dir.File(name);
    EXPECT_TRUE(WriteWavFile(path, audio, error)) << error;
    return path;
}

constexpr int kPeriods = 70;     // 11.9 s: the gains settle within the first few seconds
constexpr int kTailPeriods = 12; // the last 2 s are measured

TEST(ClosedLoopTest, CorrectsTiltedPinkNoiseTowardsTheFlatTarget) {
    const auto coloured = LoadPeriod("coloured.wav");
    ASSERT_FALSE(coloured.empty());
    struct Case {
        double amount;
        double residualFraction; // of the input's deviation that remains
    };
    const Case cases[] = {{1.0, 0.0}, {0.5, 0.5}, {0.0, 1.0}};
    TempFolder dir;
    std::vector<std::string> files;
    std::vector<LoopRun> runs;
    for (const Case& c : cases) {
        EngineSettings s;
        s.amount = c.amount;
        runs.push_back(Loop(s, coloured, kPeriods, kTailPeriods));
        files.push_back(Write(dir, "out-" + std::to_string(c.amount) + ".wav", runs.back().output));
    }
    files.push_back(Write(dir, "in.wav", runs[0].input));
    const auto levels = Measure(files);
    const BandLevels& in = levels.back();
    EXPECT_GT(in[2] - in[8], 3.5) << "the colouring spans about 4 dB over the mid bands";

    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        for (int i = kMidBandFirst; i <= kMidBandLast; ++i)
            EXPECT_NEAR(levels[k][i], c.residualFraction * in[i], 0.35)
                << "Amount " << c.amount << ", band " << kBandCentresHz[i] << " Hz (input " << in[i] << " dB)";
        EXPECT_LE(runs[k].maxStepDb, 0.05 + 1e-12) << "slew per tick, Amount " << c.amount;
        EXPECT_LE(runs[k].maxAbsGainDb, 24.0) << "Amount " << c.amount;
    }
    EXPECT_EQ(runs[2].output, runs[2].input) << "Amount 0 leaves the signal untouched";
}

TEST(ClosedLoopTest, PinkNoiseNeedsNoCorrection) {
    const auto pink = LoadPeriod("pink.wav");
    ASSERT_FALSE(pink.empty());
    EngineSettings s;
    s.amount = 1;
    const LoopRun run = Loop(s, pink, 40, kTailPeriods);
    for (int i = 0; i < kBandCount; ++i)
        EXPECT_LT(std::abs(run.engine->mCurrentGainDb[i]), 0.5) << "equal power per octave measures flat, band " << kBandCentresHz[i] << " Hz";
    TempFolder dir;
    const auto levels = Measure({Write(dir, "out.wav", run.output)});
    for (int i = kMidBandFirst; i <= kMidBandLast; ++i) EXPECT_NEAR(levels[0][i], 0.0, 0.1) << "band " << kBandCentresHz[i] << " Hz";
}

} // namespace
