// The state chunk: the version 7 layout byte by byte, round trips, the reading and migration of
// versions 1 to 6, damaged chunks that change nothing, and the target's way to the engine.
#include "FactoryData.h"
#include "PluginTestKit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

namespace statetest {
namespace {

using alvemorne::BalanceCurve;
using alvemorne::kBandCentresHz;
using alvemorne::MatchEngine;
using alvemorne::plugin::AlvemorneTestAccess;
using alvemorne::plugin::CurveSnapshot;
using namespace alvemorne::plugin; // the parameter indices

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// One block of silence; the instance without a host has no channels connected, which is all
// a target needs to reach the engine and come back published.
void RunBlock(Alvemorne& p) {
    // The buffers start zeroed, and ProcessBlock wants an array of channel pointers, hence the two
    // extra arrays.
    double in[2][64] = {}, out[2][64] = {};
    double* ins[2] = {in[0], in[1]};
    double* outs[2] = {out[0], out[1]};
    p.ProcessBlock(ins, outs, 64);
}

// What the engine makes of a balance under these parameter values, written out from the
// formula: the balance minus the user curve (tilt around 1 kHz plus a bell of 0.7 octave for
// each macro band that is on) in every band below 0.45 fs, and the balance itself.
CurveSnapshot::Curves AppliedBalance(const double balance[kBandCount], const double (&params)[kNumParams],
                                     double sampleRate) {
    CurveSnapshot::Curves c;
    for (int i = 0; i < kBandCount; ++i) {
        const double fc = kBandCentresHz[i];
        // The tilt is in dB per octave around 1 kHz: with a tilt of -2 a band at 4 kHz, two
        // octaves up, gets -4 dB, and one at 500 Hz gets +2 dB.
        double user = params[kParamTilt] * std::log2(fc / 1000.0);
        // The parameters of the four macro bands lie three indices apart, so 3 * b leads from the
        // Low band's entry to that of band b.
        for (int b = 0; b < 4; ++b)
            if (params[kParamLowOn + 3 * b] >= 0.5) {
                const double octaves = std::log2(fc / params[kParamLowFreq + 3 * b]);
                // The divisor 0.98 is 2 x 0.7 squared, the bell's width in octaves. At the centre
                // the full target applies; one octave away exp(-1 / 0.98), about 0.36, is left, so
                // 2.5 dB becomes about 0.9 dB.
                user += params[kParamLowTarget + 3 * b] * std::exp(-octaves * octaves / 0.98);
            }
        // Bands at or above the limit get zero in the first curve only. At 44.1 kHz the limit is
        // 19845 Hz. The second curve keeps the balance in every band.
        c.first[i] = fc < 0.45 * sampleRate ? balance[i] - user : 0.0;
        c.second[i] = balance[i];
    }
    c.present = true;
    return c;
}

// Curves written out from the formula agree with the engine's to rounding; copies are exact.
constexpr double kFormula = 1e-9;

::testing::AssertionResult Agree(double got, double want, double tolerance) {
    // Zero tolerance means equality, for values that were merely copied. NaN fails either way,
    // since every comparison with it is false.
    if (tolerance == 0 ? got == want : std::abs(got - want) <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << got << " where " << want << " was expected";
}

// The tolerance is zero unless a caller passes kFormula. The checks do not stop at the first
// difference, so a failure lists each band that is off.
void ExpectCurves(const CurveSnapshot::Curves& got, const CurveSnapshot::Curves& want, const std::string& what,
                  double tolerance = 0) {
    EXPECT_EQ(got.present, want.present) << what;
    for (int i = 0; i < kBandCount; ++i) {
        EXPECT_TRUE(Agree(got.first[i], want.first[i], tolerance)) << what << ": first curve, band " << i;
        EXPECT_TRUE(Agree(got.second[i], want.second[i], tolerance)) << what << ": second curve, band " << i;
    }
}

// Reads the engine's own members, not the published copy. The callers run their blocks on the same
// thread, so nothing writes to the engine meanwhile.
void ExpectEngineHolds(const Alvemorne& p, const CurveSnapshot::Curves& want, const std::string& what,
                       double tolerance = 0) {
    const MatchEngine& e = AlvemorneTestAccess::Engine(p);
    EXPECT_EQ(e.mHasTarget, want.present) << what;
    for (int i = 0; i < kBandCount; ++i) {
        EXPECT_TRUE(Agree(e.mTargetMinusCurve[i], want.first[i], tolerance)) << what << ": engine target minus curve, band " << i;
        EXPECT_TRUE(Agree(e.mTargetBalance[i], want.second[i], tolerance)) << what << ": engine target balance, band " << i;
    }
}

// Saves into a new chunk, so offset 0 is the start of the state for Int32At and DoubleAt.
iplug::IByteChunk Save(const Alvemorne& p) {
    iplug::IByteChunk c;
    EXPECT_TRUE(p.SerializeState(c));
    return c;
}

// --- Version 7 ---

TEST(StateChunkVersion7, EveryFieldSitsAtItsOffsetAndTheBytesComeBackAsWritten) {
    // The chunk is written by the test kit, not by a previous save, so an error made the same way
    // in writing and reading cannot hide here.
    auto plug = MakePlug();
    const ChunkFields f = TypicalFields(7);
    const std::vector<uint8_t> bytes = WriteChunkBytes(f);
    const iplug::IByteChunk in = ToChunk(bytes);
    ASSERT_EQ(plug->UnserializeState(in, 0), int(bytes.size()));

    const iplug::IByteChunk out = Save(*plug);
    // Only the two texts vary in length. What follows the source shifts by n, and what follows the
    // preset name by n + m.
    const int n = int(f.source.size()), m = int(f.presetName.size());
    // The fixed part adds up as 24 bytes of header, 96 for the first curve, 4 for a length, 192
    // for 24 parameters, 96 for the second curve, 8 for bypass and count, 256 for 32 parameters
    // and 20 for five more integers: 696.
    ASSERT_EQ(out.Size(), 696 + n + m);
    EXPECT_EQ(std::memcmp(out.GetData(), "1SWM", 4), 0) << "the tag MWS1, little-endian";
    EXPECT_EQ(Int32At(out, 4), 7) << "version";
    EXPECT_EQ(Int32At(out, 8), 2) << "accent";
    EXPECT_EQ(Int32At(out, 12), 1080) << "editor width";
    EXPECT_EQ(Int32At(out, 16), 798) << "editor height";
    EXPECT_EQ(Int32At(out, 20), 1) << "has target";
    for (int i = 0; i < kBandCount; ++i) EXPECT_EQ(DoubleAt(out, 24 + 8 * i), f.first[i]) << "first curve " << i;
    EXPECT_EQ(Int32At(out, 120), n) << "source length";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.GetData()) + 124, size_t(n)), f.source) << "source";
    // The parameters are stored in two blocks, the first 24 here and the other 32 after the count,
    // with the second curve between them.
    for (int i = 0; i < 24; ++i) EXPECT_EQ(DoubleAt(out, 124 + n + 8 * i), f.params[i]) << "parameter " << i;
    for (int i = 0; i < kBandCount; ++i)
        EXPECT_EQ(DoubleAt(out, 316 + n + 8 * i), f.second[i]) << "second curve " << i;
    // The host bypass stands in three places: after the second curve, after the later parameters
    // and after the modified flag. Each one takes four bytes that the following offsets must
    // count.
    EXPECT_EQ(Int32At(out, 412 + n), 0) << "host bypass";
    EXPECT_EQ(Int32At(out, 416 + n), 32) << "count";
    for (int i = 24; i < kNumParams; ++i)
        EXPECT_EQ(DoubleAt(out, 420 + n + 8 * (i - 24)), f.params[i]) << "parameter " << i;
    EXPECT_EQ(Int32At(out, 676 + n), 0) << "host bypass";
    EXPECT_EQ(Int32At(out, 680 + n), m) << "preset name length";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.GetData()) + 684 + n, size_t(m)), f.presetName);
    EXPECT_EQ(Int32At(out, 684 + n + m), 1) << "modified";
    EXPECT_EQ(Int32At(out, 688 + n + m), 0) << "host bypass";
    EXPECT_EQ(Int32At(out, 692 + n + m), 0) << "factory";

    EXPECT_EQ(std::vector<uint8_t>(out.GetData(), out.GetData() + out.Size()), bytes)
        << "a restored chunk saves as the same bytes";
}

