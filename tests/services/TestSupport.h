// Helpers shared by the services tests: child processes with bounded waits. Temporary folders,
// environment variables and whole files come from tests/support.
#pragma once

#include "TempFolder.h"
#include "TestFiles.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace ostravelle::testing {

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
