// The desktop's chooser and opener as child processes, with stand-in scripts in place of zenity,
// kdialog and xdg-open: what they are given, what comes back, and that nothing blocks or leaks.
#include "DesktopPrograms.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace ostravelle::platform;
using alvemorne::test::TempFolder;

// A file that does not exist reads as an empty string. The tests use this to wait for a file and
// to show that none was written.
std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A newline at the end adds no empty last line, and an empty text gives no lines.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A stand-in program: writes its arguments one per line to <name>.args, then runs body.
std::string WriteScript(const TempFolder& dir, const std::string& name, const std::string& body) {
    // The arguments are recorded before the body runs, so they are there even if the body fails.
    // The path stands in single quotes in the script and must not contain one itself.
    const std::string path = dir.File(name);
    std::ofstream(path) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << path << ".args'\n" << body << "\n";
    // The unnamed stream has closed the file by now, which matters because Linux refuses to run a
    // file that is still open for writing. The execute bits are needed for the script to be
    // started.
    chmod(path.c_str(), 0755);
    return path;
}

// Waits for the chooser's answer the way the run loop would: poll, then read what came.
bool WaitForAnswer(FileChooser& chooser, int timeoutMs = 5000) {
    // The steady clock keeps the time limit independent of changes to the system time.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!chooser.Done() && std::chrono::steady_clock::now() < end) {
        // While there is a descriptor, output may still come. Without one there is nothing to wait
        // on, so the loop calls Poll at intervals until the chooser is done.
        if (chooser.Fd() >= 0) {
            pollfd p{chooser.Fd(), POLLIN, 0};
            // The wait is limited to 50 ms so that the overall time limit is checked again even if
            // nothing arrives.
            if (poll(&p, 1, 50) > 0) chooser.OnReadable();
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(16)); // the next display tick
            chooser.Poll();
        }
    }
    return chooser.Done();
}

// Reaps at least once before looking at the time, and returns false if children are still left at
// the limit.
bool ReapAll(int timeoutMs = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        ReapChildren();
        if (UnreapedChildren() == 0) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

class DesktopProgramsTest : public ::testing::Test {
protected:
    // The program lists are shared by the whole process, so each test puts back what it found.
    void SetUp() override { mSaved = GetDesktopPrograms(); }
    void TearDown() override {
        SetDesktopPrograms(mSaved);
        // The count covers all children of earlier steps too. The longest one left running on
        // purpose sleeps 3 seconds, which fits into the 5 seconds allowed.
        EXPECT_TRUE(ReapAll()) << "every child started here is reaped";
    }
    DesktopPrograms mSaved;
    // Members of the fixture outlive TearDown, so the folder object still exists while the last
    // children are reaped.
    TempFolder mDir;
};

TEST_F(DesktopProgramsTest, ZenityOnThePathGetsAnArgumentVectorAndItsPathComesBackWhole) {
    // Characters a shell would act on must reach the program and come back as they are.
    const std::string chosen = "/tmp/a folder/it's $HOME; `x` \"Mix\".WAV";
    // The script prints the answer from a file, so the special characters need no quoting in the
    // script itself.
    std::ofstream(mDir.File("answer")) << chosen << "\n";
    WriteScript(mDir, "zenity", "cat '" + mDir.File("answer") + "'");
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (mDir.Path().string() + ":" + oldPath).c_str(), 1);
    SetDesktopPrograms({});
    auto chooser = FileChooser::Start(false, "wav wave aif aiff aifc mp3 flac");
    // Put back before the first assertion that could leave the test early.
    setenv("PATH", oldPath.c_str(), 1);
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->Program(), mDir.File("zenity"));
    ASSERT_TRUE(WaitForAnswer(*chooser));
    // Only the newline at the end is taken off. Spaces, quotes and the dollar sign are kept.
    EXPECT_EQ(chooser->Result(), chosen);
    const std::vector<std::string> args = Lines(ReadText(mDir.File("zenity.args")));
    // The filter has a label and the patterns, with a bar between them, and both list each
    // extension in lower and upper case. The program's own name is not among the recorded
    // arguments.
    const std::vector<std::string> expected{
        "--file-selection",
        "--file-filter=*.wav *.WAV *.wave *.WAVE *.aif *.AIF *.aiff *.AIFF *.aifc *.AIFC *.mp3 *.MP3 *.flac *.FLAC | "
        "*.wav *.WAV *.wave *.WAVE *.aif *.AIF *.aiff *.AIFF *.aifc *.AIFC *.mp3 *.MP3 *.flac *.FLAC"};
    EXPECT_EQ(args, expected);
}

