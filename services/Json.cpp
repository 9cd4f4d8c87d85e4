/*
 * Turns JSON text into a value tree by recursive descent, and turns raw bytes back into a string
 * literal. One cursor, mPos, is shared by every parsing step: ParseValue picks a branch from the
 * next byte, and the helpers move the cursor past what they accept. A false result passes straight
 * up and nothing is rolled back, so after a failure both the cursor and the output are only partly
 * advanced and the reader should be dropped. ParseJson does this by returning an empty optional.
 */
#include "Json.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>

namespace ostravelle::util {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Picks one to four bytes by the size of the code point. For 0x20AC the three-byte branch gives E2
// (0xE0 | 2), 82 (0x80 | 2) and AC (0x80 | 0x2C). Surrogate values are not tested here;
// ParseString refuses or combines them before calling.
void AppendUtf8(std::string& out, std::uint32_t codePoint) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

// Where from_chars reports a number out of range, the decimal order of its first significant
// digit tells overflow (infinity) from underflow (zero). The span is already known to be valid.
double OutOfRangeValue(std::string_view span) {
    const bool negative = !span.empty() && span.front() == '-';
    if (negative) span.remove_prefix(1);
    const std::size_t exponentAt = span.find_first_of("eE");
    const std::string_view mantissa = span.substr(0, exponentAt);
    const std::size_t pointAt = mantissa.find('.');
    const std::string_view whole = mantissa.substr(0, pointAt);
    const std::string_view fraction = pointAt == std::string_view::npos ? std::string_view() : mantissa.substr(pointAt + 1);

    std::int64_t order = 0;
    // The order is the power of ten of the first non-zero digit: "250" gives 3 - 1 - 0 = 2.
    if (const std::size_t first = whole.find_first_not_of('0'); first != std::string_view::npos) {
        order = static_cast<std::int64_t>(whole.size() - 1 - first);
    } else if (const std::size_t firstFraction = fraction.find_first_not_of('0'); firstFraction != std::string_view::npos) {
        // Digits after the point count downwards from -1: in "0.004" the first non-zero digit has
        // index 2, so the order is -3.
        order = -static_cast<std::int64_t>(firstFraction) - 1;
    } else {
        // A mantissa of zeros alone is zero whatever its exponent, and keeps its sign.
        return negative ? -0.0 : 0.0;
    }
    if (exponentAt != std::string_view::npos) {
        std::string_view digits = span.substr(exponentAt + 1);
        bool negativeExponent = false;
        if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
            negativeExponent = digits.front() == '-';
            digits.remove_prefix(1);
        }
        // Saturates far beyond any double's range, so any exponent text is harmless.
        std::int64_t exponent = 0;
        // The clamp follows every digit, so the product never passes about ten thousand million
        // and cannot overflow 64 bits.
        for (char c : digits) exponent = std::min<std::int64_t>(exponent * 10 + (c - '0'), 1'000'000'000);
        order += negativeExponent ? -exponent : exponent;
    }
    // Testing the sign of the order is enough because the value is already known to be out of
    // range: "0.001e400" has order -3 + 400 = 397 and becomes infinity, "1e-400" has -400 and
    // becomes zero.
    const double magnitude = order > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -magnitude : magnitude;
}

} // namespace

// A linear scan in document order, so the first of several duplicates wins. The pointer refers
// into this value's own storage and dangles once the value is destroyed or its members are
// changed.
const JsonValue* JsonValue::Find(std::string_view key) const {
    if (mKind != JsonKind::Object) return nullptr;
    for (const auto& [memberKey, value] : mObject) {
        if (memberKey == key) return &value;
    }
    return nullptr;
}

void JsonReader::SkipWhitespace() {
    while (!AtEnd()) {
        const char c = mText[mPos];
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') return;
        ++mPos;
    }
}

// Tests only the literal's own bytes, not what comes after: "nullx" matches "null" and leaves the
// x, which the caller then refuses as an unexpected byte. On a mismatch the bytes already matched
// stay consumed.
bool JsonReader::MatchLiteral(std::string_view literal) {
    for (char expected : literal) {
        if (AtEnd() || mText[mPos] != expected) return false;
        ++mPos;
    }
    return true;
}

// Requires exactly four hex digits of either case and shifts each in from the right, so "00e9"
// gives 0xE9.
bool JsonReader::ParseHex4(unsigned& unit) {
    unit = 0;
    for (int k = 0; k < 4; ++k) {
        if (AtEnd()) return false;
        const int digit = HexValue(mText[mPos]);
        if (digit < 0) return false;
        unit = (unit << 4) | static_cast<unsigned>(digit);
        ++mPos;
    }
    return true;
}

