// The parameter table and the mapping from plain values to the engine snapshot.
#include "Parameters.h"

#include "BandTables.h"

#include <algorithm>
#include <cmath>

namespace alvemorne::plugin {

namespace {

// Shape and canAutomate keep their ParamSpec defaults, linear and automatable, so an entry that
// needs otherwise is changed after this call, as the Pre-EQ Q entries are.
ParamSpec Number(std::string name, double def, double lo, double hi, double step, std::string label) {
    return {std::move(name), ParamKind::Number, def, lo, hi, step, std::move(label)};
}

ParamSpec Frequency(std::string name, double def, double lo, double hi) {
    return {std::move(name), ParamKind::Frequency, def, lo, hi, 0.1, "Hz", ParamShape::Exp};
}

// The value is stored as 0 or 1; MakeEngineSettings reads a switch as on from 0.5 upwards.
ParamSpec Switch(std::string name, bool on) { return {std::move(name), ParamKind::Switch, on ? 1.0 : 0.0, 0, 1, 1, ""}; }

// The parameter holds a position in kFilterSlopesDbPerOct, not a slope in dB. The search has no
// end check, so the table must keep an entry of 12 or more. With slopes 6, 12, 18 and so on, the
// default is position 1.
ParamSpec SlopeList(std::string name) {
    // The default is the first slope of at least 12 dB/oct.
    int def = 0;
    while (kFilterSlopesDbPerOct[def] < 12) ++def;
    return {std::move(name), ParamKind::List, double(def), 0, kFilterSlopeCount - 1, 1, ""};
}

// Fills each slot by its EParams index, so the order of the lines here is free. A new enum entry
// needs its own line, or it stays a nameless 0 to 1 parameter.
std::array<ParamSpec, kNumParams> BuildTable() {
    std::array<ParamSpec, kNumParams> t;
    t[kParamAmount] = Number("Amount", 50, 0, 100, 1, "%");
    t[kParamSpeed] = Number("Speed", 50, 0, 100, 1, "%");
    t[kParamAnalysisThreshold] = Number("Analysis Threshold", -40, -70, -10, 0.5, "dB");
    t[kParamMaxBoost] = Number("Max Boost", 6, 0, 12, 0.5, "dB");
    t[kParamMaxCut] = Number("Max Cut", 9, 0, 18, 0.5, "dB");
    for (int k = 0; k < 4; ++k) {
        const MacroBandDefaults& b = kMacroBandDefaults[k];
        const std::string name = b.name;
        // Target, Freq and On repeat every three entries in EParams, in band order: k = 2 gives
        // kParamLowTarget + 6, which is kParamPresenceTarget. Reordering the enum breaks this
        // arithmetic and its mirror in MakeEngineSettings.
        t[kParamLowTarget + 3 * k] = Number(name + " Target", 0, -18, 18, 0.5, "dB");
        t[kParamLowFreq + 3 * k] = Frequency(name + " Freq", b.freqHz, b.minHz, b.maxHz);
        t[kParamLowOn + 3 * k] = Switch(name + " On", true);
        // The band limits sit in a later block of pairs, hence the step of two. They are
        // percentages of the global Max Boost and Max Cut, not dB.
        t[kParamLowMaxBoost + 2 * k] = Number(name + " Max Boost", 100, 0, 100, 1, "%");
        t[kParamLowMaxCut + 2 * k] = Number(name + " Max Cut", 100, 0, 100, 1, "%");
    }
    t[kParamHPFreq] = Frequency("HP Freq", 20, 20, 1000);
    t[kParamHPOn] = Switch("HP On", true);
    t[kParamLPFreq] = Frequency("LP Freq", 20000, 1000, 20000);
    t[kParamLPOn] = Switch("LP On", true);
    t[kParamOutput] = Number("Output", 0, -24, 24, 0.1, "dB");
    t[kParamBypass] = Switch("Bypass", false);
    t[kParamTilt] = Number("Tilt", 0, -6, 6, 0.1, "dB/oct");
    t[kParamUnusedAutoGain] = Switch("Unused (was Auto Gain)", false);
    t[kParamUnusedAutoGain].canAutomate = false;
    t[kParamRangeLow] = Frequency("Range Low", 20, 20, 20000);
    t[kParamRangeHigh] = Frequency("Range High", 20000, 20, 20000);
    for (int m = 0; m < 4; ++m) {
        const std::string name = "Pre-EQ " + std::to_string(m + 1);
        // Each Pre-EQ band takes four consecutive entries: m = 2 gives kParamPreEQ1Gain + 8, which
        // is kParamPreEQ3Gain.
        t[kParamPreEQ1Gain + 4 * m] = Number(name + " Gain", 0, -12, 12, 0.1, "dB");
        t[kParamPreEQ1Freq + 4 * m] = Frequency(name + " Freq", kPreEqDefaults[m].freqHz, 20, 20000);
        t[kParamPreEQ1Q + 4 * m] = Number(name + " Q", kPreEqDefaults[m].q, 0.3, 10, 0.01, "");
        t[kParamPreEQ1Q + 4 * m].shape = ParamShape::Exp;
        t[kParamPreEQ1On + 4 * m] = Switch(name + " On", true);
    }
    // Only the first and last Pre-EQ bands have a shelf switch; its default is read from
    // EngineSettings so the two cannot drift apart.
    t[kParamPreEQ1Shelf] = Switch("Pre-EQ 1 Shelf", EngineSettings{}.preEqBands[0].shelf);
    t[kParamPreEQ4Shelf] = Switch("Pre-EQ 4 Shelf", EngineSettings{}.preEqBands[3].shelf);
    t[kParamPreEQRespect] = Number("Pre-EQ Respect", 50, 0, 100, 1, "%");
    t[kParamPreEQRespect].canAutomate = false;
    t[kParamHPSlope] = SlopeList("HP Slope");
    t[kParamLPSlope] = SlopeList("LP Slope");
    return t;
}

// With six slopes, 2.9 gives entry 2, -1 gives entry 0 and 9 gives entry 5. NaN passes through
// both trunc and clamp, so it is caught before the cast, where converting it to int would be
// undefined.
int SlopeFromIndex(double value) {
    // Truncated, then kept inside the table.
    const double i = std::clamp(std::trunc(value), 0.0, double(kFilterSlopeCount - 1));
    return kFilterSlopesDbPerOct[std::isnan(i) ? 0 : static_cast<int>(i)];
}

} // namespace

const std::array<ParamSpec, kNumParams>& ParamTable() {
    // The first call allocates the names and labels; later calls only return the reference.
    static const std::array<ParamSpec, kNumParams> table = BuildTable();
    return table;
}

// The match is exact, including case and spaces, so renaming an entry in BuildTable also changes
// what callers must pass.
int FindParam(const std::string& name) {
    const auto& t = ParamTable();
    for (int i = 0; i < kNumParams; ++i)
        if (t[i].name == name) return i;
    return -1;
}

// Expects plain values in EParams order, not normalised ones. Only the two slopes are forced into
// range here; other numbers pass through as given. Bypass is not part of the snapshot.
EngineSettings MakeEngineSettings(const double v[kNumParams]) {
    EngineSettings s;
    s.amount = v[kParamAmount] / 100.0;
    s.speed = v[kParamSpeed] / 100.0;
    s.thresholdDb = v[kParamAnalysisThreshold];
    s.maxBoostDb = v[kParamMaxBoost];
    s.maxCutDb = v[kParamMaxCut];
    for (int k = 0; k < 4; ++k) {
        auto& b = s.macroBands[k];
        b.freqHz = v[kParamLowFreq + 3 * k];
        b.targetDb = v[kParamLowTarget + 3 * k];
        b.on = v[kParamLowOn + 3 * k] >= 0.5;
        // The band's percentage scales the global limit: 50 % of a Max Boost of 6 dB gives 3 dB,
        // and 100 % leaves the global limit as it is.
        b.maxBoostDb = v[kParamLowMaxBoost + 2 * k] * v[kParamMaxBoost] / 100.0;
        b.maxCutDb = v[kParamLowMaxCut + 2 * k] * v[kParamMaxCut] / 100.0;
    }
    s.hpOn = v[kParamHPOn] >= 0.5;
    s.hpFreqHz = v[kParamHPFreq];
    s.lpOn = v[kParamLPOn] >= 0.5;
    s.lpFreqHz = v[kParamLPFreq];
    s.hpSlope = SlopeFromIndex(v[kParamHPSlope]);
    s.lpSlope = SlopeFromIndex(v[kParamLPSlope]);
    s.outputDb = v[kParamOutput];
    s.tiltDbPerOct = v[kParamTilt];
    s.rangeLowHz = v[kParamRangeLow];
    s.rangeHighHz = v[kParamRangeHigh];
    for (int m = 0; m < 4; ++m) {
        auto& p = s.preEqBands[m];
        p.freqHz = v[kParamPreEQ1Freq + 4 * m];
        p.gainDb = v[kParamPreEQ1Gain + 4 * m];
        p.q = v[kParamPreEQ1Q + 4 * m];
        p.on = v[kParamPreEQ1On + 4 * m] >= 0.5;
    }
    s.preEqBands[0].shelf = v[kParamPreEQ1Shelf] >= 0.5;
    s.preEqBands[3].shelf = v[kParamPreEQ4Shelf] >= 0.5;
    s.preEqRespect = v[kParamPreEQRespect] / 100.0;
    return s;
}

} // namespace alvemorne::plugin
