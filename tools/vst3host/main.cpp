// alvemorne-host: the test host as a program. With --editor it opens the plug-in's editor in a
// window of its own on DISPLAY, runs the run loop like a DAW's UI thread and prints every
// parameter edit the editor sends, until the window is closed or the time is up.
#include "EditorWindow.h"
#include "Vst3Host.h"

#include <charconv>
#include <cstdio>
#include <memory>
#include <string>

namespace {

using namespace alvemorne::vst3host;

// Runs one editor session from the command line: parse the arguments, load the bundle, create the
// effect, open the window, then poll until it ends. During the run, a callback prints edits newly
// recorded by the plug-in's ComponentHandler and reports whether closing was requested. The exit
// code is 0 after help or a finished session, 1 when loading, creating or opening fails, and 2 for
// a bad command line.
const char* kUsage =
    "usage: alvemorne-host --editor [--plugin BUNDLE] [--seconds S] [--scale F]\n"
    "  --editor          open the plug-in's editor window and run until it is closed\n"
    "  --plugin BUNDLE   the .vst3 bundle to load (default: the one built with this tool)\n"
    "  --seconds S       close the editor after S seconds\n"
    "  --scale F         tell the editor the screen's content scale F\n";

// True only if the whole text is a number: "2.5" passes, "2.5s" stops at the s and fails. out may
// have been written even then, so use it only on true.
bool ParseNumber(const std::string& text, double& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

const char* KindName(Edit::Kind k) {
    switch (k) {
    case Edit::kBegin: return "begin";
    case Edit::kPerform: return "perform";
    case Edit::kEnd: return "end";
    case Edit::kRestart: return "restart";
    }
    return "?";
}

} // namespace

int main(int argc, char** argv) {
    std::string bundle = ALVEMORNE_DEFAULT_BUNDLE;
    bool editor = false;
    // Negative means no time limit; the option itself accepts only 0 and up.
    double seconds = -1;
    EditorOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        double number = 0;
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--editor") {
            editor = true;
        } else if (a == "--plugin" && hasValue) {
            bundle = argv[++i];
        } else if (a == "--seconds" && hasValue && ParseNumber(argv[i + 1], number) && number >= 0) {
            seconds = number;
            ++i;
        } else if (a == "--scale" && hasValue && ParseNumber(argv[i + 1], number) && number > 0 && number <= 8) {
            options.contentScale = float(number);
            ++i;
        } else {
            // Also reached by a known option whose value is missing or out of range, such as
            // --scale 9, since its whole condition fails.
            std::fprintf(stderr, "unexpected argument: %s\n%s", a.c_str(), kUsage);
            return 2;
        }
    }
    if (!editor) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    std::string error;
    std::shared_ptr<Module> module = Module::Load(bundle, error);
    if (!module) {
        std::fprintf(stderr, "loading %s: %s\n", bundle.c_str(), error.c_str());
        return 1;
    }
    std::unique_ptr<Plugin> plugin = module->CreateEffect({}, error);
    if (!plugin) {
        std::fprintf(stderr, "creating the effect: %s\n", error.c_str());
        return 1;
    }
    std::unique_ptr<EditorWindow> window = EditorWindow::Open(*plugin, error, options);
    if (!window) {
        std::fprintf(stderr, "opening the editor: %s\n", error.c_str());
        return 1;
    }
    const auto [w, h] = window->WindowSize();
    std::printf("editor open %dx%d\n", w, h);
    // Flushed at once so that a program reading through a pipe sees the line while the editor is
    // open.
    std::fflush(stdout);

    // Outlives the single callback runs, so each one prints only what was added since the last.
    size_t printed = 0;
    // 1.5 seconds become 1500 ms; 1e300 is in practice no limit.
    const double limitMs = seconds >= 0 ? seconds * 1000.0 : 1e300;
    window->RunUntil(
        [&] {
            // A copy, so edits recorded while printing wait for the next run.
            const std::vector<Edit> edits = plugin->Handler().Edits();
            for (; printed < edits.size(); ++printed) {
                const Edit& e = edits[printed];
                std::printf("%s %u %.6f\n", KindName(e.kind), e.id, e.value);
            }
            std::fflush(stdout);
            return window->CloseRequested();
        },
        limitMs);
    // Destroys the window while the plug-in and its module still exist, and before the closing
    // message is printed.
    window.reset();
    std::printf("editor closed\n");
    return 0;
}
