// Xvfb with -displayfd, tied to the test's life, and an Xlib error handler that records.
#include "XServer.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

extern char** environ;

namespace alvemorne::test {

namespace {

constexpr int kStartTimeoutMs = 20000;

std::mutex gErrorLock;
int gErrors = 0;
std::string gLastError;

int RecordError(Display* dpy, XErrorEvent* e) {
    char text[256] = {};
    XGetErrorText(dpy, e->error_code, text, sizeof text);
    std::lock_guard<std::mutex> guard(gErrorLock);
    ++gErrors;
    gLastError = std::string(text) + " (request " + std::to_string(int(e->request_code)) + "." +
                 std::to_string(int(e->minor_code)) + ", resource " + std::to_string(e->resourceid) + ")";
    return 0;
}

} // namespace

int XErrorCount() {
    std::lock_guard<std::mutex> guard(gErrorLock);
    return gErrors;
}

std::string LastXError() {
    std::lock_guard<std::mutex> guard(gErrorLock);
    return gLastError;
}

void ClearXErrors() {
    std::lock_guard<std::mutex> guard(gErrorLock);
    gErrors = 0;
    gLastError.clear();
}

std::unique_ptr<XServer> XServer::Start(std::string& error) {
    int fds[2];
    if (pipe(fds) != 0) {
        error = "no pipe";
        return nullptr;
    }
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    const std::string fdText = std::to_string(fds[1]);
    std::vector<std::string> argv{XVFB_PROGRAM, "-displayfd", fdText, "-screen", "0", "1920x1200x24",
                                  "-nolisten", "tcp", "-noreset", "+extension", "GLX"};
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    // fork rather than posix_spawn: the server must die with the test even when the test
    // crashes and never stops it, which only the child can ask for (PR_SET_PDEATHSIG).
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(127); // the test ended before the request took
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
        }
        execve(XVFB_PROGRAM, args.data(), environ);
        _exit(127);
    }
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        error = std::string("cannot start ") + XVFB_PROGRAM;
        return nullptr;
    }
    std::unique_ptr<XServer> server(new XServer());
    server->mPid = pid;

    // Xvfb writes the display number once it accepts connections.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (number.find('\n') == std::string::npos && poll(&p, 1, kStartTimeoutMs) > 0) {
        char buffer[32];
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        number.append(buffer, size_t(n));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        error = "Xvfb reported no display";
        return nullptr;
    }
    number.erase(number.find('\n'));
    server->mDisplay = ":" + number;
    setenv("DISPLAY", server->mDisplay.c_str(), 1);
    XSetErrorHandler(&RecordError);
    return server;
}

XServer::~XServer() {
    if (mPid <= 0) return;
    // Xvfb can miss a SIGTERM that lands just before it goes back to sleep, so ask again, and
    // after two seconds insist.
    int status = 0;
    for (int i = 0; i < 200; ++i) {
        if (i % 10 == 0) kill(mPid, SIGTERM);
        const pid_t r = waitpid(mPid, &status, WNOHANG);
        if (r == mPid || (r < 0 && errno != EINTR)) return;
        usleep(10000);
    }
    kill(mPid, SIGKILL);
    while (waitpid(mPid, &status, 0) < 0 && errno == EINTR) {
    }
}

} // namespace alvemorne::test
