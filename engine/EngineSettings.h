// The plain snapshot of everything the engine reads from the parameters.
#pragma once

#include <cstdint>

namespace alvemorne {

struct EngineSettings {
    struct MacroBand {
        double freqHz = 1000;
        double targetDb = 0;
        bool on = true;
        double maxBoostDb = 12; // already scaled from the band's percent parameter
        double maxCutDb = 18;
        bool operator==(const MacroBand&) const = default;
    };
    struct PreEqBand {
        double freqHz = 1000;
        double gainDb = 0;
        double q = 1;
        bool on = true;
        bool shelf = false; // only bands 1 (low shelf) and 4 (high shelf) use it
        bool operator==(const PreEqBand&) const = default;
    };

    double amount = 0;       // 0..1 of the measured difference that is corrected
    double speed = 0.5;      // 0..1, sets the adaptation time constants
    double thresholdDb = -40; // the gate is open while the 10 ms level is above it
    double maxBoostDb = 6;
    double maxCutDb = 9; // positive number
    MacroBand macroBands[4] = {{120, 0, true, 12, 18}, {300, 0, true, 12, 18},
                               {3000, 0, true, 12, 18}, {10000, 0, true, 12, 18}};
    bool hpOn = false;
    double hpFreqHz = 20;
    bool lpOn = false;
    double lpFreqHz = 20000;
    int32_t hpSlope = 12; // dB/oct, a kFilterSlopesDbPerOct value
    int32_t lpSlope = 12;
    double outputDb = 0;
    double tiltDbPerOct = 0; // around 1 kHz
    double rangeLowHz = 20;  // the two range edges are ordered when used
    double rangeHighHz = 20000;
    PreEqBand preEqBands[4] = {{100, 0, 0.707, true, true}, {400, 0, 1, true, false},
                               {2500, 0, 1, true, false}, {8000, 0, 0.707, true, true}};
    double preEqRespect = 0.5; // 0..1 of the pre-EQ response the target makes room for

    // Every field equal; a NaN makes two snapshots differ.
    bool operator==(const EngineSettings&) const = default;
};

// The snapshot with every non-finite number replaced by that field's default, so a NaN can
// neither freeze a glide nor reach a filter design. Any thread; never allocates.
EngineSettings WithFiniteFields(const EngineSettings& s);

} // namespace alvemorne