TEST_F(DesktopProgramsTest, AChooserAnswersWithoutEverBlockingTheCaller) {
    // The pause of 0.4 s is longer than the 300 ms allowed below, so a read that waited for the
    // answer would be noticed.
    WriteScript(mDir, "zenity", "sleep 0.4\nprintf '/x/late.flac\\n'");
    SetDesktopPrograms({{mDir.File("zenity")}, {}});
    const auto start = std::chrono::steady_clock::now();
    auto chooser = FileChooser::Start(false, "flac");
    ASSERT_NE(chooser, nullptr);
    // Called without a poll first, which is the case where a blocking descriptor would hold up the
    // caller.
    EXPECT_FALSE(chooser->OnReadable()) << "nothing arrived yet, and reading did not wait for it";
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    ASSERT_TRUE(WaitForAnswer(*chooser));
    EXPECT_EQ(chooser->Result(), "/x/late.flac");
}

TEST_F(DesktopProgramsTest, CancelledFailedOrOverlongAnswersGiveNoPath) {
    struct Case {
        const char* name;
        std::string body;
    };
    const std::string big(70 * 1024, 'a');
    const Case cases[] = {
        {"cancelled: no output, exit 1", "exit 1"},
        {"failed after printing", "printf '/x/y.wav\\n'\nexit 5"},
        {"killed by a signal", "printf '/x/y.wav\\n'\nkill -9 $$"},
        {"two lines are not one path", "printf '/x/a.wav\\n/x/b.wav\\n'"},
        {"more output than any path", "head -c 80000 /dev/zero | tr '\\0' a"},
    };
    // A failure still ends with Done, and only the empty result tells it from an answer. A path
    // printed before exit code 5 or a kill signal does not count, so how the program ended
    // outweighs what it wrote.
    for (const Case& c : cases) {
        WriteScript(mDir, "zenity", c.body);
        SetDesktopPrograms({{mDir.File("zenity")}, {}});
        auto chooser = FileChooser::Start(false, "wav");
        ASSERT_NE(chooser, nullptr) << c.name;
        ASSERT_TRUE(WaitForAnswer(*chooser)) << c.name;
        EXPECT_EQ(chooser->Result(), "") << c.name;
    }
}

TEST_F(DesktopProgramsTest, AChooserThatLingersAfterItsAnswerIsTakenAtItsWord) {
    // Closing its standard output lets the reader see the end of the answer while the process
    // itself runs on for 3 seconds.
    WriteScript(mDir, "zenity", "printf '/x/kept.wav\\n'\nexec >&-\nsleep 3");
    SetDesktopPrograms({{mDir.File("zenity")}, {}});
    auto chooser = FileChooser::Start(false, "wav");
    ASSERT_NE(chooser, nullptr);
    ASSERT_TRUE(WaitForAnswer(*chooser));
    EXPECT_EQ(chooser->Result(), "/x/kept.wav");
    // The child is still asleep here, so it counts as not reaped. TearDown waits for it.
    EXPECT_EQ(UnreapedChildren(), 1) << "it is reaped once it ends";
}

TEST_F(DesktopProgramsTest, KdialogIsUsedWhenZenityIsMissingAndNeitherMeansNoChooser) {
    WriteScript(mDir, "kdialog", "printf '/home/u/Mix.aiff\\n'");
    // No zenity script is written in this test, so the first entry cannot be found and the second
    // is used.
    SetDesktopPrograms({{mDir.File("zenity"), mDir.File("kdialog")}, {}});
    // The home folder is passed to kdialog as the folder to start in, which the arguments below
    // confirm.
    setenv("HOME", mDir.Path().c_str(), 1);
    auto chooser = FileChooser::Start(false, "aiff");
    ASSERT_NE(chooser, nullptr);
    ASSERT_TRUE(WaitForAnswer(*chooser));
    EXPECT_EQ(chooser->Result(), "/home/u/Mix.aiff");
    EXPECT_EQ(Lines(ReadText(mDir.File("kdialog.args"))),
              (std::vector<std::string>{"--getopenfilename", mDir.Path().string(), "*.aiff *.AIFF|*.aiff *.AIFF"}));

    SetDesktopPrograms({{mDir.File("zenity"), "no-such-chooser-anywhere"}, {}});
    EXPECT_EQ(FileChooser::Start(false, "wav"), nullptr);
}

