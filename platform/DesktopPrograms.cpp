// Child processes through posix_spawn: the chooser's standard output on a non-blocking pipe, the
// opener's on /dev/null; no descriptor of ours leaks into either, and nothing waits for them.
#include "DesktopPrograms.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <sstream>
#include <vector>

extern char** environ;

namespace ostravelle::platform {

namespace {

// Keeps a runaway chooser from filling memory; a path is far shorter.
constexpr size_t kMaxChooserOutput = 64 * 1024;
// How long a chooser may take to exit after closing its output before its output is taken as it
// stands.
constexpr auto kExitGrace = std::chrono::seconds(2);

std::mutex gLock; // the table and the reap list; UI thread in practice, but cheap to be sure
DesktopPrograms gPrograms;
std::vector<pid_t> gUnreaped;

void RememberChild(pid_t pid) {
    std::lock_guard<std::mutex> guard(gLock);
    gUnreaped.push_back(pid);
}

bool IsExecutableFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string BaseName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::vector<std::string> SplitWords(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream in(text);
    std::string w;
    while (in >> w) words.push_back(w);
    return words;
}

// "*.wav *.WAV ..." for "wav ...": the readers compare extensions without regard to case, so the
// chooser shows upper-case names too. Tokens that could break the filter syntax are dropped.
std::string FilterPatterns(const std::string& extensions) {
    std::vector<std::string> patterns;
    for (const std::string& ext : SplitWords(extensions)) {
        if (ext.find_first_of("/|*?[]") != std::string::npos) continue;
        std::string upper = ext;
        std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return char(std::toupper(c)); });
        for (const std::string& e : {ext, upper})
            if (std::find(patterns.begin(), patterns.end(), "*." + e) == patterns.end()) patterns.push_back("*." + e);
    }
    std::string joined;
    for (const std::string& p : patterns) joined += (joined.empty() ? "" : " ") + p;
    return joined;
}

// Signals a child starts with at their defaults whatever the host did with them.
void PrepareAttributes(posix_spawnattr_t& attr) {
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int s : {SIGPIPE, SIGCHLD, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM})
        sigaddset(&defaults, s);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

// Starts argv with stdin from /dev/null and stdout on stdoutFd (or /dev/null when -1); every
// other descriptor above stderr is closed in the child. -1 when it could not be started.
pid_t Spawn(const std::vector<std::string>& argv, int stdoutFd) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (stdoutFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawnattr_t attr;
    PrepareAttributes(attr);

    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int r = posix_spawn(&pid, argv[0].c_str(), &actions, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return r == 0 ? pid : -1;
}

// Waits for pid without blocking: true once it is gone, with exitCode its exit status (128 when a
// signal ended it, -1 when the system reaped it for us).
bool TryReap(pid_t pid, int& exitCode) {
    int status = 0;
    pid_t r;
    do {
        r = waitpid(pid, &status, WNOHANG);
    } while (r < 0 && errno == EINTR);
    exitCode = -1;
    if (r == pid) {
        exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        return true;
    }
    // ECHILD: the host ignores SIGCHLD, so the system reaped the child already.
    return r < 0 && errno == ECHILD;
}

} // namespace

DesktopPrograms GetDesktopPrograms() {
    std::lock_guard<std::mutex> guard(gLock);
    return gPrograms;
}

void SetDesktopPrograms(DesktopPrograms programs) {
    std::lock_guard<std::mutex> guard(gLock);
    gPrograms = std::move(programs);
}

std::string FindExecutable(const std::string& name) {
    if (name.empty()) return {};
    if (name.find('/') != std::string::npos) return IsExecutableFile(name) ? name : std::string();
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        // An empty entry means the current folder, as the shell has it.
        const std::string candidate = (end > start ? dirs.substr(start, end - start) : std::string(".")) + "/" + name;
        if (IsExecutableFile(candidate)) return candidate;
        start = end + 1;
    }
    return {};
}

