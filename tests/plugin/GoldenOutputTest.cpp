// The real module's processed audio, saved states and preset files, compared byte for byte with
// goldens written by an earlier build: a change that is not meant to alter the sound or the saved
// bytes must leave every one of them as it was. A change that is meant to alter them writes new
// goldens with ALVEMORNE_WRITE_GOLDENS=1 and says why in its commit.
#include "ModuleTestKit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace alvemorne;
using namespace alvemorne::plugin;
using alvemorne::vst3host::Plugin;
namespace fs = std::filesystem;

// 64-bit FNV-1a: a render's segments are compared through it, the state bytes themselves.
uint64_t Fnv1a(const uint8_t* data, size_t size, uint64_t h = 0xCBF29CE484222325ull) {
    for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 0x100000001B3ull;
    return h;
}

std::string Hex(const std::vector<uint8_t>& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string s;
    for (uint8_t b : bytes) {
        s += digits[b >> 4];
        s += digits[b & 15];
    }
    return s;
}

std::string Hex64(uint64_t v) {
    std::vector<uint8_t> bytes;
    for (int i = 7; i >= 0; --i) bytes.push_back(uint8_t(v >> (8 * i)));
    return Hex(bytes);
}

// Coloured noise from a fixed integer generator, the same on every machine and library.
class Noise {
public:
    explicit Noise(uint64_t seed) : mState(seed * 0x9E3779B97F4A7C15ull + 1) {}
    double Next() {
        mState ^= mState >> 12;
        mState ^= mState << 25;
        mState ^= mState >> 27;
        const double white = double((mState * 0x2545F4914F6CDD1Dull) >> 11) * 0x1.0p-53 * 2.0 - 1.0;
        mLow = 0.98 * mLow + 0.02 * white; // a bass-heavy tilt for the engine to work on
        return 0.1 * white + 0.6 * mLow;
    }

private:
    uint64_t mState;
    double mLow = 0;
};

// What one case records: per segment of the output, a digest; then named byte blobs.
struct Record {
    std::vector<std::string> lines;

    template <typename T>
    void Render(const std::vector<std::vector<T>>& out, int segment) {
        const uint64_t h = Fnv1a(reinterpret_cast<const uint8_t*>(out[0].data()), out[0].size() * sizeof(T));
        uint64_t all = h;
        for (size_t c = 1; c < out.size(); ++c)
            all = Fnv1a(reinterpret_cast<const uint8_t*>(out[c].data()), out[c].size() * sizeof(T), all);
        lines.push_back("render " + std::to_string(segment) + " " + Hex64(all));
    }
    void Bytes(const std::string& name, const std::vector<uint8_t>& bytes) {
        lines.push_back(name + " " + std::to_string(bytes.size()) + " " + Hex(bytes));
    }
};

struct Setup {
    int channels = 2;
    double sampleRate = 48000;
    int block = 512;
    bool doublePrecision = true;
};

// Runs blocks of noise through p and records each block's output.
template <typename T>
void RenderBlocks(Plugin& p, const Setup& s, Noise noise[2], int blocks, Record& r, int& segment,
                  const std::function<void(int block)>& beforeBlock = {}) {
    test::Blocks<T> b(s.channels, s.block);
    for (int i = 0; i < blocks; ++i) {
        if (beforeBlock) beforeBlock(i);
        for (int c = 0; c < s.channels; ++c)
            for (T& x : b.in[c]) x = T(noise[c].Next());
        ASSERT_TRUE(b.Run(p));
        r.Render(b.out, segment++);
    }
}

std::vector<uint8_t> State(Plugin& p) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(p.GetState(bytes));
    return bytes;
}

std::vector<uint8_t> Text(const std::string& s) { return {s.begin(), s.end()}; }

struct GoldenCase {
    const char* name;
    Setup setup;
    std::function<void(Plugin&, const Setup&, Record&, const test::TempDataHome&)> run;
};

template <typename T>
void Plain(Plugin& p, const Setup& s, Record& r, int blocks) {
    Noise noise[2] = {Noise(1), Noise(2)};
    int segment = 0;
    RenderBlocks<T>(p, s, noise, blocks, r, segment);
}

