// A numeric locale with a decimal comma for the current process, made at test time with
// localedef, so tests can show that numbers ignore the host's locale.
#pragma once

#include "TempFolder.h"

#include <string>

namespace alvemorne::test {

// Sets LC_NUMERIC to a locale whose decimal point is a comma while it lives; restores the
// previous locale and LOCPATH afterwards. Not thread-safe: use it only in single-threaded tests.
class ScopedCommaLocale {
public:
    ScopedCommaLocale();
    ~ScopedCommaLocale();
    ScopedCommaLocale(const ScopedCommaLocale&) = delete;
    ScopedCommaLocale& operator=(const ScopedCommaLocale&) = delete;

    // True when the locale is in force and really reads "1.5" as 1.
    bool Active() const { return mActive; }

private:
    TempFolder mFolder;
    std::string mSavedLocale, mSavedLocPath;
    bool mHadLocPath = false, mActive = false;
};

} // namespace alvemorne::test