TEST_F(DesktopProgramsTest, AChooserStillOpenIsStoppedWhenItsOwnerGoes) {
    // With exec the shell is replaced by sleep under the same process id, so the number in the
    // file is that of the process to be stopped.
    WriteScript(mDir, "zenity", "echo $$ > '" + mDir.File("pid") + "'\nexec sleep 30");
    SetDesktopPrograms({{mDir.File("zenity")}, {}});
    auto chooser = FileChooser::Start(false, "wav");
    ASSERT_NE(chooser, nullptr);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The chooser must not be destroyed before the script has run far enough to write its id.
    while (ReadText(mDir.File("pid")).empty() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const int pid = std::atoi(ReadText(mDir.File("pid")).c_str());
    // A missing or empty file gives 0, and kill with 0 would address the test's own process group
    // instead of the child.
    ASSERT_GT(pid, 0);
    const auto before = std::chrono::steady_clock::now();
    // Destroying the chooser has to end a program that would otherwise sleep for 30 seconds, and
    // must do so without waiting for its exit.
    chooser.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(200)) << "no waiting for it";
    ASSERT_TRUE(ReapAll());
    // Signal 0 sends nothing and only asks whether the process exists. An ended child that has not
    // been reaped still exists in this sense, so ReapAll has to come first.
    EXPECT_EQ(kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH) << "the chooser is gone";
}

TEST_F(DesktopProgramsTest, NoDescriptorOfTheHostLeaksIntoAChild) {
    int leaky[2];
    ASSERT_EQ(pipe(leaky), 0); // without close-on-exec, as a careless host might have
    struct stat st {};
    fstat(leaky[1], &st);
    // This is how Linux names a pipe in the links under /proc. Both ends share the inode, so one
    // search finds either of them.
    const std::string inode = "pipe:[" + std::to_string(st.st_ino) + "]";
    // The script lists the descriptors of its own shell, which are the ones it inherited at the
    // start.
    WriteScript(mDir, "zenity", "for f in /proc/$$/fd/*; do readlink $f; done > '" + mDir.File("fds") +
                                    "'\nprintf '/x.wav\\n'");
    SetDesktopPrograms({{mDir.File("zenity")}, {}});
    auto chooser = FileChooser::Start(false, "wav");
    ASSERT_NE(chooser, nullptr);
    ASSERT_TRUE(WaitForAnswer(*chooser));
    // The pipe is closed only after the chooser has finished, so it was open when the child was
    // started.
    close(leaky[0]);
    close(leaky[1]);
    const std::string fds = ReadText(mDir.File("fds"));
    // An empty list would also lack the pipe, so the script must first be shown to have written
    // something.
    EXPECT_FALSE(fds.empty());
    EXPECT_EQ(fds.find(inode), std::string::npos) << fds;
}

TEST_F(DesktopProgramsTest, TheOpenerGetsTheAddressAsOneArgumentAndOnlyWebAddresses) {
    WriteScript(mDir, "xdg-open", "");
    // The first opener does not exist, so this also covers moving on to the next entry.
    SetDesktopPrograms({{}, {"no-such-opener", mDir.File("xdg-open")}});
    // A shell would run the part in brackets and split the command at the ampersand. The recorded
    // arguments must be this one line, unchanged.
    const std::string url = "https://example.org/notes?v=0.9.22&x=$(id)";
    ASSERT_TRUE(OpenWithDesktop(url));
    // The child runs on its own after the call returns, so its arguments are read only once it has
    // ended.
    ASSERT_TRUE(ReapAll());
    EXPECT_EQ(Lines(ReadText(mDir.File("xdg-open.args"))), std::vector<std::string>{url});

    // The record of the accepted address is removed, so any text found later would come from a
    // refused one.
    unlink((mDir.File("xdg-open.args")).c_str());
    // "--help" could be taken as an option by the opener, and the others have a different scheme
    // or a space.
    for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "--help", "https://a b", "ftp://x"})
        EXPECT_FALSE(OpenWithDesktop(refused)) << refused;
    EXPECT_TRUE(ReadText(mDir.File("xdg-open.args")).empty()) << "nothing was started for those";

    SetDesktopPrograms({{}, {"no-such-opener"}});
    EXPECT_FALSE(OpenWithDesktop("https://example.org/")) << "no opener exists";
}

