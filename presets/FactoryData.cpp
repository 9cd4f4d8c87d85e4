/*
 * Turns built-in target texts and preset specs into the same records that the text readers
 * produce. For a preset, the spec's values are laid over the parameter defaults, its target's
 * curves are computed under those values, and the result is written as a state chunk, wrapped in
 * preset text and parsed back. Presets refer to targets by name, so renaming a target means
 * changing the spec too. The preset list is built once and kept, while the targets are parsed
 * again on each call.
 */
#include "FactoryData.h"

#include "AccentColours.h"
#include "IByteChunk.h"
#include "Curves.h"
#include "Parameters.h"
#include "PresetFolders.h"
#include "StateChunkFormat.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <sstream>

namespace alvemorne::offline {

using namespace alvemorne::plugin;

// The closing null pointer ends the loop in FactoryTargets, so new texts go before it. Each text
// holds a header line, a name line and twelve balance values on one line.
const char* const kFactoryTargetTexts[] = {
    "Alvemorne target 1\nname=Female speech\nbalance=-10.973 1.316 2.213 2.973 4.772 5.145 -0.022 -5.152 -9.929 "
    "-11.856 -10.865 -22.032\n",
    "Alvemorne target 1\nname=Female vocals pop\nbalance=-16.951 -3.814 2.559 2.690 0.768 1.600 1.708 -3.106 "
    "-6.219 -6.482 -5.313 -14.984\n",
    "Alvemorne target 1\nname=Female vocals rock\nbalance=-28.622 -16.667 -3.687 -0.241 1.455 5.930 3.156 -0.623 "
    "-5.990 -7.389 -7.231 -20.129\n",
    "Alvemorne target 1\nname=Male speech\nbalance=-1.322 1.174 2.931 6.236 5.584 2.962 -0.038 -7.165 -10.511 "
    "-9.760 -10.371 -23.382\n",
    "Alvemorne target 1\nname=Male vocals pop\nbalance=-16.209 -3.047 1.036 0.548 5.059 3.928 1.613 -4.560 -7.625 "
    "-7.506 -8.378 -15.707\n",
    "Alvemorne target 1\nname=Male vocals rock\nbalance=-27.419 -14.612 -3.615 -0.955 0.706 0.882 4.623 2.649 "
    "-3.017 -5.567 -11.852 -28.264\n",
    nullptr,
};

namespace {

// Factory presets keep the layout they were made in; the state reader migrates it.
constexpr int32_t kFactoryChunkVersion = 5;
// Version 5 stores parameters 24..53; HP Slope and LP Slope come later and take their defaults.
constexpr int kFactoryParamCount = kParamAirMaxCut + 1;

// One override: the index is a position in the full parameter array, so the order of entries in a
// table does not matter as long as no index appears twice.
struct ParamValue {
    int index;
    double value; // as stored, in the parameter's own unit
};

struct FactoryPresetSpec {
    const char* name;
    // The proportions must stay within 0.01 of the editor's aspect, or ParseState puts the base
    // size in their place; 720 / 532 and 540 / 399 both come to about 1.353.
    int32_t editorWidth, editorHeight; // the window these presets were saved with
    const char* targetName; // the factory target it steers towards; null for the balanced target
    std::span<const ParamValue> values; // every parameter not named holds its default
};

// Version 5 holds the per-band limits in dB, not in percent of the global limit.
constexpr ParamValue kAudienceMics[] = {
    {kParamAmount, 82.87417763157896},  {kParamSpeed, 81.13839285714283},
    {kParamHPFreq, 145.644646838553},   {kParamLPFreq, 13534.0916093627},
    {kParamRangeLow, 191.6116989448987}, {kParamRangeHigh, 11878.713100165232},
    {kParamLowMaxBoost, 12},            {kParamLowMaxCut, 18},
    {kParamBodyMaxBoost, 12},           {kParamBodyMaxCut, 18},
    {kParamPresenceMaxBoost, 12},       {kParamPresenceMaxCut, 18},
    {kParamAirMaxBoost, 12},            {kParamAirMaxCut, 18},
};

// The state reader turns the band limits into percent of the global limit of the same direction. A
// low boost of 1 dB against the global 6.048 dB becomes about 16.5 percent; a presence boost of 12
// dB would be 198 percent and is held at 100. Changing the global limits here therefore shifts the
// band percentages as well.
constexpr ParamValue kLiveVocals[] = {
    {kParamAmount, 86.4922950142309},
    {kParamSpeed, 100.0},
    {kParamAnalysisThreshold, -42.95720672607422},
    {kParamMaxBoost, 6.047986711774557},
    {kParamMaxCut, 10.813891819545201},
    {kParamLowFreq, 194.4856959257985},
    {kParamBodyFreq, 394.5769105660356},
    {kParamPresenceTarget, -6.000000000000001},
    {kParamPresenceFreq, 1707.8394593591631},
    {kParamAirFreq, 10000.00000000001},
    {kParamHPFreq, 249.9999999999999},
    {kParamLPFreq, 12224.072287494217},
    {kParamUnusedAutoGain, 1.0},
    {kParamRangeLow, 146.41977969477244},
    {kParamRangeHigh, 12902.92831962993},
    {kParamPreEQ1Freq, 100.00000000000004},
    {kParamPreEQ2Gain, -2.9000000000000004},
    {kParamPreEQ2Freq, 368.09237117593557},
    {kParamPreEQ2Q, 2.5582426804165914},
    {kParamPreEQ3Gain, -3.0999999999999983},
    {kParamPreEQ3Freq, 1351.155434872365},
    {kParamPreEQ4Gain, 3.4000000000000012},
    {kParamPreEQ4Freq, 6192.534062502625},
    {kParamLowMaxBoost, 1.0},
    {kParamLowMaxCut, 18},
    {kParamBodyMaxBoost, 1.0},
    {kParamBodyMaxCut, 18},
    {kParamPresenceMaxBoost, 12},
    {kParamPresenceMaxCut, 18},
    {kParamAirMaxBoost, 12},
    {kParamAirMaxCut, 18},
};

const FactoryPresetSpec kFactoryPresetSpecs[] = {
    {"Audience mics", 720, 532, nullptr, kAudienceMics},
    {"Live vocals", 540, 399, "Female vocals rock", kLiveVocals},
};

// The engine's two target curves for this target under these settings, as the engine holds them
// once the target is applied at the factory data's 48 kHz.
void EngineTargetCurves(const BalanceCurve& target, const double values[kNumParams], BalanceCurve& first,
                        BalanceCurve& second) {
    // The curves depend on the preset's own parameters, so the values must be complete before this
    // call. First and second follow the same order as in TargetFromBalance, which is how a
    // restored chunk is read.
    const TargetCurves t = TargetCurvesFor(target, MakeEngineSettings(values), 48000);
    first = t.minusCurve;
    second = t.balance;
}

std::vector<std::uint8_t> FactoryChunk(const FactoryPresetSpec& spec) {
    double values[kNumParams];
    for (int i = 0; i < kNumParams; ++i) values[i] = ParamTable()[i].defaultValue;
    // Overrides come after the defaults; the other way round the defaults would wipe them out.
    for (const ParamValue& p : spec.values) values[p.index] = p.value;

    BalanceCurve first, second;
    std::string source;
    // The name must equal a factory target's name exactly: the target flag and the source text
    // below follow from the name being set, not from a match being found.
    if (spec.targetName) {
        for (const SavedTarget& target : FactoryTargets())
            if (target.mName == spec.targetName) EngineTargetCurves(target.mBalance, values, first, second);
        source = spec.targetName;
    }

    StateChunkFields f;
    f.version = kFactoryChunkVersion;
    // While mApplyingFactoryPreset is set, ApplyState leaves the accent and the remembered editor
    // size as they are; a closed editor still takes the size from the chunk.
    f.accent = kAccentDawColour;
    f.editorWidth = spec.editorWidth;
    f.editorHeight = spec.editorHeight;
    f.hasTarget = spec.targetName != nullptr;
    std::copy(first.v, first.v + kBandCount, f.firstCurve);
    std::copy(second.v, second.v + kBandCount, f.secondCurve);
    f.source = source;
    // Parameters 24 to 53 make 54 - 24 = 30 stored values. ParseState reads this count from the
    // chunk to know where the preset name begins.
    f.laterParamCount = kFactoryParamCount - kFirstParamBlockEnd;
    f.presetName = spec.name;

    iplug::IByteChunk chunk;
    WriteStateChunk(chunk, f, values);
    // The bytes are copied out because the chunk ends with this function.
    return {chunk.GetData(), chunk.GetData() + chunk.Size()};
}

} // namespace

std::vector<std::string> FactoryPresetTexts() {
    std::vector<std::string> texts;
    for (const FactoryPresetSpec& spec : kFactoryPresetSpecs)
        texts.push_back(PresetText(kPresetFormat, spec.name, FactoryChunk(spec)));
    return texts;
}

// A text that does not parse, or has no name, is left out without a message, so the list can be
// shorter than the spec table.
std::vector<SavedPreset> BuildFactoryPresets() {
    std::vector<SavedPreset> presets;
    for (const std::string& text : FactoryPresetTexts()) {
        std::istringstream in(text);
        SavedPreset preset;
        std::string error;
        if (ReadPresetText(kPresetFormat, in, preset, error, "factory preset") && !preset.mName.empty())
            presets.push_back(std::move(preset));
    }
    SortRecords(presets);
    return presets;
}

const std::vector<SavedPreset>& FactoryPresets() {
    // The first call builds the list, and the language makes that initialisation thread-safe.
    // Later calls return the same vector, so references into it stay valid while the program runs.
    static const std::vector<SavedPreset> presets = BuildFactoryPresets();
    return presets;
}

std::vector<std::string> FactoryPresetNames() {
    std::vector<std::string> names;
    for (const SavedPreset& preset : FactoryPresets()) names.push_back(preset.mName);
    return names;
}

// Each call returns a fresh copy that the caller owns. A text the reader rejects is skipped and
// the rest still load.
std::vector<SavedTarget> FactoryTargets() {
    std::vector<SavedTarget> targets;
    for (const char* const* text = kFactoryTargetTexts; *text; ++text) {
        std::istringstream in(*text);
        SavedTarget target;
        std::string error;
        if (!ReadTargetText(in, target, error, "factory target")) continue;
        // With this mark LoadTargetImpl uses the record as it stands; without it, it would try to
        // read a file at the target's path.
        target.mFactory = true;
        targets.push_back(std::move(target));
    }
    SortRecords(targets);
    return targets;
}

} // namespace alvemorne::offline
