// The preset file (".mwpreset"): a header line, the preset's name and its state chunk in base64.
// UI thread (or any thread but the audio thread); everything here allocates and touches files.
// Nothing here shows a message: failures come back as false with an error text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <istream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace alvemorne::offline {

// The texts of the preset format; every preset operation takes it first.
struct PresetFormat {
    std::string_view mExtension; // with its dot
    std::string_view mHeader;    // the whole first line
    std::string_view mProduct;   // the word the not-a-preset message names
};

inline constexpr PresetFormat kPresetFormat{".mwpreset", "Alvemorne preset 1", "Alvemorne"};

struct SavedPreset {
    std::string mName;                 // the "name=" value, or the file stem when a file has none;
                                       // always UTF-8 without zero bytes (see KeepableText)
    std::vector<std::uint8_t> mState;  // the state chunk's bytes
    std::filesystem::path mPath;       // the file it was read from; empty for factory presets
};

// Parses a preset text. On failure error is "not an <product> preset: ", "the preset has no
// readable state: " and then what; the record's content is then meaningless. Never throws for
// bad content.
bool ReadPresetText(const PresetFormat& format, std::istream& in, SavedPreset& preset, std::string& error,
                    std::string_view what);

// Reads the regular file at path (at most kMaxDocumentBytes; a folder, device, pipe, missing or
// larger file is not a preset) and names it by its file name in errors. On success an empty
// name becomes the file stem and mPath is path.
bool LoadPresetFile(const PresetFormat& format, const std::filesystem::path& path, SavedPreset& preset,
                    std::string& error);

// The whole file text: header, one-lined name, base64 state, each line ending in LF.
std::string PresetText(const PresetFormat& format, std::string_view name, std::span<const std::uint8_t> state);

// Writes the preset to PresetFilePath(format, folder, name) through a ".partial" file. False
// with "could not write " and the path when writing fails; false with error untouched when
// state is empty (the reader would refuse such a file). Throws std::system_error when the name
// is not valid UTF-8.
bool WritePresetFile(const PresetFormat& format, const std::filesystem::path& folder, std::string_view name,
                     std::span<const std::uint8_t> state, std::string& error);

// The same to a path the caller already chose (the one a replace question was asked about).
bool WritePresetFileAt(const PresetFormat& format, const std::filesystem::path& path, std::string_view name,
                       std::span<const std::uint8_t> state, std::string& error);

} // namespace alvemorne::offline
