// The tone display's texts: grid and grip labels, card values and their typed-entry form, and
// the status line's choice of texts. Formatted into fixed buffers (nothing allocates), in the
// classic locale's number format. Any thread.
#pragma once

#include "DisplayReading.h"

#include <cstddef>

namespace alvemorne::editor {

// Card row kinds: what a row's parameter holds and how it is shown, snapped and stepped.
enum ERowKind : int {
    kRowHz = 0,       // frequency in Hz
    kRowGainDb = 1,   // pre-EQ gain, dB (0.1 dB steps)
    kRowTargetDb = 2, // band target, dB (0.5 dB steps)
    kRowQ = 3,
    kRowPercent = 4, // per-band limits
};

// A short text in a fixed buffer.
struct ShortText {
    static constexpr std::size_t kSize = 24;
    char text[kSize] = {};
    const char* c_str() const { return text; }
};

// "50", "500", "1k", "10k": the frequency grid's labels.
ShortText GridHzText(double hz);
// "+12", "-6": the level grid's labels.
ShortText GridDbText(int db);
// A range grip's value: "%.0fk" from 9950 Hz, "%.1fk" from 1000 Hz, else the nearest whole Hz.
ShortText GripText(double hz);
// A card row's value as shown: "1.00 kHz", "999 Hz", "+2.5 dB", "0.71", "75%".
ShortText RowValueText(int kind, double value);
// A card row's value as a typed entry opens with it: no unit, 0, 1 or 2 decimals by kind.
ShortText RowEntryText(int kind, double value);

// Snaps value to the nearest multiple of step, halves away from zero.
double SnapToStep(double value, double step);
// A row value snapped by kind (0.1 dB, 0.5 dB, 1 %; frequencies and Q as they are).
double SnapRowValue(int kind, double value);
// A row value moved by wheel steps: a twelfth of an octave, 0.5 dB, x 1.1 or 5 % per step.
double SteppedRowValue(int kind, double value, float steps);
// A row value after a vertical drag of accumPx pixels (upward positive) from start: an octave
// per 60 px, Q doubled per 50 px, 0.1 dB or 1 % per px.
double RowDragValue(int kind, double start, float accumPx);

// The status line's left text: "BYPASSED", "IDLE", "ADAPTING" or "HOLDING · BELOW THRESHOLD";
// adapting is true only for "ADAPTING".
const char* StatusLeftText(const plugin::DisplayReading& r, bool& adapting);

enum class StatusTone { Dim, Error, Accent };

// The status line's right text into buf: learning progress, file analysis, the error, the
// learned target's name or the balanced target, with the colour it is drawn in. buf holds the
// whole text (cut on a character boundary when it does not fit).
void StatusRightText(const plugin::DisplayReading& r, char* buf, std::size_t size, StatusTone& tone);

// Cuts the UTF-8 text in buf to at most maxBytes bytes on a character boundary and appends "…"
// (when it fits in size). Leaves a text of at most maxBytes bytes as it is.
void CutWithEllipsis(char* buf, std::size_t size, std::size_t maxBytes);

} // namespace alvemorne::editor
