// The desktop's own programs the editor starts: a file chooser (zenity or kdialog) and the
// browser opener (xdg-open). Each runs as a child process from an argument vector, never through
// a shell, and nothing here waits for one: the chooser's answer arrives on a pipe the caller
// watches on its run loop. UI thread only (the audio thread never starts a program).
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace ostravelle::platform {

// Program names (searched on PATH) or paths, each list in the order it is tried. Tests point
// these at stand-in scripts.
struct DesktopPrograms {
    std::vector<std::string> choosers{"zenity", "kdialog"};
    std::vector<std::string> openers{"xdg-open"};
};

DesktopPrograms GetDesktopPrograms();
void SetDesktopPrograms(DesktopPrograms programs);

// The executable a name stands for: a name holding a slash as it is, else the first executable
// of that name on PATH; empty when there is none.
std::string FindExecutable(const std::string& name);

// The chooser's argument vector (program first). kdialog is told apart by its file name; any
// other program gets zenity's arguments. extensions: space-separated, without dots ("wav mp3").
std::vector<std::string> ChooserArguments(const std::string& program, bool save, const std::string& extensions);

// True for an http or https address that is safe to hand to a program as one argument.
bool IsWebAddress(const std::string& url);

// A file chooser running as a child process; its chosen path comes back on a pipe.
class FileChooser {
public:
    // Starts the first chooser of GetDesktopPrograms() that exists. Null when none exists or none
    // could be started.
    static std::unique_ptr<FileChooser> Start(bool save, const std::string& extensions);
    // Stops a chooser that is still open (its answer is dropped) without waiting for it.
    ~FileChooser();
    FileChooser(const FileChooser&) = delete;
    FileChooser& operator=(const FileChooser&) = delete;

    // Readable when the chooser wrote or ended; the caller watches it until OnReadable says the
    // output ended (the descriptor is closed then).
    int Fd() const { return mFd; }
    // Reads what arrived without blocking; true once the chooser's output has ended.
    bool OnReadable();
    // After the output ended: looks, without waiting, whether the chooser has exited; its exit
    // status decides whether its output is a choice. Called on display ticks until Done.
    void Poll();
    // The answer is known: the output ended and the chooser exited (or was given up on).
    bool Done() const { return mDone; }
    // Once done: the chosen path, or empty when the user cancelled or the chooser failed.
    std::string Result() const;
    const std::string& Program() const { return mProgram; }

private:
    FileChooser() = default;

    pid_t mPid = -1;
    int mFd = -1;
    bool mOutputEnded = false;
    bool mDone = false;
    std::chrono::steady_clock::time_point mOutputEndedAt{};
    bool mFailed = false;
    int mExitCode = -1; // -1 until known
    std::string mOutput;
    std::string mProgram;
};

// Opens an http or https address with the first opener that exists; false when none exists, the
// address is not one, or the program could not be started. The child is reaped later.
bool OpenWithDesktop(const std::string& url);

// Reaps finished children started here without blocking; called on every display tick.
void ReapChildren();
// Children started here that have not been reaped yet.
int UnreapedChildren();

} // namespace ostravelle::platform
