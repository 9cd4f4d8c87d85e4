// Where user presets and targets live, which file a name is saved in, and the sorted lists of
// what the folders hold. Everything is computed afresh from the disk on every call.
// UI thread (or any thread but the audio thread); allocates and touches files.
#pragma once

#include "PresetFile.h"
#include "TargetFile.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace alvemorne::offline {

// <local application data>/Alvemorne/Presets and .../Targets; empty (no folder) when the
// framework knows no absolute such folder. Not created here. Throws
// std::system_error when the folder's name is not valid UTF-8.
std::filesystem::path PresetFolder();
std::filesystem::path TargetFolder();

// The file a save of name writes: the safe file name, or the first of stem-1 ... stem-999 that
// is free or holds a preset of exactly this name when the safe file name is taken by anything
// else (another preset, a file that is no preset, a folder); the safe file name when all are
// taken. "This name" is the name as a file holds it: one-lined, as the writer writes it. Throws
// std::system_error when name is not valid UTF-8.
std::filesystem::path PresetFilePath(const PresetFormat& format, const std::filesystem::path& folder,
                                     std::string_view name);

// The safe file name of name with ".mwtarget"; no numbering. Throws as PresetFilePath.
std::filesystem::path TargetFilePath(const std::filesystem::path& folder, std::string_view name);

// Where a save of a name goes and what is there now, for the replace question. An empty folder
// gives an empty path: there is nowhere to save.
struct SaveDestination {
    std::filesystem::path mPath;  // what the save writes
    bool mOccupied = false;       // something (file, folder, link) is there now
    std::string mExistingName;    // the name of the preset or target there, or the file's stem
                                  // when it is not a readable one; empty when nothing is there
};

// PresetFilePath with what it found there. Pass the name as it will be saved (trimmed).
SaveDestination PresetSaveDestination(const PresetFormat& format, const std::filesystem::path& folder,
                                      std::string_view name);
// TargetFilePath with what is there.
SaveDestination TargetSaveDestination(const std::filesystem::path& folder, std::string_view name);

// name without the spaces and tabs at either end.
std::string TrimBlanks(std::string_view name);

// The name a save of a typed name uses: one line (a line break becomes a space, as the file
// holds it), then without the spaces and tabs at either end. A name and its one-lined form are
// then one preset or target with one file, and the current preset's name is the one its file
// gives back.
std::string SaveName(std::string_view typed);

// Every readable preset (target) file directly in folder with the format's extension (exactly,
// case included), sorted by RecordsBefore. Unreadable files are left out; a missing or empty
// (no) folder is an empty list. Throws std::filesystem::filesystem_error when listing fails midway.
std::vector<SavedPreset> ScanPresetFolder(const PresetFormat& format, const std::filesystem::path& folder);
std::vector<SavedTarget> ScanTargetFolder(const std::filesystem::path& folder);

// The scans of PresetFolder and TargetFolder; empty on any exception.
std::vector<SavedPreset> ListUserPresets();
std::vector<SavedTarget> ListUserTargets();

// List order: names in byte order (bytes unsigned, a prefix first), equal names by their path,
// so the same folder always lists the same way and "the first entry named X" is always the same
// file.
template <typename Record>
bool RecordsBefore(const Record& a, const Record& b) {
    if (a.mName != b.mName) return a.mName < b.mName;
    return a.mPath.native() < b.mPath.native();
}

template <typename Record>
void SortRecords(std::vector<Record>& records) {
    std::sort(records.begin(), records.end(), RecordsBefore<Record>);
}

// The occurrence-th record (0: the first) named exactly name in a sorted list, or null. A list
// of the same folder gives the same file for the same name and occurrence, so a load or delete
// picked from a shown list acts on the file that was shown.
template <typename Record>
const Record* FindByName(const std::vector<Record>& records, std::string_view name, std::size_t occurrence = 0) {
    for (const Record& record : records)
        if (record.mName == name && occurrence-- == 0) return &record;
    return nullptr;
}

} // namespace alvemorne::offline