const GoldenCase kCases[] = {
    {"defaults", {2, 48000, 512, true},
     [](Plugin& p, const Setup& s, Record& r, const test::TempDataHome&) {
         Plain<double>(p, s, r, 140);
         r.Bytes("state", State(p));
     }},
    {"shaped-44k1-float", {2, 44100, 441, false},
     [](Plugin& p, const Setup& s, Record& r, const test::TempDataHome&) {
         Noise noise[2] = {Noise(3), Noise(4)};
         int segment = 0;
         // Automation arrives through the queue in the middle of the run.
         RenderBlocks<float>(p, s, noise, 160, r, segment, [&](int block) {
             if (block == 40) p.QueueParameterChange(kParamAmount, p.ToNormalized(kParamAmount, 35), 100);
             if (block == 90) p.QueueParameterChange(kParamHPFreq, p.ToNormalized(kParamHPFreq, 140), 7);
             if (block == 120) p.QueueParameterChange(kParamLPSlope, p.ToNormalized(kParamLPSlope, 2), 0);
         });
         r.Bytes("state", State(p));
     }},
    {"learned-from-input-mono", {1, 48000, 256, true},
     [](Plugin& p, const Setup& s, Record& r, const test::TempDataHome&) {
         Noise noise[2] = {Noise(5), Noise(6)};
         int segment = 0;
         RenderBlocks<double>(p, s, noise, 20, r, segment);
         ASSERT_TRUE(p.SendToolMessage(kToolLearnFromInput));
         RenderBlocks<double>(p, s, noise, 720, r, segment); // 3.84 s: learning completes
         ASSERT_FALSE(test::ReadAnalysis(p).learning);
         r.Bytes("state", State(p));
     }},
    {"factory-target-96k", {2, 96000, 128, true},
     [](Plugin& p, const Setup& s, Record& r, const test::TempDataHome&) {
         std::vector<uint8_t> reply;
         ASSERT_TRUE(p.SendToolMessage(kToolLoadTarget, Text("Male speech"), &reply));
         ASSERT_TRUE(reply.empty()) << std::string(reply.begin(), reply.end());
         Plain<double>(p, s, r, 500);
         r.Bytes("state", State(p));
     }},
    {"reference-file", {2, 48000, 1024, true},
     [](Plugin& p, const Setup& s, Record& r, const test::TempDataHome& dir) {
         test::AudioData audio;
         audio.sampleRate = 44100;
         audio.channels = 2;
         Noise left(7), right(8);
         for (int i = 0; i < 44100 * 4; ++i) {
             audio.interleaved.push_back(left.Next());
             audio.interleaved.push_back(right.Next());
         }
         std::string error;
         const std::string path = dir.File("Bus mix.wav");
         ASSERT_TRUE(test::WriteWavFile(path, audio, error)) << error;
         ASSERT_TRUE(p.SendToolMessage(kToolLearnReference, Text(path)));
         const test::ReferenceState done = test::WaitForReferenceWorker(p);
         ASSERT_EQ(done.status, kReferenceIdle) << done.error;
         Plain<double>(p, s, r, 80);
         r.Bytes("state", State(p));
     }},
    {"restored-and-saved-preset", {2, 48000, 512, true},
     [](Plugin& p, const Setup& s, Record& r, const test::TempDataHome& dir) {
         ASSERT_TRUE(p.SendToolMessage(kToolLoadTarget, Text("Female vocals rock")));
         Plain<double>(p, s, r, 10);
         const std::vector<uint8_t> saved = State(p);
         // A second instance restores it, saves it as a user preset and processes.
         auto q = test::MakeAlvemorne(s.channels);
         ASSERT_TRUE(q);
         ASSERT_TRUE(q->SetState(saved));
         ASSERT_TRUE(q->Prepare(s.sampleRate, s.block, s.doublePrecision));
         ASSERT_TRUE(q->SendToolMessage(kToolSavePreset, Text("Golden \xC3\xA9t\xC3\xA9")));
         r.Bytes("preset-file", Text(test::ReadBytes(dir.Presets() / "Golden \xC3\xA9t\xC3\xA9.mwpreset")));
         Noise noise[2] = {Noise(9), Noise(10)};
         int segment = 1000;
         RenderBlocks<double>(*q, s, noise, 60, r, segment);
         r.Bytes("state", State(*q));
     }},
};

fs::path GoldenFile(const char* name) { return fs::path(ALVEMORNE_GOLDEN_DIR) / (std::string(name) + ".txt"); }

std::vector<std::string> ReadLines(const fs::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class GoldenOutput : public ::testing::TestWithParam<GoldenCase> {
protected:
    // User presets land in the temporary folder; the update check stays off the network.
    void SetUp() override { mScratch.TurnUpdatesOff(); }

    test::TempDataHome mScratch;
};

TEST_P(GoldenOutput, MatchesTheGoldenByteForByte) {
    const GoldenCase& c = GetParam();
    Record record;
    {
        auto p = test::MakeAlvemorne(c.setup.channels);
        ASSERT_TRUE(p);
        ASSERT_TRUE(p->Prepare(c.setup.sampleRate, c.setup.block, c.setup.doublePrecision));
        c.run(*p, c.setup, record, mScratch);
        if (HasFatalFailure()) return;
    }
    const fs::path golden = GoldenFile(c.name);
    if (const char* write = std::getenv("ALVEMORNE_WRITE_GOLDENS"); write && std::string(write) == "1") {
        std::ofstream out(golden, std::ios::binary);
        for (const std::string& line : record.lines) out << line << '\n';
        ASSERT_TRUE(out.good()) << "could not write " << golden;
        return;
    }
    const std::vector<std::string> expected = ReadLines(golden);
    ASSERT_FALSE(expected.empty()) << "no golden at " << golden;
    ASSERT_EQ(record.lines.size(), expected.size()) << "the case records another number of items";
    for (size_t i = 0; i < expected.size(); ++i) {
        // The first difference is the one worth reading; later ones usually follow from it.
        ASSERT_EQ(record.lines[i].substr(0, 200), expected[i].substr(0, 200)) << "item " << i << " of " << golden;
        ASSERT_EQ(record.lines[i], expected[i]) << "item " << i << " of " << golden;
    }
}

INSTANTIATE_TEST_SUITE_P(Module, GoldenOutput, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<GoldenCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (ch == '-') ch = '_';
                             return name;
                         });

} // namespace