TEST(DesktopAddresses, OnlyHttpAndHttpsWithoutSpacesOrControlCharacters) {
    struct Case {
        std::string url;
        bool accepted;
    };
    // The scheme may be in capitals but needs something after the slashes, and "httpsx" shows that
    // a matching beginning is not enough. The byte 7F is the delete control character.
    const Case cases[] = {
        {"https://example.org/", true},   {"http://example.org", true},      {"HTTPS://EXAMPLE.ORG/x", true},
        {"https://", false},              {"https:", false},                 {"", false},
        {"file:///etc/passwd", false},    {"mailto:a@b.c", false},           {" https://example.org", false},
        {"https://exa mple.org", false},  {"https://x.org/\n", false},       {"https://x.org/\x7f", false},
        {"httpsx://example.org", false},  {"-https://example.org", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsWebAddress(c.url), c.accepted) << "'" << c.url << "'";
}

TEST(DesktopChooserArguments, ZenityAndKdialogFormsForOpenAndSave) {
    struct Case {
        const char* name;
        std::string program;
        bool save;
        std::string extensions;
        std::vector<std::string> expected;
    };
    // The kdialog forms contain the home folder, so it is fixed to make the expected lists exact.
    setenv("HOME", "/home/u", 1);
    const Case cases[] = {
        {"zenity open", "/usr/bin/zenity", false, "mwtarget",
         {"/usr/bin/zenity", "--file-selection", "--file-filter=*.mwtarget *.MWTARGET | *.mwtarget *.MWTARGET"}},
        {"zenity save", "zenity", true, "wav",
         {"zenity", "--file-selection", "--save", "--confirm-overwrite", "--file-filter=*.wav *.WAV | *.wav *.WAV"}},
        {"no extensions, no filter", "zenity", false, "", {"zenity", "--file-selection"}},
        {"tokens that would break the filter are dropped", "zenity", false, "wav * a|b ../x mp3",
         {"zenity", "--file-selection", "--file-filter=*.wav *.WAV *.mp3 *.MP3 | *.wav *.WAV *.mp3 *.MP3"}},
        {"kdialog open", "/opt/kde/bin/kdialog", false, "flac",
         {"/opt/kde/bin/kdialog", "--getopenfilename", "/home/u", "*.flac *.FLAC|*.flac *.FLAC"}},
        {"kdialog save", "kdialog", true, "wav", {"kdialog", "--getsavefilename", "/home/u", "*.wav *.WAV|*.wav *.WAV"}},
    };
    // The arguments are only built and compared, and no program is started. A full path such as
    // /opt/kde/bin/kdialog picks the same form as the bare name and stays the first element.
    for (const Case& c : cases) EXPECT_EQ(ChooserArguments(c.program, c.save, c.extensions), c.expected) << c.name;
}

TEST(DesktopExecutables, NamesAreSearchedOnThePathAndPathsTakenAsTheyAre) {
    TempFolder dir;
    const std::string tool = dir.File("tool");
    std::ofstream(tool) << "#!/bin/sh\n";
    chmod(tool.c_str(), 0755);
    const std::string plain = dir.File("plain");
    std::ofstream(plain) << "not executable";
    chmod(plain.c_str(), 0644);
    // A folder normally has execute bits as well, so testing those alone would wrongly accept it.
    mkdir(dir.File("folder").c_str(), 0755);
    // The mode given to mkdir is reduced by the umask, while chmod sets it exactly.
    chmod(dir.File("folder").c_str(), 0755);

    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The first folder does not exist, so the search has to go past it to find the tool.
    setenv("PATH", ("/nonexistent:" + dir.Path().string()).c_str(), 1);
    EXPECT_EQ(FindExecutable("tool"), tool);
    EXPECT_EQ(FindExecutable("plain"), "") << "not executable";
    EXPECT_EQ(FindExecutable("folder"), "") << "a folder is no program";
    EXPECT_EQ(FindExecutable(""), "");
    // A name with a slash is used as it is, without the search path, but must still exist to be
    // returned.
    EXPECT_EQ(FindExecutable(tool), tool);
    EXPECT_EQ(FindExecutable(dir.File("missing")), "");
    setenv("PATH", oldPath.c_str(), 1);
}

} // namespace