// Walks the JSON grammar by hand first and converts afterwards, because from_chars alone would
// also take forms JSON forbids, such as "inf", "nan" or "1.".
bool JsonReader::ParseNumber(JsonValue& out) {
    const std::size_t start = mPos;
    const auto stepOverDigits = [this] {
        while (!AtEnd() && IsDigit(mText[mPos])) ++mPos;
    };
    if (!AtEnd() && mText[mPos] == '-') ++mPos;
    if (AtEnd() || !IsDigit(mText[mPos])) return false;
    if (mText[mPos] == '0') {
        ++mPos; // no digits may follow a leading zero; they are left for the caller to refuse
    } else {
        stepOverDigits();
    }
    if (!AtEnd() && mText[mPos] == '.') {
        ++mPos;
        if (AtEnd() || !IsDigit(mText[mPos])) return false;
        stepOverDigits();
    }
    if (!AtEnd() && (mText[mPos] == 'e' || mText[mPos] == 'E')) {
        ++mPos;
        if (!AtEnd() && (mText[mPos] == '+' || mText[mPos] == '-')) ++mPos;
        if (AtEnd() || !IsDigit(mText[mPos])) return false;
        stepOverDigits();
    }
    const std::string_view span = mText.substr(start, mPos - start);
    // from_chars reads the classic format whatever locale the host has set.
    double value = 0.0;
    const auto [end, error] = std::from_chars(span.data(), span.data() + span.size(), value);
    // from_chars leaves value untouched in this case, so the result has to be worked out from the
    // text.
    if (error == std::errc::result_out_of_range) {
        value = OutOfRangeValue(span);
    } else if (error != std::errc() || end != span.data() + span.size()) {
        return false;
    }
    out.mKind = JsonKind::Number;
    out.mNumber = value;
    return true;
}

// Serves both object keys and string values. Output is appended as it is decoded, so out holds a
// partial string when the result is false.
bool JsonReader::ParseString(std::string& out) {
    if (AtEnd() || mText[mPos] != '"') return false;
    ++mPos;
    while (!AtEnd()) {
        const char c = mText[mPos++];
        if (c == '"') return true;
        // The cast matters where char is signed: bytes from 0x80 up would otherwise be negative
        // and be refused as control characters.
        if (static_cast<unsigned char>(c) < 0x20) return false;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (AtEnd()) return false;
        switch (mText[mPos++]) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
            unsigned unit = 0;
            if (!ParseHex4(unit)) return false;
            std::uint32_t codePoint = unit;
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                unsigned low = 0;
                // A high surrogate must be followed at once by an escaped low one. The pair D83D,
                // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                if (!MatchLiteral("\\u") || !ParseHex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
                codePoint = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                return false; // a low surrogate without its high one
            }
            AppendUtf8(out, codePoint);
            break;
        }
        default: return false;
        }
    }
    return false;
}

// Relies on out being default-constructed: the null branch sets nothing and the false branch
// leaves mBool alone, while containers and strings append to what is there.
bool JsonReader::ParseValue(JsonValue& out, int depth) {
    // Nine nested arrays still parse, the innermost at depth 8, but a value inside that one would
    // have depth 9 and fails the whole document.
    if (depth > kMaxJsonDepth) return false;
    SkipWhitespace();
    if (AtEnd()) return false;
    switch (mText[mPos]) {
    case '{': {
        out.mKind = JsonKind::Object;
        ++mPos;
        SkipWhitespace();
        // The empty object is settled before the loop, since each round demands a key. That also
        // refuses a trailing comma: after "," the next round finds "}" where a quote must be.
        if (!AtEnd() && mText[mPos] == '}') {
            ++mPos;
            return true;
        }
        for (;;) {
            SkipWhitespace();
            std::string key;
            if (!ParseString(key)) return false;
            SkipWhitespace();
            if (AtEnd() || mText[mPos] != ':') return false;
            ++mPos;
            JsonValue child;
            if (!ParseValue(child, depth + 1)) return false;
            out.mObject.emplace_back(std::move(key), std::move(child));
            SkipWhitespace();
            if (AtEnd()) return false;
            const char next = mText[mPos++];
            if (next == '}') return true;
            if (next != ',') return false;
        }
    }
    case '[': {
        out.mKind = JsonKind::Array;
        ++mPos;
        SkipWhitespace();
        // As with objects, only an empty array may close here. In "[1,]" the bracket after the
        // comma reaches ParseNumber, which refuses it.
        if (!AtEnd() && mText[mPos] == ']') {
            ++mPos;
            return true;
        }
        for (;;) {
            JsonValue child;
            if (!ParseValue(child, depth + 1)) return false;
            out.mArray.push_back(std::move(child));
            SkipWhitespace();
            if (AtEnd()) return false;
            const char next = mText[mPos++];
            if (next == ']') return true;
            if (next != ',') return false;
        }
    }
    case '"':
        out.mKind = JsonKind::String;
        return ParseString(out.mString);
    case 't':
        out.mKind = JsonKind::Bool;
        out.mBool = true;
        return MatchLiteral("true");
    case 'f':
        out.mKind = JsonKind::Bool;
        return MatchLiteral("false");
    case 'n':
        return MatchLiteral("null");
    default:
        // Any other first byte lands here, and ParseNumber refuses all but a minus sign or a
        // digit.
        return ParseNumber(out);
    }
}

std::optional<JsonValue> ParseJson(std::string_view text) {
    JsonReader reader{text};
    JsonValue root;
    if (!reader.ParseValue(root, 0)) return std::nullopt;
    reader.SkipWhitespace();
    // Bytes left after the value fail the document, so "1 2" and "012" give none. Empty text has
    // already failed in ParseValue.
    if (reader.mPos != text.size()) return std::nullopt;
    return root;
}

std::string JsonQuote(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string quoted;
    quoted.reserve(bytes.size() + 2);
    quoted += '"';
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"': quoted += "\\\""; break;
        case '\\': quoted += "\\\\"; break;
        case '\n': quoted += "\\n"; break;
        case '\r': quoted += "\\r"; break;
        case '\t': quoted += "\\t"; break;
        default:
            if (byte < 0x20) {
                quoted += "\\u00";
                quoted += kHex[byte >> 4];
                quoted += kHex[byte & 15];
            } else {
                quoted += c;
            }
        }
    }
    quoted += '"';
    return quoted;
}

} // namespace ostravelle::util
