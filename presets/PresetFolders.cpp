/*
 * Maps names to files in the user's preset and target folders and lists what those folders hold. A
 * save first asks a destination function, which probes the disk and loads what it finds there to
 * report its name. Presets whose names clash on one file name are moved to numbered files, while
 * targets have one path per name. The scans load each listed file, drop those that do not read and
 * sort the rest. Nothing is cached, so a destination describes the disk only at the moment of the
 * call.
 */
#include "PresetFolders.h"

#include "AppSupportPath.h"
#include "FileSystem.h"
#include "Files.h"
#include "KeyedLines.h"

#include <exception>

namespace alvemorne::offline {

namespace fs = std::filesystem;
using ostravelle::platform::FileKind;
using ostravelle::platform::StatusOf;
using ostravelle::platform::Utf8FromPath;

namespace {

// The unnumbered file is tried first, so a search looks at 1000 paths at most.
constexpr int kMaxPresetNumber = 999;

// Empty without an absolute application-data folder: nothing lands in the working directory.
fs::path ProductFolder(std::string_view leaf) {
    const std::string base = iplug::AppSupportPath();
    if (base.empty()) return {};
    const fs::path root = ostravelle::platform::PathFromUtf8(base);
    if (!root.is_absolute()) return {};
    return root / "Alvemorne" / leaf;
}

// A failed status query counts as nothing there: the save may go ahead and report its own error.
bool SomethingAt(const fs::path& path) {
    const FileKind kind = StatusOf(path);
    return kind != FileKind::Missing && kind != FileKind::Unknown;
}

} // namespace

fs::path PresetFolder() { return ProductFolder("Presets"); }

fs::path TargetFolder() { return ProductFolder("Targets"); }

// Different names can map to one file name: "A/B" and "A:B" both become "A-B.mwpreset". With "A/B"
// stored there, saving "A:B" finds another name at n = 0 and goes on to "A-B-1.mwpreset". Saving
// "A/B" again stops at n = 0 and reports it occupied.
SaveDestination PresetSaveDestination(const PresetFormat& format, const fs::path& folder, std::string_view name) {
    if (folder.empty()) return {};
    const fs::path base = ostravelle::util::SafeFilePath(folder, name, format.mExtension, "Preset");
    const fs::path stem = base.stem();
    // The file holds the name one-lined, and its reader gives it back as that.
    const std::string nameInFile = KeepableText(ostravelle::util::ToOneLine(std::string(name)));
    std::string baseHolds;
    for (int n = 0; n <= kMaxPresetNumber; ++n) {
        fs::path candidate = base;
        if (n > 0) {
            candidate = folder / stem;
            // Appended rather than set with replace_extension, which would cut a stem that has a
            // dot: "v1.5" becomes "v1.5-1.mwpreset", not "v1.mwpreset".
            candidate += "-";
            candidate += std::to_string(n);
            candidate += format.mExtension;
        }
        if (!SomethingAt(candidate)) return {candidate, false, {}};
        SavedPreset there;
        std::string error;
        // A folder or unreadable file fails to load and so counts as taken by something else.
        const bool readable = LoadPresetFile(format, candidate, there, error);
        if (readable && there.mName == nameInFile) return {candidate, true, there.mName};
        // Remembered for the fallback after the loop, where the replace question has to name what
        // the unnumbered file holds.
        if (n == 0) baseHolds = readable ? there.mName : Utf8FromPath(stem);
    }
    return {base, true, baseHolds};
}

fs::path PresetFilePath(const PresetFormat& format, const fs::path& folder, std::string_view name) {
    return PresetSaveDestination(format, folder, name).mPath;
}

fs::path TargetFilePath(const fs::path& folder, std::string_view name) {
    return ostravelle::util::SafeFilePath(folder, name, kTargetExtension, "Target");
}

SaveDestination TargetSaveDestination(const fs::path& folder, std::string_view name) {
    if (folder.empty()) return {};
    SaveDestination destination{TargetFilePath(folder, name), false, {}};
    if (!SomethingAt(destination.mPath)) return destination;
    destination.mOccupied = true;
    SavedTarget there;
    std::string error;
    // The load error is dropped: an unreadable occupant is still reported, under its file stem.
    destination.mExistingName =
        LoadTargetFile(destination.mPath, there, error) ? there.mName : Utf8FromPath(destination.mPath.stem());
    return destination;
}

std::string TrimBlanks(std::string_view name) {
    const std::size_t first = name.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    // Cannot be npos here, since a non-blank character was found above.
    const std::size_t last = name.find_last_not_of(" \t");
    return std::string(name.substr(first, last - first + 1));
}

std::string SaveName(std::string_view typed) {
    // Line breaks turn into spaces before the trim, so "Vox\n" ends as "Vox"; the other order
    // would leave "Vox ".
    return TrimBlanks(ostravelle::util::ToOneLine(std::string(typed)));
}

std::vector<SavedPreset> ScanPresetFolder(const PresetFormat& format, const fs::path& folder) {
    std::vector<SavedPreset> presets;
    if (folder.empty()) return presets;
    for (const fs::path& file : ostravelle::util::ListFilesWithExtension(folder, format.mExtension)) {
        SavedPreset preset;
        std::string error;
        if (LoadPresetFile(format, file, preset, error)) presets.push_back(std::move(preset));
    }
    // The files come in the order the folder listing gives; FindByName's occurrence count relies
    // on sorted records.
    SortRecords(presets);
    return presets;
}

std::vector<SavedTarget> ScanTargetFolder(const fs::path& folder) {
    std::vector<SavedTarget> targets;
    if (folder.empty()) return targets;
    for (const fs::path& file : ostravelle::util::ListFilesWithExtension(folder, kTargetExtension)) {
        SavedTarget target;
        std::string error;
        if (LoadTargetFile(file, target, error)) targets.push_back(std::move(target));
    }
    SortRecords(targets);
    return targets;
}

std::vector<SavedPreset> ListUserPresets() {
    try {
        // An exception from finding the folder or from the scan discards the whole list, so
        // callers never get a partial one.
        return ScanPresetFolder(kPresetFormat, PresetFolder());
    } catch (const std::exception&) {
        return {};
    }
}

std::vector<SavedTarget> ListUserTargets() {
    try {
        return ScanTargetFolder(TargetFolder());
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace alvemorne::offline
