/*
 * Converts between preset texts and SavedPreset records. Loading fetches the file's whole content,
 * then hands it to ReadPresetText, which works on a stream and so needs no file. Saving builds the
 * full text with PresetText before the disk is written, and both write functions end in
 * WritePresetFileAt. The functions share no state.
 */
#include "PresetFile.h"

#include "Base64.h"
#include "FileSystem.h"
#include "Files.h"
#include "KeyedLines.h"
#include "PresetFolders.h"

#include <sstream>

namespace alvemorne::offline {

namespace fs = std::filesystem;
using ostravelle::platform::Utf8FromPath;

bool ReadPresetText(const PresetFormat& format, std::istream& in, SavedPreset& preset, std::string& error,
                    std::string_view what) {
    KeyedLineReader reader(in);
    if (!reader.HeaderIs(format.mHeader)) {
        error = "not an " + std::string(format.mProduct) + " preset: " + std::string(what);
        return false;
    }
    // Reset after the header check, so a text with the wrong header leaves the caller's record as
    // it was.
    preset = SavedPreset{};
    bool stateGood = false; // only the last "state" line counts
    std::string_view key, value;
    while (reader.Next(key, value)) {
        if (key == "name") {
            preset.mName = KeepableText(value);
        } else if (key == "state") {
            // The decoder clears mState each time, so a bad later line undoes a good earlier one:
            // "AAEC" gives bytes 0, 1, 2, but a following "AAE" has three characters, not a
            // multiple of four, and the whole text is refused.
            stateGood = ostravelle::util::Base64Decode(value, preset.mState) && !preset.mState.empty();
        }
    }
    if (!stateGood) {
        error = "the preset has no readable state: " + std::string(what);
        return false;
    }
    return true;
}

bool LoadPresetFile(const PresetFormat& format, const fs::path& path, SavedPreset& preset, std::string& error) {
    // Outside input: only a regular file of bounded size is read at all.
    const std::optional<std::string> content = ostravelle::util::ReadSmallFile(path);
    // No content becomes an empty text, which fails the header check and gives the not-a-preset
    // error.
    std::istringstream in(content.value_or(std::string()));
    if (!ReadPresetText(format, in, preset, error, Utf8FromPath(path.filename()))) return false;
    if (preset.mName.empty()) preset.mName = KeepableText(Utf8FromPath(path.stem()));
    preset.mPath = path;
    return true;
}

std::string PresetText(const PresetFormat& format, std::string_view name, std::span<const std::uint8_t> state) {
    std::string text(format.mHeader);
    text += "\nname=";
    // A line break in the name would end it early and start a line the reader parses by itself.
    text += ostravelle::util::ToOneLine(std::string(name));
    text += "\nstate=";
    text += ostravelle::util::Base64Encode(state);
    text += '\n';
    return text;
}

bool WritePresetFile(const PresetFormat& format, const fs::path& folder, std::string_view name,
                     std::span<const std::uint8_t> state, std::string& error) {
    // Checked before the path search, which may open files in the folder.
    if (state.empty()) return false;
    return WritePresetFileAt(format, PresetFilePath(format, folder, name), name, state, error);
}

bool WritePresetFileAt(const PresetFormat& format, const fs::path& path, std::string_view name,
                       std::span<const std::uint8_t> state, std::string& error) {
    if (state.empty()) return false;
    return ostravelle::util::WriteFileViaPartial(path, PresetText(format, name, state), error);
}

} // namespace alvemorne::offline
