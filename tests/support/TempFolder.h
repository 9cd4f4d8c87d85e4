// The one temporary-folder fixture of the tests, and environment variables set for one scope.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace alvemorne::test {

// A fresh, uniquely named folder under the test temporary folder (GoogleTest's, which follows
// TEST_TMPDIR and TMPDIR), removed with everything in it, read-only folders included.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return mPath; }
    std::filesystem::path operator/(std::string_view name) const { return mPath / name; }
    // The full path of a file in the folder, as text.
    std::string File(std::string_view name) const { return (mPath / name).string(); }

private:
    std::filesystem::path mPath;
};

// Sets (or, with no value, unsets) one environment variable and restores it afterwards. Not
// thread-safe: the process's environment is shared.
class ScopedEnv {
public:
    ScopedEnv(std::string name, std::optional<std::string> value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string mName;
    std::optional<std::string> mSaved;
};

// A temporary folder that is the user's data folder (XDG_DATA_HOME) while it lives: user presets
// and targets, and the update check's files, land in it.
class TempDataHome : public TempFolder {
public:
    TempDataHome() : mDataHome("XDG_DATA_HOME", Path().string()) {}
    // The folders of the product's user presets and targets inside it (not created).
    std::filesystem::path Presets() const { return Path() / "Alvemorne" / "Presets"; }
    std::filesystem::path Targets() const { return Path() / "Alvemorne" / "Targets"; }
    // Creates the update check's "updates-off" marker, so no instance goes to the network.
    void TurnUpdatesOff() const;

private:
    ScopedEnv mDataHome;
};

} // namespace alvemorne::test