TEST(StateChunkVersion7, AFreshInstanceSavesDefaultsAndTheBalancedTarget) {
    auto plug = MakePlug();
    const iplug::IByteChunk out = Save(*plug);
    // With both texts empty just the fixed 696 bytes remain, and the offsets below need no n or m.
    // The size must hold before anything is read at an offset.
    ASSERT_EQ(out.Size(), 696);
    EXPECT_EQ(Int32At(out, 8), 5) << "accent follows the DAW colour";
    EXPECT_EQ(Int32At(out, 12), 720);
    EXPECT_EQ(Int32At(out, 16), 532);
    EXPECT_EQ(Int32At(out, 20), 0) << "no target";
    EXPECT_EQ(Int32At(out, 120), 0) << "no source";
    for (int i = 0; i < kNumParams; ++i) {
        // Parameter 23 is at 124 + 184 = 308 and parameter 24 at 420: the second curve, the bypass
        // and the count lie between the two blocks.
        const int offset = i < 24 ? 124 + 8 * i : 420 + 8 * (i - 24);
        EXPECT_EQ(DoubleAt(out, offset), plug->GetParam(i)->GetDefault()) << "default of parameter " << i;
    }
}

TEST(StateChunkVersion7, SaveAndRestoreCarryEveryParameterTheTargetAndTheNames) {
    // An instance that ran: parameters moved, a target learned from a file and applied by a block.
    auto a = MakePlug();
    double values[kNumParams];
    AwayFromDefaults(values);
    for (int i = 0; i < kNumParams; ++i) a->GetParam(i)->Set(values[i]);
    a->OnReset();
    double balance[kBandCount];
    // The balance falls from 2.0 in band 0 to -1.3 in band 11. No two bands are alike, so a
    // shifted or swapped band would be noticed.
    for (int i = 0; i < kBandCount; ++i) balance[i] = 2.0 - 0.3 * i;
    AlvemorneTestAccess::HandOverReferenceResult(*a, balance, "Reference Mix.flac");
    // The result is only handed over until a block runs; the block makes the engine take it and
    // publish the curves that are compared below.
    RunBlock(*a);
    AlvemorneTestAccess::SetAccent(*a, 3);

    const iplug::IByteChunk saved = Save(*a);
    auto b = MakePlug();
    // A successful restore returns the position after the last byte it read. Starting at 0, that
    // is the chunk's size.
    ASSERT_EQ(b->UnserializeState(saved, 0), saved.Size());
    // The new instance has run no block yet, so the published target seen here comes from the
    // restore itself.
    const Observed oa = Observe(*a), ob = Observe(*b);
    for (int i = 0; i < kNumParams; ++i) EXPECT_EQ(ob.params[i], oa.params[i]) << "parameter " << i;
    ExpectCurves(ob.published, oa.published, "published target");
    EXPECT_EQ(ob.source, "Reference Mix.flac");
    EXPECT_EQ(ob.accent, 3);
    EXPECT_EQ(ob.editorWidth, 720);

    b->OnReset();
    RunBlock(*b);
    ExpectEngineHolds(*b, oa.published, "restored target after one block");
    // The engine has taken the restored target by now. Saving again shows that this did not alter
    // even one bit of the state.
    const iplug::IByteChunk again = Save(*b);
    EXPECT_TRUE(again.IsEqual(saved)) << "the restored instance saves the same state";
}

