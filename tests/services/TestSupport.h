// Helpers shared by the services tests: temporary folders, environment variables set for one
// scope, whole-file reads and writes, and child processes with bounded waits.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace ostravelle::testing {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return mPath; }
    std::filesystem::path operator/(std::string_view name) const { return mPath / name; }

private:
    std::filesystem::path mPath;
};

// Sets (or, with no value, unsets) one environment variable and restores it afterwards.
class ScopedEnv {
public:
    ScopedEnv(std::string name, std::optional<std::string> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string mName;
    std::optional<std::string> mSaved;
};

std::string ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, std::string_view bytes);
// The names in a folder, sorted.
std::vector<std::string> FolderNames(const std::filesystem::path& folder);

// A child process with its standard output on a pipe; killed and reaped on destruction.
class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& argv);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return mPid > 0; }
    // One line of standard output (without its line feed); none on end of output or time-out.
    std::optional<std::string> ReadLine(std::chrono::milliseconds timeout);
    // Waits for the exit; the exit status, or none on time-out (the child is left running).
    std::optional<int> Wait(std::chrono::milliseconds timeout);
    // Ends the child: SIGTERM, then SIGKILL if it lingers.
    void Stop();

private:
    pid_t mPid = -1;
    int mOutput = -1;
    std::string mPending;
    std::optional<int> mExitStatus;
};

void SleepBriefly();

// Waits, polling, until condition holds; false when the bound passed first.
template <typename Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds bound = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        SleepBriefly();
    }
    return true;
}

} // namespace ostravelle::testing
