/*
 * Builds file paths from free-form names and reads, writes, lists and removes files through the
 * platform layer. SafeFilePath cleans a name in a fixed order: replace bytes, cut, trim, fall
 * back, then break up device names. Both write functions go through WriteThroughTemporary and
 * differ in suffix and error text. Failures come back as false, an empty optional or an empty
 * path.
 */
#include "Files.h"

#include "FileSystem.h"
#include "Utf8.h"

#include <algorithm>
#include <cstdint>
#include <random>

namespace ostravelle::util {

namespace fs = std::filesystem;
using platform::PathFromUtf8;
using platform::Utf8FromPath;

namespace {

bool IsUnsafeNameByte(char c) {
    static constexpr std::string_view kUnsafe = "/\\:*?\"<>|";
    // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative there,
    // compare below 0x20 and be replaced.
    return static_cast<unsigned char>(c) < 0x20 || kUnsafe.find(c) != std::string_view::npos;
}

// Cuts to kMaxFileNameBytes and then back past the pieces of a split character.
void CutToMaxLength(std::string& name) { name.resize(platform::Utf8Prefix(name, kMaxFileNameBytes).size()); }

void Trim(std::string& name) {
    const std::size_t first = name.find_first_not_of(" .");
    if (first == std::string::npos) {
        name.clear();
        return;
    }
    const std::size_t last = name.find_last_not_of(" .");
    name = name.substr(first, last - first + 1);
}

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsReservedDeviceStem(std::string_view stem) {
    std::string upper;
    for (char c : stem) upper += AsciiUpper(c);
    if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL") return true;
    // The length test comes first and guards upper[3]. "com1" matches, "COM0" and "COM10" do not.
    return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) && upper[3] >= '1' &&
           upper[3] <= '9';
}

// Writes text to a temporary file of this writer's own in path's folder, then renames it over
// path. A fresh random name per attempt, created exclusively, keeps two writers of the same
// file from ever sharing a temporary file.
bool WriteThroughTemporary(const fs::path& path, std::string_view text, std::string_view suffix) {
    // Creates the folder on the first save; the functions that compute paths do not.
    if (path.has_parent_path()) platform::CreateFolders(path.parent_path());
    try {
        std::random_device source;
        for (int attempt = 0; attempt < 8; ++attempt) {
            fs::path temporary = path;
            // The suffix follows the whole file name, as in "A.mwpreset.partial-123", so a
            // leftover has another extension and folder scans pass over it. Staying in the same
            // folder keeps the rename within one file system.
            temporary += std::string(suffix) + std::to_string(static_cast<std::uint32_t>(source()));
            switch (platform::WriteNewFile(temporary, text)) {
            // Continues the for loop, which draws a new number; after eight taken names the write
            // fails.
            case platform::NewFileResult::Exists: continue;
            case platform::NewFileResult::Failed: return false;
            case platform::NewFileResult::Written:
                if (platform::RenameReplacing(temporary, path)) return true;
                // The text was written but could not take its place, so the temporary file is
                // removed.
                platform::RemoveFile(temporary);
                return false;
            }
        }
    } catch (const std::exception&) {
        // No random source: nothing was written.
    }
    return false;
}

} // namespace

std::string ToOneLine(std::string text) {
    for (char& c : text) {
        // Replaced byte by byte, so a CR LF pair becomes two spaces.
        if (c == '\n' || c == '\r') c = ' ';
    }
    return text;
}

fs::path SafeFilePath(const fs::path& folder, std::string_view name, std::string_view extension,
                      std::string_view fallback) {
    std::string safe(name);
    for (char& c : safe) {
        // Separators go too, so the name stays a single path component: "../x" becomes "..-x" here
        // and "-x" after the trim.
        if (IsUnsafeNameByte(c)) c = '-';
    }
    CutToMaxLength(safe);
    // Must follow the cut, which can leave a space or dot at the new end. A name of only dots and
    // spaces becomes empty and takes the fallback.
    Trim(safe);
    if (safe.empty()) safe = fallback;

    const std::size_t stemEnd = std::min(safe.find('.'), safe.size());
    // Windows reserves device names even with an extension, so the part before the first dot is
    // tested: "nul.take" becomes "nul-.take".
    if (IsReservedDeviceStem(std::string_view(safe).substr(0, stemEnd))) safe.insert(stemEnd, 1, '-');

    safe += extension;
    return folder / PathFromUtf8(safe);
}

std::optional<std::string> ReadSmallFile(const fs::path& path) {
    // Asking for one byte more than allowed lets the size check tell a file that just fits from a
    // larger one, which is refused rather than cut short.
    std::optional<std::string> content = platform::ReadRegularFile(path, kMaxDocumentBytes + 1);
    if (!content || content->size() > kMaxDocumentBytes) return std::nullopt;
    return content;
}

bool WriteFileViaPartial(const fs::path& path, std::string_view text, std::string& error) {
    if (WriteThroughTemporary(path, text, ".partial-")) return true;
    error = "could not write " + Utf8FromPath(path);
    return false;
}

bool WriteFileAtomically(const fs::path& path, std::string_view text) {
    return WriteThroughTemporary(path, text, ".tmp-");
}

std::vector<fs::path> ListFilesWithExtension(const fs::path& folder, std::string_view extension) {
    std::vector<fs::path> files;
    if (platform::StatusOf(folder) != platform::FileKind::Directory) return files;
    for (const platform::FolderEntry& entry : platform::ListFolder(folder)) {
        // Compares the part from the last dot, case included; the order of the result is that of
        // the listing.
        if (entry.mRegularFile && Utf8FromPath(entry.mPath.extension()) == extension) files.push_back(entry.mPath);
    }
    return files;
}

bool RemoveFile(const fs::path& path, std::string& error) {
    if (platform::RemoveFile(path)) return true;
    error = "could not delete " + Utf8FromPath(path.filename());
    return false;
}

fs::path MakerDataFolder(std::string_view base) {
    if (base.empty()) return {};
    fs::path folder = PathFromUtf8(base);
    // A relative base would resolve against the working directory, so it gives an empty path.
    if (!folder.is_absolute()) return {};
    return folder / kMakerFolderName / kSharedFolderName;
}

} // namespace ostravelle::util
