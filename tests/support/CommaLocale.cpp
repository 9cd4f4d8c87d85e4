/*
 * Compiles a small numeric locale into a scratch folder, points LOCPATH there and switches
 * LC_NUMERIC, then restores both on destruction. The exit status of localedef is ignored;
 * setlocale and a trial conversion decide what Active() reports.
 */
#include "CommaLocale.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace alvemorne::test {

ScopedCommaLocale::ScopedCommaLocale() {
    const std::string folder = mFolder.Path().string();
    std::ofstream(folder + "/comma.def")
        << "LC_NUMERIC\ndecimal_point \"<U002C>\"\nthousands_sep \"<U002E>\"\ngrouping 3;3\nEND LC_NUMERIC\n";
    // localedef warns (and exits 1) about the categories left out; the locale is usable anyway.
    const std::string command = "localedef -c -i '" + folder + "/comma.def' -f UTF-8 '" + folder +
                                "/comma.UTF-8' >/dev/null 2>&1";
    (void)std::system(command.c_str());
    if (const char* old = std::getenv("LOCPATH")) {
        mHadLocPath = true;
        mSavedLocPath = old;
    }
    setenv("LOCPATH", folder.c_str(), 1);
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the returned string.
    mSavedLocale = old ? old : "C";
    // With a decimal comma strtod stops at the dot and gives 1.0; otherwise it gives 1.5.
    if (std::setlocale(LC_NUMERIC, "comma.UTF-8")) mActive = std::strtod("1.5", nullptr) == 1.0;
}

ScopedCommaLocale::~ScopedCommaLocale() {
    std::setlocale(LC_NUMERIC, mSavedLocale.c_str());
    if (mHadLocPath)
        setenv("LOCPATH", mSavedLocPath.c_str(), 1);
    else
        unsetenv("LOCPATH");
}

} // namespace alvemorne::test