// --- Versions 1 to 6 ---

struct VersionCase {
    int version;
    // Each flag says whether the version stores the field, except migratesLimits: it marks the
    // versions whose per-band limits are in dB and must be converted. Where a field is absent, the
    // test expects an empty text, a false flag, a default value or a copy of the first curve.
    bool hasSource, hasSecondCurve, hasLaterParams, migratesLimits, hasPresetName, hasFactoryFlag;
};

class OlderVersions : public ::testing::TestWithParam<VersionCase> {};

TEST_P(OlderVersions, RestoreAndMigrateAsTheirLayoutSays) {
    const VersionCase vc = GetParam();
    const std::string what = "version " + std::to_string(vc.version);
    ChunkFields f = TypicalFields(vc.version);
    // The flag is set in the fields for every version, so one that has no such field must still
    // restore it as false.
    f.factory = 1;
    f.params[kParamMaxBoost] = 12;
    // A global limit of zero cannot be divided by; this is the case that has to give 100 %
    // instead.
    f.params[kParamMaxCut] = 0;
    f.params[kParamLowMaxBoost] = 6;  // dB in versions 4 to 6: half the global limit
    f.params[kParamBodyMaxBoost] = 3; // a quarter
    f.params[kParamPresenceMaxBoost] = 9;
    f.params[kParamAirMaxBoost] = 1.5;
    f.params[kParamLowMaxCut] = 4.5;  // a global cut of 0 dB: every cut limit is 100 %
    const std::vector<uint8_t> bytes = WriteChunkBytes(f);

    auto plug = MakePlug();
    ASSERT_EQ(plug->UnserializeState(ToChunk(bytes), 0), int(bytes.size())) << what;

    double want[kNumParams];
    // Versions 1 to 3 hold just the first 24 parameters. The rest must come out at their defaults,
    // not at the values set in the fields above.
    for (int i = 0; i < kNumParams; ++i)
        want[i] = i < 24 || vc.hasLaterParams ? f.params[i] : plug->GetParam(i)->GetDefault();
    if (vc.migratesLimits) {
        want[kParamLowMaxBoost] = 50;
        want[kParamBodyMaxBoost] = 25;
        want[kParamPresenceMaxBoost] = 75;
        want[kParamAirMaxBoost] = 12.5;
        // Boost and cut limits alternate in the index order, so a step of two visits the cut
        // limits alone.
        for (int j = kParamLowMaxCut; j <= kParamAirMaxCut; j += 2) want[j] = 100;
    }
    for (int i = 0; i < kNumParams; ++i) EXPECT_EQ(plug->GetParam(i)->Value(), want[i]) << what << ", parameter " << i;

    CurveSnapshot::Curves target;
    // Only version 1 has its target calculated, so rounding is allowed for it. The curves of the
    // other versions are copied and must match exactly.
    const double tolerance = vc.version == 1 ? kFormula : 0;
    if (vc.version == 1) {
        // In version 1 the stored curve is the balance itself. The user curve is subtracted with
        // the restored parameters, which are in want, not with the raw fields.
        target = AppliedBalance(f.first, want, plug->GetSampleRate());
    } else {
        std::copy(f.first, f.first + kBandCount, target.first);
        // Version 2 stores a single curve, which then serves as both. The same condition chooses
        // the begin and the end, so both pointers belong to one array.
        std::copy(vc.hasSecondCurve ? f.second : f.first, (vc.hasSecondCurve ? f.second : f.first) + kBandCount,
                  target.second);
        target.present = true;
    }
    const Observed o = Observe(*plug);
    ExpectCurves(o.published, target, what + ": published right after the restore", tolerance);
    EXPECT_EQ(o.source, vc.hasSource ? f.source : "") << what;
    EXPECT_EQ(o.presetName, vc.hasPresetName ? f.presetName : "") << what;
    // Where the version has a preset name, the modified flag that the fields set must come back as
    // well; without a name there is nothing to call modified.
    EXPECT_EQ(AlvemorneTestAccess::RestoredPresetModified(*plug), vc.hasPresetName) << what;
    EXPECT_EQ(o.factory, vc.hasFactoryFlag) << what;

    // The restore must reach the engine through the ordinary way: after a reset a single block
    // takes the target and publishes the same curves again.
    plug->OnReset();
    RunBlock(*plug);
    ExpectEngineHolds(*plug, target, what + ": engine after one block", tolerance);
    ExpectCurves(Observe(*plug).published, target, what + ": published by the block", tolerance);
}

