/*
 * Creates a temporary folder or changes an environment variable in a constructor and undoes it in
 * the destructor, so a test cleans up when its scope ends.
 */
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace alvemorne::test {

namespace fs = std::filesystem;

TempFolder::TempFolder() {
    std::string pattern = ::testing::TempDir();
    if (pattern.empty() || pattern.back() != '/') pattern += '/';
    // mkdtemp requires the six trailing X characters and overwrites them in place, so pattern then
    // holds the real path.
    pattern += "alvemorne-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("could not create a temporary folder in " + ::testing::TempDir());
    mPath = pattern;
}

TempFolder::~TempFolder() {
    // Errors go to ec, since an exception leaving a destructor ends the program.
    std::error_code ec;
    // Folders a test made read-only must not keep their contents from being removed.
    for (auto it = fs::recursive_directory_iterator(mPath, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_directory(ec)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(mPath, ec);
}

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : mName(std::move(name)) {
    // mSaved stays empty for an unset variable, which tells it apart from one set to an empty
    // text.
    if (const char* old = std::getenv(mName.c_str())) mSaved = old;
    if (value)
        setenv(mName.c_str(), value->c_str(), 1);
    else
        unsetenv(mName.c_str());
}

ScopedEnv::~ScopedEnv() {
    if (mSaved)
        setenv(mName.c_str(), mSaved->c_str(), 1);
    else
        unsetenv(mName.c_str());
}

void TempDataHome::TurnUpdatesOff() const {
    const fs::path folder = Path() / "Ostravelle" / "Shared";
    fs::create_directories(folder);
    std::ofstream(folder / "updates-off");
}

} // namespace alvemorne::test
