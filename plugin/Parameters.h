// The 56 host-visible parameters: one table that the plug-in, the state chunk, the editor,
// the tools and the tests all read.
#pragma once

#include "EngineSettings.h"

#include <array>
#include <string>

namespace alvemorne::plugin {

enum EParams {
    kParamAmount = 0,
    kParamSpeed,
    kParamAnalysisThreshold,
    kParamMaxBoost,
    kParamMaxCut,
    kParamLowTarget,
    kParamLowFreq,
    kParamLowOn,
    kParamBodyTarget,
    kParamBodyFreq,
    kParamBodyOn,
    kParamPresenceTarget,
    kParamPresenceFreq,
    kParamPresenceOn,
    kParamAirTarget,
    kParamAirFreq,
    kParamAirOn,
    kParamHPFreq,
    kParamHPOn,
    kParamLPFreq,
    kParamLPOn,
    kParamOutput,
    kParamBypass,
    kParamTilt,
    kParamUnusedAutoGain, // read by nothing; keeps every later index and the chunk layout
    kParamRangeLow,
    kParamRangeHigh,
    kParamPreEQ1Gain,
    kParamPreEQ1Freq,
    kParamPreEQ1Q,
    kParamPreEQ1On,
    kParamPreEQ2Gain,
    kParamPreEQ2Freq,
    kParamPreEQ2Q,
    kParamPreEQ2On,
    kParamPreEQ3Gain,
    kParamPreEQ3Freq,
    kParamPreEQ3Q,
    kParamPreEQ3On,
    kParamPreEQ4Gain,
    kParamPreEQ4Freq,
    kParamPreEQ4Q,
    kParamPreEQ4On,
    kParamPreEQ1Shelf,
    kParamPreEQ4Shelf,
    kParamPreEQRespect,
    kParamLowMaxBoost,
    kParamLowMaxCut,
    kParamBodyMaxBoost,
    kParamBodyMaxCut,
    kParamPresenceMaxBoost,
    kParamPresenceMaxCut,
    kParamAirMaxBoost,
    kParamAirMaxCut,
    kParamHPSlope,
    kParamLPSlope,
    kNumParams
};

enum class ParamKind {
    Number,    // linear unless the shape says otherwise
    Frequency, // label "Hz", exponential shape
    Switch,    // "off" / "on"
    List,      // the six filter slopes
};

enum class ParamShape { Linear, Exp };

struct ParamSpec {
    std::string name;
    ParamKind kind = ParamKind::Number;
    double defaultValue = 0;
    double minValue = 0;
    double maxValue = 1;
    double step = 1;
    std::string label;
    ParamShape shape = ParamShape::Linear;
    bool canAutomate = true;
};

struct MacroBandDefaults {
    const char* name;
    double freqHz, minHz, maxHz;
};
// The default frequencies are the engine's (EngineSettings), the one definition.
inline constexpr MacroBandDefaults kMacroBandDefaults[4] = {{"Low", EngineSettings{}.macroBands[0].freqHz, 60, 300},
                                                            {"Body", EngineSettings{}.macroBands[1].freqHz, 150, 800},
                                                            {"Presence", EngineSettings{}.macroBands[2].freqHz, 1000, 6000},
                                                            {"Air", EngineSettings{}.macroBands[3].freqHz, 6000, 16000}};

struct PreEqDefaults {
    double freqHz, q;
};
inline constexpr PreEqDefaults kPreEqDefaults[4] = {
    {EngineSettings{}.preEqBands[0].freqHz, EngineSettings{}.preEqBands[0].q},
    {EngineSettings{}.preEqBands[1].freqHz, EngineSettings{}.preEqBands[1].q},
    {EngineSettings{}.preEqBands[2].freqHz, EngineSettings{}.preEqBands[2].q},
    {EngineSettings{}.preEqBands[3].freqHz, EngineSettings{}.preEqBands[3].q}};

inline constexpr const char* kSlopeTexts[6] = {"6 dB/oct",  "12 dB/oct", "18 dB/oct",
                                               "24 dB/oct", "36 dB/oct", "48 dB/oct"};

// The whole table, built once on first use. Any thread after the first call.
const std::array<ParamSpec, kNumParams>& ParamTable();

// Index of the parameter whose host name is `name`, or -1.
int FindParam(const std::string& name);

// The engine snapshot for a full set of plain parameter values. Never allocates.
EngineSettings MakeEngineSettings(const double values[kNumParams]);

} // namespace alvemorne::plugin