// Version 7 runs along as the counterpart without conversion: its limits already are percentages,
// so a stored 6 stays 6 and does not become 50.
INSTANTIATE_TEST_SUITE_P(StateChunk, OlderVersions,
                         ::testing::Values(VersionCase{1, false, false, false, false, false, false},
                                           VersionCase{2, true, false, false, false, false, false},
                                           VersionCase{3, true, true, false, false, false, false},
                                           VersionCase{4, true, true, true, true, false, false},
                                           VersionCase{5, true, true, true, true, true, false},
                                           VersionCase{6, true, true, true, true, true, true},
                                           VersionCase{7, true, true, true, false, true, true}),
                         [](const auto& info) { return "Version" + std::to_string(info.param.version); });

TEST(StateChunkVersion1, ARawTargetMeansWhatTheRestoredParametersMakeOfIt) {
    // The instance ran with a strong tilt and Low target; the chunk has neither.
    auto plug = MakePlug();
    // These values would show in the result if the raw target were applied with the old
    // parameters: at 4 kHz a tilt of 6 takes 12 dB off the balance, while the restored tilt of -2
    // adds 4 dB.
    plug->GetParam(kParamTilt)->Set(6);
    plug->GetParam(kParamLowTarget)->Set(18);
    plug->OnReset();
    RunBlock(*plug);

    ChunkFields f = TypicalFields(1);
    for (int i = 0; i < kNumParams; ++i) f.params[i] = plug->GetParam(i)->GetDefault();
    f.params[kParamTilt] = -2;
    ASSERT_GT(plug->UnserializeState(ToChunk(WriteChunkBytes(f)), 0), 0);
    RunBlock(*plug);
    ExpectEngineHolds(*plug, AppliedBalance(f.first, f.params, plug->GetSampleRate()), "raw target", kFormula);
}

struct MigrationCase {
    const char* name;
    double globalLimit, bandLimitDb, expectedPercent;
};

// The percentage is 100 x band limit / global limit, held at 100: 6 of 12 dB gives 50, and 30 of
// 12 dB would be 250 and gives 100. A global limit of zero gives 100 too.
TEST(StateChunkMigration, PerBandLimitsBecomePercentOfTheGlobalLimit) {
    const MigrationCase cases[] = {
        {"6 dB of 12 dB", 12, 6, 50},   {"global limit 0", 0, 6, 100}, {"above the global limit", 12, 30, 100},
        {"no band limit", 12, 0, 0},    {"4.5 dB of 9 dB", 9, 4.5, 50},
    };
    for (const MigrationCase& c : cases) {
        ChunkFields f = TypicalFields(5);
        // Boost and cut get the same global limit, so one expected percentage holds for every
        // per-band limit in the loop below.
        f.params[kParamMaxBoost] = std::min(c.globalLimit, 12.0);
        f.params[kParamMaxCut] = c.globalLimit;
        for (int j = kParamLowMaxBoost; j <= kParamAirMaxCut; ++j) f.params[j] = c.bandLimitDb;
        auto plug = MakePlug();
        ASSERT_GT(plug->UnserializeState(ToChunk(WriteChunkBytes(f)), 0), 0) << c.name;
        for (int j = kParamLowMaxBoost; j <= kParamAirMaxCut; ++j)
            EXPECT_EQ(plug->GetParam(j)->Value(), c.expectedPercent) << c.name << ", parameter " << j;
    }
}

TEST(StateChunkMigration, TheCountDecidesHowManyLaterParametersAreRead) {
    struct CountCase {
        const char* name;
        int32_t count;
        int extra;
        // The end is 24 + count, with count held between 0 and 32: 22 gives 46, 35 gives 56 and -4
        // gives 24.
        int lastRead; // parameters 24 .. lastRead-1 come from the chunk
    };
    const CountCase cases[] = {
        {"fewer than 32", 22, 0, 46}, {"32", 32, 0, 56}, {"more than 32 (the rest skipped)", 35, 3, 56},
        {"negative reads nothing", -4, 0, 24},
    };
    for (const CountCase& c : cases) {
        ChunkFields f = TypicalFields(7);
        f.count = c.count;
        f.extraParams.assign(size_t(c.extra), kNaN); // skipped values are not looked at
        const std::vector<uint8_t> bytes = WriteChunkBytes(f);
        auto plug = MakePlug();
        // The returned position has to be the end of the whole chunk, so skipped values count as
        // read.
        ASSERT_EQ(plug->UnserializeState(ToChunk(bytes), 0), int(bytes.size())) << c.name;
        for (int i = 24; i < kNumParams; ++i)
            EXPECT_EQ(plug->GetParam(i)->Value(), i < c.lastRead ? f.params[i] : plug->GetParam(i)->GetDefault())
                << c.name << ", parameter " << i;
        // The preset name lies behind the counted block. It reads correctly only if the reader
        // moved on by the count in the chunk and not by a fixed 32.
        EXPECT_EQ(plug->GetCurrentPresetName(), f.presetName) << c.name << ": the fields after the block still read";
    }
}

// --- Fields restored as the rules say ---

