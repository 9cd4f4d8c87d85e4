// posix_spawn with a pipe on standard output; no shell is involved, so no argument is parsed.
#include "Subprocess.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace alvemorne::test {

ProgramResult RunProgram(const std::vector<std::string>& argv) {
    ProgramResult result;
    if (argv.empty()) return result;

    int pipeFds[2];
    if (pipe(pipeFds) != 0) return result;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);

    std::vector<char*> args;
    // posix_spawn wants char* but does not write to the strings; they stay owned by argv, which
    // outlives the call.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write end before reading. While it stays open, read() never reports
    // end of file and the loop below would hang.
    close(pipeFds[1]);

    if (spawned == 0) {
        char buffer[4096];
        // The pipe is drained before waitpid: a program that fills the pipe blocks in write and
        // would never exit if nobody read. A read broken off by a signal is simply tried again.
        for (;;) {
            const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
            if (n > 0) {
                result.output.append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                break;
            }
        }
    }
    close(pipeFds[0]);
    if (spawned != 0) return result;

    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return result;
    // A program killed by a signal has no exit code, so the -1 stays.
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    return result;
}

} // namespace alvemorne::test
