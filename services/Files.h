// File utilities shared by the maker's products: one-line values, safe file names, small-file
// reading, the two ways of replacing a file whole, listing, deleting, and the maker's data folder.
// Paths are file-system paths; names, extensions and contents are bytes (UTF-8 where text).
// No shared state; any thread but the audio thread may call these.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostravelle::util {

// Longest name, in UTF-8 bytes before the extension, that SafeFilePath keeps.
inline constexpr std::size_t kMaxFileNameBytes = 80;
// Largest small file, HTTP body or update feed the maker's code reads.
inline constexpr std::size_t kMaxDocumentBytes = 65536;

// Fixed sub-folder of the maker's folder, shared by every product of the maker.
inline constexpr std::string_view kMakerFolderName = "Ostravelle";
inline constexpr std::string_view kSharedFolderName = "Shared";

// The text with every LF and CR turned into a space, so it stays on one line of a text file.
std::string ToOneLine(std::string text);

// The file for a user-typed name in folder: unsafe bytes become '-', the name is cut to
// kMaxFileNameBytes without splitting a character, spaces and dots are trimmed (the fallback
// stands in for nothing left) and reserved device names get a '-'. Throws std::system_error when
// the name is not valid UTF-8. The folder is neither created nor tested.
std::filesystem::path SafeFilePath(const std::filesystem::path& folder, std::string_view name,
                                   std::string_view extension, std::string_view fallback);

// The whole content of a regular file of at most kMaxDocumentBytes; none otherwise. Never reads
// more than one byte past the limit and never opens a FIFO, device or folder.
std::optional<std::string> ReadSmallFile(const std::filesystem::path& path);

// Replaces path with text through a temporary ".partial" file of its own in the same folder,
// creating missing folders. On failure error is "could not write " and the path.
bool WriteFileViaPartial(const std::filesystem::path& path, std::string_view text, std::string& error);

// The same through a temporary file named after the target with ".tmp-" and a random number;
// reports only the result.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view text);

// The regular files directly in folder whose extension (dot included) equals extension exactly.
// Empty when the folder cannot be read; an error while listing throws filesystem_error.
std::vector<std::filesystem::path> ListFilesWithExtension(const std::filesystem::path& folder,
                                                          std::string_view extension);

// Deletes the file; on failure error is "could not delete " and the file's name.
bool RemoveFile(const std::filesystem::path& path, std::string& error);

// The maker's per-user data folder under base (the local application-data folder as UTF-8).
// Empty when base is empty or not absolute, so nothing lands in the working directory.
// Throws std::system_error when base is not valid UTF-8. Only composes; the first write creates it.
std::filesystem::path MakerDataFolder(std::string_view base);

} // namespace ostravelle::util