TEST(StateChunkFields, AccentSourceAndSizeFollowTheirRules) {
    struct FieldCase {
        const char* name;
        int32_t priorAccent;
        ChunkFields fields;
        int32_t accent;
        bool rebuild;
        // An empty string here means the chunk's own source is expected, and "-" means that no
        // source may be left.
        std::string source;
        int width, height;
    };
    // Each case starts from the typical version 7 fields and changes just what its name says, so a
    // failure points to that one rule.
    auto with = [](auto change) {
        ChunkFields f = TypicalFields(7);
        change(f);
        return f;
    };
    // The editor's aspect is 720 x 532, about 1.353, and 1080 x 798 matches it. 1000 x 532 is
    // about 1.88, so the default size is used instead. An accent out of range becomes 0, and a
    // rebuild is requested only if that differs from the accent in use.
    const FieldCase cases[] = {
        {"accent 9 restores 0 and rebuilds", 3, with([](ChunkFields& f) { f.accent = 9; }), 0, true, "", 1080, 798},
        {"accent 9 over accent 0: no rebuild", 0, with([](ChunkFields& f) { f.accent = 9; }), 0, false, "", 1080, 798},
        {"accent -1 restores 0", 2, with([](ChunkFields& f) { f.accent = -1; }), 0, true, "", 1080, 798},
        {"the same accent: no rebuild", 2, TypicalFields(7), 2, false, "", 1080, 798},
        {"no target drops the source", 2, with([](ChunkFields& f) { f.hasTarget = 0; }), 2, false, "-", 1080, 798},
        {"1000 x 532 is off the aspect", 2, with([](ChunkFields& f) { f.width = 1000, f.height = 532; }), 2, false, "",
         720, 532},
        {"0 x 0 is kept as it is", 2, with([](ChunkFields& f) { f.width = 0, f.height = 0; }), 2, false, "", 0, 0},
    };
    for (const FieldCase& c : cases) {
        auto plug = MakePlug();
        AlvemorneTestAccess::SetAccent(*plug, c.priorAccent);
        ASSERT_GT(plug->UnserializeState(ToChunk(WriteChunkBytes(c.fields)), 0), 0) << c.name;
        EXPECT_EQ(plug->GetAccentIndex(), c.accent) << c.name;
        // Taking the request also clears it, so this can be asked once per restore.
        EXPECT_EQ(AlvemorneTestAccess::TakeRebuildRequest(*plug), c.rebuild) << c.name;
        const std::string source = c.source.empty() ? c.fields.source : c.source == "-" ? "" : c.source;
        EXPECT_EQ(plug->GetTargetSource(), source) << c.name;
        EXPECT_EQ(plug->GetRestoredEditorWidth(), c.width) << c.name;
        EXPECT_EQ(plug->GetRestoredEditorHeight(), c.height) << c.name;
        // A size of 0 x 0 is restored as such, but what the framework then stores is not checked.
        if (c.width > 0) {
            EXPECT_EQ(plug->GetEditorWidth(), c.width) << c.name << ": the framework's stored size";
        }
    }
}

TEST(StateChunkFields, TheStoredEditorSizeIncludesTheScreenScale) {
    auto plug = MakePlug();
    AlvemorneTestAccess::SetScreenScale(*plug, 2.0f);
    ASSERT_GT(plug->UnserializeState(ToChunk(WriteChunkBytes(TypicalFields(7))), 0), 0);
    // The framework keeps the size in screen pixels: 1080 x 2 = 2160 and 798 x 2 = 1596. The save
    // below has to take the scale out again, or the window would grow with each save and restore.
    EXPECT_EQ(plug->GetEditorWidth(), 2160);
    EXPECT_EQ(plug->GetEditorHeight(), 1596);
    const iplug::IByteChunk out = Save(*plug);
    EXPECT_EQ(Int32At(out, 12), 1080) << "saved without the screen scale";
    EXPECT_EQ(Int32At(out, 16), 798);
}

TEST(StateChunkFields, AFactoryPresetKeepsAccentAndRestoredSizeButSetsTheEditorSize) {
    auto plug = MakePlug();
    // While this flag is set the restore counts as the choice of a factory preset, so the user's
    // accent and the remembered window size must not be replaced by the chunk's.
    AlvemorneTestAccess::SetApplyingFactoryPreset(*plug, true);
    ChunkFields f = TypicalFields(5);
    f.accent = 1;
    ASSERT_GT(plug->UnserializeState(ToChunk(WriteChunkBytes(f)), 0), 0);
    // 5 is the accent of a fresh instance; the chunk's 1 was ignored. The restored width likewise
    // stays at 0.
    EXPECT_EQ(plug->GetAccentIndex(), 5);
    EXPECT_FALSE(AlvemorneTestAccess::TakeRebuildRequest(*plug));
    EXPECT_EQ(plug->GetRestoredEditorWidth(), 0);
    EXPECT_EQ(plug->GetEditorWidth(), 1080);
    EXPECT_EQ(plug->GetEditorHeight(), 798);
}

TEST(StateChunkFields, ARestoreStartsTheModifiedTrackingAfresh) {
    auto plug = MakePlug();
    // The flag starts out true so that the cleared value in the chunk makes a visible difference.
    AlvemorneTestAccess::SetPresetModified(*plug, true);
    ChunkFields f = TypicalFields(7);
    f.modified = 0;
    ASSERT_GT(plug->UnserializeState(ToChunk(WriteChunkBytes(f)), 0), 0);
    EXPECT_TRUE(AlvemorneTestAccess::PresetSnapshotRequested(*plug));
    // The modified flag follows both texts, hence their lengths in the offset.
    EXPECT_EQ(Int32At(Save(*plug), 684 + int(f.source.size() + f.presetName.size())), 0) << "modified cleared";
}

TEST(StateChunkFields, PlainParameterDataWithoutTheTagRestoresTheParametersOnly) {
    auto plug = MakePlug();
    double values[kNumParams];
    AwayFromDefaults(values);
    iplug::IByteChunk plain;
    for (double v : values) plain.Put(&v);
    const Observed before = Observe(*plug);
    // The chunk is nothing but 56 doubles, 448 bytes, and all of it must be read. The target, the
    // accent and the pending restore stay as they were.
    ASSERT_EQ(plug->UnserializeState(plain, 0), plain.Size());
    const Observed after = Observe(*plug);
    for (int i = 0; i < kNumParams; ++i) EXPECT_EQ(after.params[i], values[i]) << "parameter " << i;
    ExpectCurves(after.published, before.published, "target untouched");
    EXPECT_EQ(after.accent, before.accent);
    EXPECT_FALSE(after.restoredPending);
}

