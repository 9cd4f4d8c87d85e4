// The factory presets and targets: their texts byte for byte against an independent generator,
// the chunk fields the published tables give, and the lists.
#include "FactoryData.h"

#include "IByteChunk.h"
#include "Subprocess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace alvemorne::offline {
namespace {

// Checks the built-in presets and targets at three depths: their texts against the output of a
// separate script, the preset states field by field, and the lists that callers get. The helper
// here runs the script and cuts its output into texts. These are compared by position, so the
// script has to print the presets first and the targets after them. Order counts in the lists as
// well, because the tests pick presets and targets by index. The presets are expected to be one
// shared list, the targets a new list on each call.
std::vector<std::string> IndependentTexts() {
    const test::ProgramResult run = test::RunProgram({ALVEMORNE_PYTHON, ALVEMORNE_FACTORY_TEXTS_SCRIPT});
    EXPECT_EQ(run.exitCode, 0) << "the generator ran";
    std::vector<std::string> texts;
    std::size_t start = 0;
    while (start < run.output.size()) {
        const std::size_t end = run.output.find("\n\n", start);
        // A blank line separates the texts, and each keeps its own closing line feed. For
        // "A\nB\n\nC\n", end is 3 and cut is 4, giving "A\nB\n"; start moves to 5, past the second
        // line feed. The next search finds nothing, so cut becomes the size, 7, and "C\n" is the
        // last text.
        const std::size_t cut = end == std::string::npos ? run.output.size() : end + 1;
        texts.push_back(run.output.substr(start, cut - start));
        start = cut + 1;
    }
    return texts;
}

TEST(FactoryTexts, MatchTheIndependentGeneratorByteForByte) {
    std::vector<std::string> ours = FactoryPresetTexts();
    // The target texts are a null-terminated array of C strings, so the loop needs no count.
    for (const char* const* text = kFactoryTargetTexts; *text; ++text) ours.emplace_back(*text);
    const std::vector<std::string> theirs = IndependentTexts();
    ASSERT_EQ(ours.size(), 8u) << "two presets and six targets";
    // Stops the test on a mismatch, since the loop below indexes both lists with one counter.
    ASSERT_EQ(theirs.size(), ours.size());
    for (std::size_t i = 0; i < ours.size(); ++i) EXPECT_EQ(ours[i], theirs[i]) << "text " << i;
}

// The two sizes describe the same state, raw and in Base64: 685 bytes need 229 groups of three, so
// 229 * 4 = 916 characters. The second preset is 16 bytes longer because its source has 18
// characters more and its name two fewer.
struct ChunkFacts {
    const char* name;
    std::size_t bytes, base64Chars;
    int32_t width, height, hasTarget;
    const char* source;
    double amount, lowMaxBoostDb; // one value of each parameter block
};

// Walks the version 5 layout through the fields the factory tables give; it must end exactly
// at the end of the chunk. The byte comparison above covers every other value.
TEST(FactoryPresets, ChunksHoldThePublishedFieldsInTheVersion5Layout) {
    const ChunkFacts facts[] = {
        {"Audience mics", 685, 916, 720, 532, 0, "", 82.87417763157896, 12},
        {"Live vocals", 701, 936, 540, 399, 1, "Female vocals rock", 86.4922950142309, 1},
    };
    const std::vector<std::string> texts = FactoryPresetTexts();
    const std::vector<SavedPreset>& presets = FactoryPresets();
    ASSERT_EQ(presets.size(), 2u);
    for (std::size_t p = 0; p < 2; ++p) {
        const ChunkFacts& f = facts[p];
        const SavedPreset& preset = presets[p];
        EXPECT_EQ(preset.mName, f.name);
        EXPECT_TRUE(preset.mPath.empty()) << f.name;
        EXPECT_EQ(preset.mState.size(), f.bytes) << f.name;
        // Seven is the length of "\nstate=", so stateAt is the first Base64 character. The
        // subtraction below leaves out the line feed that ends the text.
        const std::size_t stateAt = texts[p].find("\nstate=") + 7;
        EXPECT_EQ(texts[p].size() - 1 - stateAt, f.base64Chars) << f.name;
        // The tag 0x4D575331 stored with its low byte first: 31 53 57 4D reads "1SWM".
        EXPECT_EQ(std::string(preset.mState.begin(), preset.mState.begin() + 4), "1SWM") << f.name;

        iplug::IByteChunk chunk;
        chunk.PutBytes(preset.mState.data(), int(preset.mState.size()));
        int pos = 0;
        // The three readers share pos and move it on, so the order of the calls below is the
        // layout itself. Adding or dropping one shifts each field after it.
        auto Int = [&] {
            int32_t v = 0;
            pos = chunk.Get(&v, pos);
            return v;
        };
        auto Doubles = [&](int count) {
            std::vector<double> v(count);
            for (double& d : v) pos = chunk.Get(&d, pos);
            return v;
        };
        auto Text = [&] {
            std::string t;
            pos = chunk.GetStr(t, pos);
            return t;
        };
        EXPECT_EQ(Int(), 0x4D575331) << f.name << ": tag";
        EXPECT_EQ(Int(), 5) << f.name << ": version";
        EXPECT_EQ(Int(), 5) << f.name << ": accent";
        EXPECT_EQ(Int(), f.width) << f.name;
        EXPECT_EQ(Int(), f.height) << f.name;
        EXPECT_EQ(Int(), f.hasTarget) << f.name;
        // Read only to step over the 96 bytes of the first curve; the values are dropped. The same
        // goes for the 12 doubles after the parameters.
        Doubles(12);
        EXPECT_EQ(Text(), f.source) << f.name;
        // Takes all 24 values off the chunk, though only the first is compared.
        EXPECT_EQ(Doubles(24)[0], f.amount) << f.name << ": parameters 0 to 23";
        Doubles(12);
        EXPECT_EQ(Int(), 0) << f.name << ": host bypass";
        EXPECT_EQ(Int(), 30) << f.name << ": parameter count";
        EXPECT_EQ(Doubles(30)[22], f.lowMaxBoostDb) << f.name << ": Low Max Boost in dB";
        EXPECT_EQ(Int(), 0) << f.name << ": host bypass";
        EXPECT_EQ(Text(), f.name);
        EXPECT_EQ(Int(), 0) << f.name << ": modified";
        // For "Audience mics" the fields add up to 24 + 96 + 4 + 192 + 96 + 8 + 240 + 4 + 17 + 4 =
        // 685 bytes, where each text costs four bytes of length plus its characters.
        EXPECT_EQ(pos, chunk.Size()) << f.name << ": nothing follows";
    }
}

TEST(FactoryPresets, LiveVocalsCurvesAreTheTargetAndTheTargetMinusTheUserCurve) {
    const double firstCurve[12] = {-28.622000, -16.666963, -3.684486, -0.172642, 2.205216, 9.254065,
                                   9.102031,   3.671083,   -4.738030, -7.241632, -7.223997, -20.128866};
    const SavedPreset& live = FactoryPresets()[1];
    iplug::IByteChunk chunk;
    chunk.PutBytes(live.mState.data(), int(live.mState.size()));
    const std::vector<SavedTarget> targets = FactoryTargets();
    // A reference into the local list, which therefore has to outlive the loop. The name check
    // below guards the index against a change in the order of the targets.
    const BalanceCurve& rock = targets[2].mBalance;
    ASSERT_EQ(targets[2].mName, "Female vocals rock");
    // The first 124 bytes are six integers (24), the first curve (96) and the length of the source
    // text (4). The 18 characters of "Female vocals rock" and 24 parameters follow, so the second
    // curve starts at 334. A source of another length would move it.
    const int secondCurveAt = 124 + 18 + 24 * 8;
    for (int i = 0; i < 12; ++i) {
        double first = 0, second = 0;
        chunk.Get(&first, 24 + 8 * i);
        chunk.Get(&second, secondCurveAt + 8 * i);
        // The expected figures have six decimals, so half a unit of the last one is allowed. The
        // second curve has to equal the target exactly.
        EXPECT_NEAR(first, firstCurve[i], 5e-7) << "first curve, band " << i + 1;
        EXPECT_EQ(second, rock[i]) << "second curve, band " << i + 1;
    }
}

TEST(FactoryPresets, AreBuiltOnceAndShared) {
    const std::vector<SavedPreset>* seen[4] = {};
    std::vector<std::thread> threads;
    // Four first calls may overlap here. Each thread writes its own slot, and the slots are read
    // only after the joins, so the test itself has no race.
    for (auto& s : seen) threads.emplace_back([&s] { s = &FactoryPresets(); });
    for (auto& t : threads) t.join();
    for (auto* s : seen) EXPECT_EQ(s, &FactoryPresets());
    EXPECT_EQ(FactoryPresetNames(), (std::vector<std::string>{"Audience mics", "Live vocals"}));
}

TEST(FactoryTargets, AreTheSixTargetsInOrderFlaggedAsFactory) {
    const std::vector<std::string> names = {"Female speech", "Female vocals pop", "Female vocals rock",
                                            "Male speech",   "Male vocals pop",   "Male vocals rock"};
    std::vector<SavedTarget> targets = FactoryTargets();
    ASSERT_EQ(targets.size(), names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(targets[i].mName, names[i]);
        EXPECT_TRUE(targets[i].mFactory) << names[i];
        EXPECT_EQ(targets[i].mSource, "") << names[i];
        EXPECT_TRUE(targets[i].mPath.empty()) << names[i];
    }
    EXPECT_EQ(targets[0].mBalance[6], -0.022) << "Female speech, band 7";
    EXPECT_EQ(targets[5].mBalance[11], -28.264) << "Male vocals rock, band 12";

    targets[0].mName = "changed";
    EXPECT_EQ(FactoryTargets()[0].mName, "Female speech") << "every call makes a new list";
}

} // namespace
} // namespace alvemorne::offline
