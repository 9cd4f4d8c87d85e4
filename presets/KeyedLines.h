// Reading the line-based preset and target texts: a header line, then "key=value" lines.
#pragma once

#include "Utf8.h"

#include <istream>
#include <string>
#include <string_view>

namespace alvemorne::offline {

// Lines end at LF; one CR before it is dropped, so CR LF files read like LF files.
// A name or source read from a file, as the program keeps it: each byte that is not part of
// well-formed UTF-8, and each zero byte, becomes U+FFFD. The state chunk carries only UTF-8 and
// ends a text at a zero byte, so anything else would save a state that does not restore.
inline std::string KeepableText(std::string_view text) {
    std::string kept = ostravelle::platform::ReplaceInvalidUtf8(text);
    for (std::size_t zero = kept.find('\0'); zero != std::string::npos; zero = kept.find('\0', zero))
        kept.replace(zero, 1, "\xEF\xBF\xBD");
    return kept;
}

class KeyedLineReader {
public:
    explicit KeyedLineReader(std::istream& in) : mIn(in) {}

    // Reads the first line; true when there is one and it equals header byte for byte.
    bool HeaderIs(std::string_view header) { return NextLine() && mLine == header; }

    // The next line holding "=", split at its first "="; lines without one are skipped.
    // The views stay valid until the next call.
    bool Next(std::string_view& key, std::string_view& value) {
        while (NextLine()) {
            const std::size_t equals = mLine.find('=');
            if (equals == std::string::npos) continue;
            const std::string_view line = mLine;
            key = line.substr(0, equals);
            value = line.substr(equals + 1);
            return true;
        }
        return false;
    }

private:
    bool NextLine() {
        if (!std::getline(mIn, mLine)) return false;
        if (!mLine.empty() && mLine.back() == '\r') mLine.pop_back();
        return true;
    }

    std::istream& mIn;
    std::string mLine;
};

} // namespace alvemorne::offline