TEST(StateChunkFields, AShortOrDamagedPlainBlockChangesNothing) {
    double values[kNumParams];
    AwayFromDefaults(values);
    iplug::IByteChunk whole;
    for (double v : values) whole.Put(&v);
    struct Case {
        const char* name;
        iplug::IByteChunk chunk;
    };
    std::vector<Case> cases;
    // The lengths are 440 bytes (one value short), 447 (one byte short) and 83 (ends inside a
    // value). None may be taken as a partial set.
    for (int bytes : {8 * (kNumParams - 1), 8 * kNumParams - 1, 8 * 10 + 3}) {
        iplug::IByteChunk cut = whole;
        cut.Resize(bytes);
        cases.push_back({"cut", cut});
    }
    for (double bad : {kNaN, kInf}) {
        iplug::IByteChunk c;
        for (int i = 0; i < kNumParams; ++i) {
            // The bad value sits at index 40 with valid ones before it. A restore that set each
            // parameter as it read it would already have changed 40 of them.
            const double v = i == 40 ? bad : values[i];
            c.Put(&v);
        }
        cases.push_back({"not finite", c});
    }
    for (const Case& c : cases) {
        auto plug = MakePlug();
        const Observed before = Observe(*plug);
        const iplug::IByteChunk saved = Save(*plug);
        // The -1 alone is not enough: the two checks after it show that neither the observed state
        // nor the saved bytes moved.
        EXPECT_EQ(plug->UnserializeState(c.chunk, 0), -1) << c.name << ", " << c.chunk.Size() << " bytes";
        EXPECT_TRUE(Observe(*plug) == before) << c.name << ", " << c.chunk.Size() << " bytes: no parameter changed";
        EXPECT_TRUE(Save(*plug).IsEqual(saved)) << c.name << ", " << c.chunk.Size() << " bytes";
    }
}

// --- Damaged chunks ---

struct Damage {
    std::string name;
    std::vector<uint8_t> bytes;
};

std::vector<Damage> DamagedChunks() {
    std::vector<Damage> out;
    const ChunkFields good = TypicalFields(7);
    const std::vector<uint8_t> whole = WriteChunkBytes(good);
    // Every length from 0 up to one byte short of the whole is tried, so each field is cut at each
    // of its bytes. The first cuts do not even hold the tag and are also too short for plain
    // parameter data.
    for (size_t n = 0; n < whole.size(); ++n)
        out.push_back({"cut after " + std::to_string(n) + " bytes", {whole.begin(), whole.begin() + long(n)}});
    // These versions end with different fields, so losing the last byte exercises a different
    // final read in each layout.
    for (int v : {1, 4, 5, 6}) {
        const std::vector<uint8_t> older = WriteChunkBytes(TypicalFields(v));
        out.push_back({"version " + std::to_string(v) + " missing its last byte", {older.begin(), older.end() - 1}});
    }
    // Each chunk differs from a good one in one respect, so a rejection can come only from the
    // change that the name describes.
    auto changed = [&](std::string name, auto change) {
        ChunkFields f = good;
        change(f);
        out.push_back({std::move(name), WriteChunkBytes(f)});
    };
    for (int32_t v : {0, -1, 8, 1000, std::numeric_limits<int32_t>::min()})
        changed("unknown version " + std::to_string(v), [v](ChunkFields& f) { f.version = v; });
    // The length field is set apart from the text. Added to an offset, the largest 32-bit value
    // would overflow an int, so the length must be compared with the bytes that remain.
    changed("huge source length", [](ChunkFields& f) { f.sourceLength = std::numeric_limits<int32_t>::max(); });
    // The text begins at byte 124, so a length equal to the whole chunk reaches 124 bytes past its
    // end.
    changed("source length one past the end", [&](ChunkFields& f) { f.sourceLength = int32_t(whole.size()); });
    changed("huge preset name length", [](ChunkFields& f) { f.presetNameLength = std::numeric_limits<int32_t>::max(); });
    // At eight bytes per value this count does not fit in 32 bits once multiplied.
    changed("huge count", [](ChunkFields& f) { f.count = std::numeric_limits<int32_t>::max(); });
    // Count 40 announces eight values more than the usual 32, another 64 bytes, and no extra
    // values are supplied for them.
    changed("count past the data", [](ChunkFields& f) { f.count = 40; });
    changed("NaN in the first curve", [](ChunkFields& f) { f.first[3] = kNaN; });
    changed("infinity in the second curve", [](ChunkFields& f) { f.second[11] = kInf; });
    changed("-infinity in parameter 5", [](ChunkFields& f) { f.params[5] = -kInf; });
    changed("NaN in parameter 40", [](ChunkFields& f) { f.params[40] = kNaN; });
    // The numbers are checked even when the chunk says it has no target, so a curve that would not
    // be used can still make it invalid.
    changed("NaN in a curve without a target", [](ChunkFields& f) { f.hasTarget = 0, f.first[0] = kNaN; });
    // The four texts break UTF-8 in different ways: 0xFF never occurs in it, C0 80 is a two-byte
    // form of zero, E2 80 lacks its third byte, and ED A0 80 encodes the surrogate U+D800.
    changed("source not UTF-8 (lone 0xFF)", [](ChunkFields& f) { f.source = "Mix\xFF.wav"; });
    changed("source not UTF-8 (overlong NUL)", [](ChunkFields& f) { f.source = "A\xC0\x80"; });
    changed("preset name cut inside a character", [](ChunkFields& f) { f.presetName = "Air \xE2\x80"; });
    changed("preset name a surrogate", [](ChunkFields& f) { f.presetName = "\xED\xA0\x80"; });
    return out;
}

