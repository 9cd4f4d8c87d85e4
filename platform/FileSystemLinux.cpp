// Linux side of the file-system layer: POSIX calls and std::filesystem.
#include "FileSystem.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ostravelle::platform {

namespace fs = std::filesystem;

fs::path PathFromUtf8(std::string_view utf8) {
    if (!IsValidUtf8(utf8)) {
        throw std::system_error(std::make_error_code(std::errc::illegal_byte_sequence),
                                "file name is not valid UTF-8");
    }
    // The system would end the name at a NUL and quietly use a different file.
    if (utf8.find('\0') != std::string_view::npos) {
        throw std::system_error(std::make_error_code(std::errc::illegal_byte_sequence),
                                "file name holds a NUL byte");
    }
    // Linux names are plain bytes, so the checked text becomes the path without conversion, and
    // Utf8FromPath can hand the same bytes back.
    return fs::path(std::string(utf8));
}

std::string Utf8FromPath(const fs::path& path) {
    return path.native();
}

FileKind StatusOf(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // ENOTDIR means an earlier part of the path is a file, as in "a.txt/b", so nothing of that
        // name can exist. Other errors, such as a folder that may not be searched, do not tell
        // whether it exists. A link whose target is gone counts as Missing.
        return (errno == ENOENT || errno == ENOTDIR) ? FileKind::Missing : FileKind::Unknown;
    }
    if (S_ISREG(st.st_mode)) return FileKind::Regular;
    if (S_ISDIR(st.st_mode)) return FileKind::Directory;
    return FileKind::Other;
}

bool CreateFolders(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    // create_directories returns false for a folder that already existed, so the answer comes from
    // the error code and a fresh status instead.
    return !ec && StatusOf(folder) == FileKind::Directory;
}

bool RenameReplacing(const fs::path& from, const fs::path& to) {
    // Works only within one file system; across mounts the call fails and from stays where it was.
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool RemoveFile(const fs::path& path) {
    return ::unlink(path.c_str()) == 0;
}

namespace {

// A write may accept only part of the bytes, so the accepted front is dropped and the rest offered
// again: of 10 bytes with 4 accepted, the next call starts at byte 4 with 6 left. Empty text
// succeeds without a call.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            // A signal arrived before anything was written, so the same bytes are offered again.
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace

NewFileResult WriteNewFile(const fs::path& path, std::string_view bytes) {
    // O_CREAT with O_EXCL makes the test for an existing name and the creation one step, and
    // refuses a symbolic link even when its target is missing.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return errno == EEXIST ? NewFileResult::Exists : NewFileResult::Failed;
    const bool written = WriteAll(fd, bytes);
    // Closed even after a failed write, so the descriptor is not leaked. Some file systems report
    // a write error only here, so the result counts.
    const bool closed = ::close(fd) == 0;
    if (written && closed) return NewFileResult::Written;
    ::unlink(path.c_str());
    return NewFileResult::Failed;
}

std::optional<std::string> ReadRegularFile(const fs::path& path, std::size_t maxBytes) {
    // Non-blocking so that opening a FIFO cannot hang before the type test refuses it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    // Asks the open descriptor, not the path, so the file tested is the one read even if the name
    // is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::string content;
    // The whole limit is allocated up front, whatever the file's size, so callers should pass a
    // modest maxBytes.
    content.resize(maxBytes);
    std::size_t filled = 0;
    bool failed = false;
    while (filled < maxBytes) {
        const ssize_t got = ::read(fd, content.data() + filled, maxBytes - filled);
        if (got < 0) {
            if (errno == EINTR) continue;
            failed = true;
            break;
        }
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    ::close(fd);
    if (failed) return std::nullopt;
    // With a limit of 4096 and a file of 100 bytes, the loop reads 100, then gets 0 at the end,
    // and the text shrinks to 100.
    content.resize(filled);
    return content;
}

std::vector<FolderEntry> ListFolder(const fs::path& folder) {
    std::vector<FolderEntry> entries;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return entries;
    for (const fs::directory_iterator end; it != end;) {
        std::error_code typeError;
        // An entry whose type cannot be read is still listed, with mRegularFile false. A link to a
        // regular file counts as regular.
        entries.push_back({it->path(), it->is_regular_file(typeError)});
        it.increment(ec);
        // Without the throw, a listing cut short by an error would look complete.
        if (ec) throw fs::filesystem_error("directory_iterator::operator++", folder, ec);
    }
    return entries;
}

namespace {

std::string UsableFolder(const char* value) {
    // Unset, empty and relative values all give an empty result, which callers treat as no folder.
    if (value == nullptr || value[0] != '/') return {};
    const std::string_view text(value);
    return IsValidUtf8(text) ? std::string(text) : std::string();
}

std::string HomeFolder() {
    if (std::string home = UsableFolder(std::getenv("HOME")); !home.empty()) return home;
    // No usable $HOME: the account database still knows the home folder.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system names no limit; the fixed size is used then.
    std::string buffer(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
    passwd entry {};
    passwd* found = nullptr;
    // A user without an account entry gives return value 0 with found null, so both are tested.
    // The entry's strings lie in buffer, so the folder must be copied out before returning.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return {};
    return UsableFolder(found->pw_dir);
}

} // namespace

std::string LocalAppDataFolder() {
    if (std::string xdg = UsableFolder(std::getenv("XDG_DATA_HOME")); !xdg.empty()) return xdg;
    std::string home = HomeFolder();
    if (home.empty()) return {};
    // Avoids a doubled slash: "/" gives "/.local/share" and "/home/a" gives
    // "/home/a/.local/share".
    if (home.back() != '/') home += '/';
    return home + ".local/share";
}

} // namespace ostravelle::platform
