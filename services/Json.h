// A small strict JSON reader (bytes in, a tree of JsonValue out) and JsonQuote, the one writer.
// The reader checks no UTF-8 outside escapes, reports no error text, and nests at most
// kMaxJsonDepth deep, so hostile documents cannot exhaust the stack. Pure functions: any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ostravelle::util {

enum class JsonKind : int { Null = 0, Bool = 1, Number = 2, String = 3, Array = 4, Object = 5 };

struct JsonValue {
    JsonKind mKind = JsonKind::Null;
    bool mBool = false;
    double mNumber = 0.0;
    std::string mString;
    std::vector<JsonValue> mArray;
    std::vector<std::pair<std::string, JsonValue>> mObject; // document order, duplicates kept

    // The value of the first member whose key equals key byte for byte; null for a non-object.
    const JsonValue* Find(std::string_view key) const;
};

// Deepest depth at which a value may still be parsed; the top-level value has depth 0.
inline constexpr int kMaxJsonDepth = 8;

struct JsonReader {
    std::string_view mText; // owned by the caller, who keeps it alive
    std::size_t mPos = 0;

    // Parses one value at mPos into out, which the caller passes default-constructed.
    bool ParseValue(JsonValue& out, int depth);
    // Steps over space, TAB, LF and CR.
    void SkipWhitespace();
    // Parses a string literal at mPos, appending its decoded bytes to out.
    bool ParseString(std::string& out);

private:
    bool ParseNumber(JsonValue& out);
    bool MatchLiteral(std::string_view literal);
    bool ParseHex4(unsigned& unit);
    bool AtEnd() const { return mPos >= mText.size(); }
};

// One value filling the whole text (whitespace around it allowed); none for any fault.
std::optional<JsonValue> ParseJson(std::string_view text);

// The JSON string literal, quotes included, that ParseString reads back as the same bytes.
std::string JsonQuote(std::string_view bytes);

} // namespace ostravelle::util