TEST(StateChunkDamage, ADamagedChunkReportsFailureAndChangesNothing) {
    // An instance with a state of its own, different from the damaged chunks' content.
    ChunkFields prior = TypicalFields(7);
    prior.accent = 4;
    // 900 x 665 has the same aspect as 720 x 532, so the size survives the first restore and
    // differs from the damaged chunks' 1080 x 798.
    prior.width = 900, prior.height = 665;
    prior.source = "Before.wav";
    prior.presetName = "Before";
    for (int i = 0; i < kBandCount; ++i) prior.first[i] = prior.second[i] = 0.75;
    for (int i = 0; i < kNumParams; ++i) prior.params[i] = MakePlug()->GetParam(i)->GetDefault();
    const std::vector<uint8_t> priorBytes = WriteChunkBytes(prior);

    for (const Damage& d : DamagedChunks()) {
        auto plug = MakePlug();
        ASSERT_GT(plug->UnserializeState(ToChunk(priorBytes), 0), 0);
        // Restoring the prior state changes the accent from 5 to 4 and may itself request a
        // rebuild. Taking that request first means one found later belongs to the damaged chunk.
        AlvemorneTestAccess::TakeRebuildRequest(*plug);
        const Observed before = Observe(*plug);
        EXPECT_EQ(plug->UnserializeState(ToChunk(d.bytes), 0), -1) << d.name;
        EXPECT_TRUE(Observe(*plug) == before) << d.name << ": the instance changed";
        EXPECT_FALSE(AlvemorneTestAccess::TakeRebuildRequest(*plug)) << d.name;
    }
}

TEST(StateChunkDamage, TextsRestoreUpToAZeroByteAndANegativeLengthIsEmpty) {
    ChunkFields f = TypicalFields(7);
    f.source = "";
    // A negative length counts as zero: the source is empty and the next field follows directly
    // after the length.
    f.sourceLength = -5;
    auto plug = MakePlug();
    ASSERT_GT(plug->UnserializeState(ToChunk(WriteChunkBytes(f)), 0), 0);
    EXPECT_EQ(plug->GetTargetSource(), "");

    f = TypicalFields(7);
    // The length 12 covers the zero byte and "dropped" behind it. All twelve bytes are in the
    // chunk, but the name ends at the zero.
    f.presetName = std::string("Kept\0dropped", 12);
    ASSERT_GT(plug->UnserializeState(ToChunk(WriteChunkBytes(f)), 0), 0);
    EXPECT_EQ(plug->GetCurrentPresetName(), "Kept");
}

// --- The restore and the audio thread ---

TEST(StateChunkConcurrency, TheAudioThreadNeverSeesAHalfRestoredParameter) {
    // A version 5 chunk holds 6 dB for a limit that restores as 50 %; the instance holds 80 %.
    // On the way the naive restore passes through the default (100) and the dB value (6).
    ChunkFields f = TypicalFields(5);
    f.params[kParamMaxBoost] = 12;
    f.params[kParamLowMaxBoost] = 6;
    const iplug::IByteChunk chunk = ToChunk(WriteChunkBytes(f));
    // The instance is shared by two threads: this one restores while the other reads one limit
    // without pause, as an audio thread would.
    auto plug = MakePlug();
    plug->GetParam(kParamLowMaxBoost)->Set(80);
    std::atomic<bool> stop{false};
    std::atomic<long> seenOther{0}, reads{0};
    std::thread audio([&] {
        while (!stop.load()) {
            const double v = plug->GetParam(kParamLowMaxBoost)->Value();
            // Exact comparison works because 80 and 50 are exact doubles. Any other value is an
            // intermediate step of the restore that has leaked out.
            if (v != 80 && v != 50) seenOther.fetch_add(1);
            reads.fetch_add(1);
        }
    });
    while (reads.load() == 0) std::this_thread::yield();
    // Enough restores, and enough reads among them, whatever the scheduler does.
    for (long round = 0; round < 100000 && (round < 3000 || reads.load() < 20000); ++round) {
        // Going back to 80 makes each round a real change from 80 to 50; otherwise only the first
        // restore could show an intermediate value.
        plug->GetParam(kParamLowMaxBoost)->Set(80);
        ASSERT_GT(plug->UnserializeState(chunk, 0), 0);
    }
    stop = true;
    audio.join();
    EXPECT_EQ(seenOther.load(), 0) << "values other than the old and the restored one were seen";
}

TEST(StateChunkConcurrency, ASaveNeverWritesATornTargetWhileBlocksPublish) {
    auto plug = MakePlug();
    plug->OnReset();
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        double balance[kBandCount];
        for (int k = 0; !stop.load(); ++k) {
            // Every band gets the same number, and it changes with each block from 0 to 49. A save
            // that mixed two targets would therefore hold two different numbers.
            std::fill(balance, balance + kBandCount, double(k % 50));
            AlvemorneTestAccess::HandOverLoadedTarget(*plug, balance);
            RunBlock(*plug);
        }
    });
    int torn = 0;
    for (int round = 0; round < 300; ++round) {
        const iplug::IByteChunk out = Save(*plug);
        // With default parameters the user curve is flat zero: both curves are one number.
        const double v = DoubleAt(out, 24);
        // A target handed over this way has no source text, so the second curve starts at 316.
        // Every band of both curves is compared with band 0 of the first.
        for (int i = 0; i < kBandCount; ++i)
            if (DoubleAt(out, 24 + 8 * i) != v || DoubleAt(out, 316 + 8 * i) != v) ++torn;
    }
    stop = true;
    audio.join();
    EXPECT_EQ(torn, 0);
}

