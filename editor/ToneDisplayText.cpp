// The tone display's texts.
#include "ToneDisplayText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace alvemorne::editor {

namespace {

// Builds a text left to right in a fixed buffer; numbers go through std::to_chars, so a host's
// decimal-comma locale never reaches the display.
class TextWriter {
public:
    // The last byte is reserved for the terminator, so size must be at least 1. The buffer is a
    // valid empty string from the start.
    TextWriter(char* buf, std::size_t size) : mPos(buf), mEnd(buf + size - 1) { *mPos = 0; }

    TextWriter& Put(const char* s) {
        while (*s && mPos < mEnd) *mPos++ = *s++;
        // The copy stops at a byte, possibly inside a multi-byte character. The flag lets
        // StatusRightText repair the end with CutWithEllipsis.
        if (*s) mTruncated = true;
        *mPos = 0;
        return *this;
    }
    // value with a fixed number of decimals; a value that rounds to zero shows no minus sign.
    TextWriter& Fixed(double value, int decimals, bool plusSign = false) {
        if (!std::isfinite(value)) return Put(std::isnan(value) ? "nan" : value > 0 ? "inf" : "-inf");
        const double scale = std::pow(10.0, decimals);
        // At one decimal, -0.04 scales to 0.4 and becomes positive zero, giving "0.0" rather than
        // "-0.0". With plusSign it reads "+0.0".
        if (std::fabs(value) * scale < 0.5) value = 0.0;
        if (plusSign && !std::signbit(value)) Put("+");
        // A number is written whole or not at all: on failure mPos stays put and the terminator
        // below discards any partial digits. Put, by contrast, keeps what fits.
        const auto r = std::to_chars(mPos, mEnd, value, std::chars_format::fixed, decimals);
        if (r.ec == std::errc())
            mPos = r.ptr;
        else
            mTruncated = true;
        *mPos = 0;
        return *this;
    }
    bool Truncated() const { return mTruncated; }

private:
    char* mPos;
    char* mEnd;
    bool mTruncated = false;
};

// The text lives inside the returned ShortText, so nothing is allocated. A text too long for it is
// cut without notice, as Truncated is not passed on.
ShortText Make(auto&& write) {
    ShortText t;
    TextWriter w(t.text, ShortText::kSize);
    write(w);
    return t;
}

constexpr const char* kMiddleDot = "\xC2\xB7";
// CutWithEllipsis relies on this being exactly three bytes long.
constexpr const char* kEllipsis = "\xE2\x80\xA6";

} // namespace

ShortText GridHzText(double hz) {
    return Make([&](TextWriter& w) {
        // Rounds down, so 1500 would read "1k"; only whole thousands are shown exactly.
        if (hz >= 1000.0)
            w.Fixed(std::floor(hz / 1000.0), 0).Put("k");
        else
            w.Fixed(std::floor(hz), 0);
    });
}

ShortText GridDbText(int db) {
    return Make([&](TextWriter& w) { w.Fixed(double(db), 0, true); });
}

ShortText GripText(double hz) {
    return Make([&](TextWriter& w) {
        // The limit is 9950 because 9.95 could round to "10.0k" at one decimal. From there on no
        // decimals are used: 9900 gives "9.9k", 9950 gives "10k".
        if (hz >= 9950.0)
            w.Fixed(hz / 1000.0, 0).Put("k");
        else if (hz >= 1000.0)
            w.Fixed(hz / 1000.0, 1).Put("k");
        else
            w.Fixed(std::round(hz), 0);
    });
}

ShortText RowValueText(int kind, double value) {
    return Make([&](TextWriter& w) {
        switch (ERowKind(kind)) {
        case kRowHz:
            if (value >= 1000.0)
                w.Fixed(value / 1000.0, 2).Put(" kHz");
            else
                w.Fixed(value, 0).Put(" Hz");
            return;
        case kRowGainDb:
        case kRowTargetDb:
            w.Fixed(value, 1, true).Put(" dB");
            return;
        case kRowQ:
            w.Fixed(value, 2);
            return;
        case kRowPercent:
            w.Fixed(value, 0).Put("%");
            return;
        }
        w.Fixed(value, 2); // a kind outside the table: the plain number
    });
}

// Unlike RowValueText it has no unit, plus sign or kilo form: 2500 Hz is offered for editing as
// "2500", not "2.50 kHz".
ShortText RowEntryText(int kind, double value) {
    return Make([&](TextWriter& w) {
        switch (ERowKind(kind)) {
        case kRowHz:
        case kRowPercent:
            w.Fixed(value, 0);
            return;
        case kRowGainDb:
        case kRowTargetDb:
            w.Fixed(value, 1);
            return;
        case kRowQ:
            w.Fixed(value, 2);
            return;
        }
        w.Fixed(value, 2);
    });
}

