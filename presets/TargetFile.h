// The target file (".mwtarget"): a header line, the target's name, what it was learned from and
// its twelve band values. UI thread (or any thread but the audio thread); allocates and touches
// files. Nothing here shows a message: failures come back as false with an error text.
#pragma once

#include "BalanceCurve.h"

#include <filesystem>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

namespace alvemorne::offline {

inline constexpr std::string_view kTargetExtension = ".mwtarget";
inline constexpr std::string_view kTargetHeader = "Alvemorne target 1";

// Largest band value a target file may hold, either sign. Far beyond any curve the engine can
// learn (its levels floor at -300 dB), it keeps hostile or corrupt numbers out of the engine.
inline constexpr double kMaxTargetLevelDb = 1000.0;
// The writer's error for a curve holding a value beyond that (or not a number at all).
inline constexpr std::string_view kUnstorableCurveError =
    "the curve holds a band value that is not a number between -1000 and 1000 dB";

struct SavedTarget {
    // Both always UTF-8 without zero bytes: the reader replaces anything else (see KeepableText).
    std::string mName;         // the "name=" value, or the file stem when a file has none
    std::string mSource;       // what the curve was learned from; empty when the text has none
    BalanceCurve mBalance;     // dB, band 1 first
    std::filesystem::path mPath; // the file it was read from; empty for factory targets
    bool mFactory = false;     // set only for the built-in targets, never by the reader
};

// True for a finite value within kMaxTargetLevelDb: the values the reader accepts.
bool IsStorableTargetLevel(double valueDb);

// The value as written into a target file: fixed, three decimals, '.' whatever the locale, and
// "0.000" for a value that rounds to zero from below.
std::string FormatTargetLevel(double valueDb);

// Parses a target text. On failure error is "not an Alvemorne target: " or "the target has no
// complete curve: " and then what; a curve is complete only with twelve numbers that are all
// storable. On success an empty name becomes what. Never throws for bad content.
bool ReadTargetText(std::istream& in, SavedTarget& target, std::string& error, std::string_view what);

// Reads the regular file at path (at most kMaxDocumentBytes), naming it by its stem in errors;
// on success mPath is path. Never sets mFactory.
bool LoadTargetFile(const std::filesystem::path& path, SavedTarget& target, std::string& error);

// Writes a target file to TargetFilePath(folder, name) through a ".partial" file, replacing a
// file of the same name. False with "could not write " and the path when writing fails, or with
// kUnstorableCurveError (nothing written) when a value is not storable. Throws
// std::system_error when the name is not valid UTF-8.
bool WriteTargetFile(const std::filesystem::path& folder, std::string_view name, std::string_view source,
                     const BalanceCurve& balance, std::string& error);

// The same to a path the caller already chose (the one a replace question was asked about).
bool WriteTargetFileAt(const std::filesystem::path& path, std::string_view name, std::string_view source,
                       const BalanceCurve& balance, std::string& error);

} // namespace alvemorne::offline