// --- Saves while the host is not processing ---

TEST(StateChunkPendingTargets, ASaveStoresTheTargetTheUiSideJustHandedOver) {
    struct PendingCase {
        const char* name;
        // A plain function pointer is enough, since the lambdas below capture nothing.
        void (*act)(Alvemorne&, const double*);
        bool present;
        // If false, the expected curves are those of a default Curves object, which is what a
        // cleared target has to save.
        bool fromBalance;
    };
    const PendingCase cases[] = {
        {"target loaded", [](Alvemorne& p, const double* b) { AlvemorneTestAccess::HandOverLoadedTarget(p, b); },
         true, true},
        {"learned from a file",
         [](Alvemorne& p, const double* b) { AlvemorneTestAccess::HandOverReferenceResult(p, b, "Ref.wav"); }, true,
         true},
        {"target cleared", [](Alvemorne& p, const double*) { p.RequestClearTarget(); }, false, false},
        {"version 1 chunk restored",
         [](Alvemorne& p, const double* b) {
             ChunkFields f = TypicalFields(1);
             // The chunk carries the instance's current parameters, so the restore changes the
             // target and leaves the user curve alone.
             for (int i = 0; i < kNumParams; ++i) f.params[i] = p.GetParam(i)->Value();
             std::copy(b, b + kBandCount, f.first);
             p.UnserializeState(ToChunk(WriteChunkBytes(f)), 0);
         },
         true, true},
    };
    double balance[kBandCount];
    for (int i = 0; i < kBandCount; ++i) balance[i] = 4.0 - 0.7 * i;
    for (const PendingCase& c : cases) {
        // A running instance with a target and a user curve, then the host stops processing.
        auto plug = MakePlug();
        ASSERT_GT(plug->UnserializeState(ToChunk(WriteChunkBytes(TypicalFields(7))), 0), 0);
        plug->OnReset();
        RunBlock(*plug);

        // No block runs between this action and the save, so the save must work out the pending
        // target itself and not write what the engine last published.
        c.act(*plug, balance);
        double now[kNumParams];
        // The parameters are read after the action, because the expected curve depends on those in
        // force when the state is saved.
        for (int i = 0; i < kNumParams; ++i) now[i] = plug->GetParam(i)->Value();
        CurveSnapshot::Curves want;
        if (c.fromBalance) want = AppliedBalance(balance, now, plug->GetSampleRate());
        const iplug::IByteChunk before = Save(*plug);
        // The source differs from case to case, so its length is read from the save. With
        // "Ref.wav", 7 bytes, the second curve starts at 323.
        const int n = Int32At(before, 120);
        EXPECT_EQ(Int32At(before, 20), c.present ? 1 : 0) << c.name;
        for (int i = 0; i < kBandCount; ++i) {
            EXPECT_NEAR(DoubleAt(before, 24 + 8 * i), want.first[i], kFormula) << c.name << ": first curve " << i;
            EXPECT_NEAR(DoubleAt(before, 316 + n + 8 * i), want.second[i], kFormula) << c.name << ": second curve " << i;
        }
        RunBlock(*plug);
        // Here the comparison is exact to the byte: what the save worked out without the engine
        // and what the engine then publishes must be the same doubles, or a project would change
        // merely by being played.
        EXPECT_TRUE(Save(*plug).IsEqual(before)) << c.name << ": the save after the next block agrees";
    }
}

} // namespace
} // namespace statetest

namespace statetest {
namespace {

TEST(StateChunkFactoryPresets, EachFactoryPresetRestoresWholeAndSavesAsVersion7) {
    for (const auto& preset : alvemorne::offline::FactoryPresets()) {
        auto plug = MakePlug();
        // The flag is set only around the restore, as when a factory preset is chosen, and is
        // cleared before the instance is saved.
        AlvemorneTestAccess::SetApplyingFactoryPreset(*plug, true);
        const iplug::IByteChunk chunk = ToChunk(preset.mState);
        ASSERT_EQ(plug->UnserializeState(chunk, 0), chunk.Size()) << preset.mName;
        AlvemorneTestAccess::SetApplyingFactoryPreset(*plug, false);
        // Whatever unit the preset's state stores, after the restore each limit has to lie within
        // 0 to 100.
        for (int j = kParamLowMaxBoost; j <= kParamAirMaxCut; ++j) {
            const double v = plug->GetParam(j)->Value();
            EXPECT_TRUE(v >= 0 && v <= 100) << preset.mName << ": per-band limit " << j << " in percent";
        }
        const iplug::IByteChunk saved = Save(*plug);
        EXPECT_EQ(Int32At(saved, 4), 7) << preset.mName;
        // A new instance takes the saved state without the factory flag, so it goes through the
        // ordinary restore and must save the same bytes again.
        auto again = MakePlug();
        EXPECT_EQ(again->UnserializeState(saved, 0), saved.Size()) << preset.mName;
        EXPECT_TRUE(Save(*again).IsEqual(saved)) << preset.mName;
    }
}

} // namespace
} // namespace statetest