// Halves round away from zero: with a step of 0.5, 0.25 gives 0.5 and -0.25 gives -0.5. The step
// must not be zero.
double SnapToStep(double value, double step) { return std::round(value / step) * step; }

double SnapRowValue(int kind, double value) {
    switch (ERowKind(kind)) {
    case kRowGainDb: return SnapToStep(value, 0.1);
    case kRowTargetDb: return SnapToStep(value, 0.5);
    case kRowPercent: return SnapToStep(value, 1.0);
    case kRowHz:
    case kRowQ: return value;
    }
    return value;
}

// Frequency and Q step by a ratio, so a step up and one down cancel out: twelve steps double a
// frequency, and Q goes 1, 1.1, 1.21. The other kinds step by a fixed amount. Nothing is limited
// to a range here.
double SteppedRowValue(int kind, double value, float steps) {
    switch (ERowKind(kind)) {
    case kRowHz: return value * std::exp2(steps / 12.0);
    case kRowGainDb:
    case kRowTargetDb: return value + 0.5 * steps;
    case kRowQ: return value * std::pow(1.1, double(steps));
    case kRowPercent: return value + 5.0 * steps;
    }
    return value;
}

// Positive travel raises the value. 60 px double a frequency, 50 px double a Q, and 30 px add 3 dB
// or 30 percent. The result is neither snapped nor limited.
double RowDragValue(int kind, double start, float accumPx) {
    switch (ERowKind(kind)) {
    case kRowHz: return start * std::exp2(accumPx / 60.0);
    case kRowQ: return start * std::exp2(accumPx / 50.0);
    case kRowPercent: return start + accumPx;
    case kRowGainDb:
    case kRowTargetDb: return start + 0.1 * accumPx;
    }
    return start;
}

// The first match wins, so adapting is set only when "ADAPTING" is returned, even if r.adapting is
// true while bypassed or idle.
const char* StatusLeftText(const plugin::DisplayReading& r, bool& adapting) {
    adapting = false;
    if (r.bypassed) return "BYPASSED";
    if (r.idle) return "IDLE";
    if (r.adapting) {
        adapting = true;
        return "ADAPTING";
    }
    return "HOLDING \xC2\xB7 BELOW THRESHOLD";
}

// Shows one state only, in the order tested: learning hides an error text, and an error hides the
// learned target. size must be at least 1.
void StatusRightText(const plugin::DisplayReading& r, char* buf, std::size_t size, StatusTone& tone) {
    TextWriter w(buf, size);
    tone = StatusTone::Dim;
    if (r.learning) {
        // A progress outside 0..1 (never published) still reads as a percentage.
        const float p = std::isfinite(r.progress) ? std::clamp(r.progress, 0.f, 1.f) : 0.f;
        w.Put("LEARNING ").Fixed(std::floor(p * 100.0 + 0.5), 0).Put("%");
    } else if (r.analysingFile) {
        w.Put("ANALYSING REFERENCE FILE").Put(kEllipsis);
    } else if (!r.errorText.empty()) {
        tone = StatusTone::Error;
        w.Put(r.errorText.c_str());
    } else if (r.hasLearnedTarget) {
        tone = StatusTone::Accent;
        w.Put("TARGET ").Put(kMiddleDot).Put(" ").Put(r.targetName.empty() ? "LEARNED FROM INPUT" : r.targetName.c_str());
    } else {
        w.Put("TARGET ").Put(kMiddleDot).Put(" BALANCED");
    }
    // A text longer than the buffer ends on a character boundary with an ellipsis.
    if (w.Truncated() && size > 4) CutWithEllipsis(buf, size, size - 4);
}

// Lengths are bytes, not characters. StatusRightText passes size - 4, which leaves room for the
// ellipsis and the terminator.
void CutWithEllipsis(char* buf, std::size_t size, std::size_t keepBytes) {
    const std::size_t len = std::strlen(buf);
    if (len <= keepBytes) return;
    // If the cut falls inside a character, that character goes entirely: three letters and a
    // two-byte one cut at 4 bytes keep just the letters. Trailing spaces go too, so the ellipsis
    // follows a word directly.
    std::size_t n = keepBytes;
    while (n > 0 && (static_cast<unsigned char>(buf[n]) & 0xC0) == 0x80) --n; // not inside a character
    while (n > 0 && buf[n - 1] == ' ') --n;
    // n + 3 is where the terminator goes, so it must lie inside the buffer; otherwise the text is
    // cut without an ellipsis.
    if (n + 3 < size) {
        std::memcpy(buf + n, kEllipsis, 3);
        buf[n + 3] = 0;
    } else {
        buf[n] = 0;
    }
}

} // namespace alvemorne::editor
