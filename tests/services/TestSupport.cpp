/*
 * Runs a child process for a test and puts a time limit on both reading its output and waiting for
 * its end. The constructor joins the child's standard output to a pipe; ReadLine polls that pipe
 * and cuts lines out of mPending, while Wait polls for the exit and records it in mExitStatus.
 * Stop builds on Wait, and the destructor calls Stop before closing the pipe. After a failed start
 * mPid and mOutput keep their -1, so the other calls return at once with nothing.
 */
#include "TestSupport.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ostravelle::testing {

namespace fs = std::filesystem;

void SleepBriefly() {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv) {
    int pipeEnds[2];
    // Both ends close at exec; the copy that adddup2 puts on standard output does not inherit that
    // flag.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (spawned != 0) {
        ::close(pipeEnds[0]);
        return;
    }
    mPid = pid;
    mOutput = pipeEnds[0];
}

ChildProcess::~ChildProcess() {
    Stop();
    if (mOutput >= 0) ::close(mOutput);
}

std::optional<std::string> ChildProcess::ReadLine(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Buffered text comes first, so one read of two lines serves two calls; text without a
        // line feed stays in mPending.
        if (const std::size_t end = mPending.find('\n'); end != std::string::npos) {
            std::string line = mPending.substr(0, end);
            mPending.erase(0, end + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (mOutput < 0 || left.count() <= 0) return std::nullopt;
        pollfd ready{mOutput, POLLIN, 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) return std::nullopt;
        char buffer[4096];
        const ssize_t got = ::read(mOutput, buffer, sizeof buffer);
        if (got <= 0) return std::nullopt;
        mPending.append(buffer, static_cast<std::size_t>(got));
    }
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds timeout) {
    // Once the child is reaped its pid may be reused, so the stored status answers instead of
    // waitpid.
    if (mExitStatus || mPid <= 0) return mExitStatus;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(mPid, &status, WNOHANG);
        if (done == mPid) {
            // A child ended by SIGTERM (15) reports 143.
            mExitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return mExitStatus;
        }
        if (done < 0 && errno != EINTR) return std::nullopt;
        if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void ChildProcess::Stop() {
    if (mPid <= 0 || mExitStatus) return;
    ::kill(mPid, SIGTERM);
    if (Wait(std::chrono::seconds(5))) return;
    ::kill(mPid, SIGKILL);
    Wait(std::chrono::seconds(5));
}

} // namespace ostravelle::testing
