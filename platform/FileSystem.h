// The operating system's files and folders as the shared services need them: UTF-8 names in,
// paths out, and results instead of exceptions wherever a caller only needs yes or no.
// No shared state; any thread may call these (never the audio thread: they all make system calls).
#pragma once

#include "Utf8.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostravelle::platform {

// The path named by a UTF-8 text. Throws std::system_error (illegal_byte_sequence) when the text
// is not valid UTF-8 or holds a NUL byte, so a name can never silently mean another file.
std::filesystem::path PathFromUtf8(std::string_view utf8);

// The path's name as UTF-8 (on Linux the bytes as they stand).
std::string Utf8FromPath(const std::filesystem::path& path);

enum class FileKind {
    Missing,   // nothing of that name
    Regular,
    Directory,
    Other,     // FIFO, device, socket
    Unknown,   // the status could not be read
};

// What the path names, following symbolic links.
FileKind StatusOf(const std::filesystem::path& path);

// Creates the folder and every missing ancestor; true when the folder exists afterwards.
bool CreateFolders(const std::filesystem::path& folder);

// Renames from over to, replacing an existing file at to in one step.
bool RenameReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

// Deletes one file (never a folder); false when nothing was deleted.
bool RemoveFile(const std::filesystem::path& path);

enum class NewFileResult { Written, Exists, Failed };

// Creates path as a new file (never opening an existing one or following a link there) and writes
// bytes to it. On Failed nothing of that name is left behind.
NewFileResult WriteNewFile(const std::filesystem::path& path, std::string_view bytes);

// The first maxBytes bytes of a regular file; none when the path is not a regular file (a FIFO,
// device or folder is never opened for reading) or cannot be read.
std::optional<std::string> ReadRegularFile(const std::filesystem::path& path, std::size_t maxBytes);

struct FolderEntry {
    std::filesystem::path mPath;
    bool mRegularFile = false;
};

// The entries of one folder in the file system's order; empty when it cannot be opened. An error
// while advancing throws std::filesystem::filesystem_error ("directory_iterator::operator++").
std::vector<FolderEntry> ListFolder(const std::filesystem::path& folder);

// The per-user local application-data folder as UTF-8: $XDG_DATA_HOME, or ~/.local/share when that
// is unset or not absolute. Empty when there is no usable absolute folder.
std::string LocalAppDataFolder();

} // namespace ostravelle::platform
