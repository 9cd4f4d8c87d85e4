/*
 * Parses, formats and writes target texts. ReadTargetText collects the keyed lines and accepts the
 * record only if the last balance line gave a full curve; LoadTargetFile feeds it a file's content
 * and adds the path. Writing builds the complete text in memory, then stores it in one call.
 * Reader and writer share IsStorableTargetLevel, so a curve the writer accepts also passes the
 * reader's range check.
 */
#include "TargetFile.h"

#include "FileSystem.h"
#include "Files.h"
#include "KeyedLines.h"
#include "PresetFolders.h"

#include <charconv>
#include <cmath>
#include <locale>
#include <sstream>

namespace alvemorne::offline {

namespace fs = std::filesystem;
using ostravelle::platform::Utf8FromPath;

namespace {

// Twelve white-space separated numbers in the classic locale; text after them is ignored.
bool ParseBalance(std::string_view text, BalanceCurve& balance) {
    std::istringstream in{std::string(text)};
    // A new stream takes the global locale, which might expect a decimal comma.
    in.imbue(std::locale::classic());
    for (int i = 0; i < kBandCount; ++i) {
        double value = 0;
        // Fails on a missing number as well as on one out of range. The bands before it are
        // already overwritten by then, so a false result leaves a mixed curve.
        if (!(in >> value) || !IsStorableTargetLevel(value)) return false;
        balance[i] = value;
    }
    return true;
}

} // namespace

// Both limits are included: -1000 and 1000 pass.
bool IsStorableTargetLevel(double valueDb) { return std::isfinite(valueDb) && std::fabs(valueDb) <= kMaxTargetLevelDb; }

std::string FormatTargetLevel(double valueDb) {
    // Ample for storable values, the longest being "-1000.000" with nine characters.
    char buffer[64];
    const std::to_chars_result end =
        std::to_chars(buffer, buffer + sizeof buffer, valueDb, std::chars_format::fixed, 3);
    std::string text(buffer, end.ptr);
    // For example, -0.0004 rounds to "-0.000".
    if (text == "-0.000") text = "0.000";
    return text;
}

bool ReadTargetText(std::istream& in, SavedTarget& target, std::string& error, std::string_view what) {
    KeyedLineReader reader(in);
    if (!reader.HeaderIs(kTargetHeader)) {
        error = "not an Alvemorne target: " + std::string(what);
        return false;
    }
    target = SavedTarget{};
    bool complete = false; // only the last "balance" line counts
    std::string_view key, value;
    while (reader.Next(key, value)) {
        if (key == "name") {
            target.mName = KeepableText(value);
        } else if (key == "source") {
            target.mSource = KeepableText(value);
        } else if (key == "balance") {
            // Each balance line overwrites the result, so a broken later line makes the text fail
            // even after a good one.
            complete = ParseBalance(value, target.mBalance);
        }
    }
    if (!complete) {
        error = "the target has no complete curve: " + std::string(what);
        return false;
    }
    // For a file, what is the stem and not the full file name, so the extension does not end up in
    // the target's name.
    if (target.mName.empty()) target.mName = KeepableText(what);
    return true;
}

bool LoadTargetFile(const fs::path& path, SavedTarget& target, std::string& error) {
    // Outside input: only a regular file of bounded size is read at all.
    const std::optional<std::string> content = ostravelle::util::ReadSmallFile(path);
    std::istringstream in(content.value_or(std::string()));
    if (!ReadTargetText(in, target, error, Utf8FromPath(path.stem()))) return false;
    target.mPath = path;
    return true;
}

bool WriteTargetFile(const fs::path& folder, std::string_view name, std::string_view source,
                     const BalanceCurve& balance, std::string& error) {
    return WriteTargetFileAt(TargetFilePath(folder, name), name, source, balance, error);
}

bool WriteTargetFileAt(const fs::path& path, std::string_view name, std::string_view source,
                       const BalanceCurve& balance, std::string& error) {
    std::string text(kTargetHeader);
    text += "\nname=";
    text += ostravelle::util::ToOneLine(std::string(name));
    text += "\nsource=";
    text += ostravelle::util::ToOneLine(std::string(source));
    text += "\nbalance=";
    for (int i = 0; i < kBandCount; ++i) {
        // Never write what the reader would refuse.
        if (!IsStorableTargetLevel(balance[i])) {
            // Returning here leaves an existing file untouched, because nothing has been written
            // yet.
            error = kUnstorableCurveError;
            return false;
        }
        if (i > 0) text += ' ';
        // Rounding cannot push a value past the reader's limit: 999.9996 is written as "1000.000",
        // which is still accepted.
        text += FormatTargetLevel(balance[i]);
    }
    text += '\n';
    return ostravelle::util::WriteFileViaPartial(path, text, error);
}

} // namespace alvemorne::offline