std::vector<std::string> ChooserArguments(const std::string& program, bool save, const std::string& extensions) {
    const std::string patterns = FilterPatterns(extensions);
    if (BaseName(program) == "kdialog") {
        const char* home = std::getenv("HOME");
        std::vector<std::string> args{program, save ? "--getsavefilename" : "--getopenfilename",
                                      home && *home ? home : "."};
        if (!patterns.empty()) args.push_back(patterns + "|" + patterns);
        return args;
    }
    std::vector<std::string> args{program, "--file-selection"};
    if (save) {
        args.push_back("--save");
        args.push_back("--confirm-overwrite");
    }
    if (!patterns.empty()) args.push_back("--file-filter=" + patterns + " | " + patterns);
    return args;
}

bool IsWebAddress(const std::string& url) {
    auto startsWith = [&](const char* scheme) {
        const size_t n = std::strlen(scheme);
        if (url.size() <= n) return false;
        for (size_t i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
        return true;
    };
    if (!startsWith("http://") && !startsWith("https://")) return false;
    // Control characters and spaces have no place in an address and would confuse the opener.
    return std::none_of(url.begin(), url.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7F;
    });
}

std::unique_ptr<FileChooser> FileChooser::Start(bool save, const std::string& extensions) {
    for (const std::string& name : GetDesktopPrograms().choosers) {
        const std::string program = FindExecutable(name);
        if (program.empty()) continue;
        int fds[2];
        if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return nullptr;
        const pid_t pid = Spawn(ChooserArguments(program, save, extensions), fds[1]);
        close(fds[1]);
        if (pid < 0) {
            close(fds[0]);
            continue;
        }
        std::unique_ptr<FileChooser> chooser(new FileChooser());
        chooser->mPid = pid;
        chooser->mFd = fds[0];
        chooser->mProgram = program;
        return chooser;
    }
    return nullptr;
}

FileChooser::~FileChooser() {
    if (mFd >= 0) close(mFd);
    if (mPid > 0) {
        // Still open: the editor went away, so nobody could take the answer any more.
        kill(mPid, SIGTERM);
        int exitCode = -1;
        if (!TryReap(mPid, exitCode)) RememberChild(mPid);
    }
}

bool FileChooser::OnReadable() {
    if (mOutputEnded) return true;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(mFd, buffer, sizeof buffer);
        if (n > 0) {
            mOutput.append(buffer, size_t(n));
            if (mOutput.size() > kMaxChooserOutput) {
                mFailed = true;
                break;
            }
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
        break; // end of output, or an error that ends it
    }
    mOutputEnded = true;
    mOutputEndedAt = std::chrono::steady_clock::now();
    close(mFd);
    mFd = -1;
    if (mFailed) kill(mPid, SIGTERM);
    Poll();
    return true;
}

void FileChooser::Poll() {
    if (!mOutputEnded || mDone) return;
    if (TryReap(mPid, mExitCode)) {
        mPid = -1;
        mDone = true;
        return;
    }
    // A chooser that closed its output but lingers: its output stands, and it is reaped later.
    if (std::chrono::steady_clock::now() - mOutputEndedAt > kExitGrace) {
        RememberChild(mPid);
        mPid = -1;
        mDone = true;
    }
}

std::string FileChooser::Result() const {
    if (!mDone || mFailed || mExitCode > 0) return {};
    std::string path = mOutput;
    if (!path.empty() && path.back() == '\n') path.pop_back();
    if (!path.empty() && path.back() == '\r') path.pop_back();
    // One path only: anything after a line break is not part of a file name a chooser returns.
    if (path.find('\n') != std::string::npos) return {};
    return path;
}

bool OpenWithDesktop(const std::string& url) {
    if (!IsWebAddress(url)) return false;
    for (const std::string& name : GetDesktopPrograms().openers) {
        const std::string program = FindExecutable(name);
        if (program.empty()) continue;
        const pid_t pid = Spawn({program, url}, -1);
        if (pid < 0) continue;
        RememberChild(pid);
        return true;
    }
    return false;
}

void ReapChildren() {
    std::lock_guard<std::mutex> guard(gLock);
    std::erase_if(gUnreaped, [](pid_t pid) {
        int exitCode = -1;
        return TryReap(pid, exitCode);
    });
}

int UnreapedChildren() {
    std::lock_guard<std::mutex> guard(gLock);
    return int(gUnreaped.size());
}

} // namespace ostravelle::platform
