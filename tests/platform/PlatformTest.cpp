// The file-system layer: strict UTF-8 names, status, renames, exclusive creation and the local
// application-data folder.
#include "FileSystem.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <system_error>

namespace ostravelle::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using alvemorne::test::ReadBytes;
using alvemorne::test::ScopedEnv;
using alvemorne::test::TempFolder;
using alvemorne::test::WriteBytes;

TEST(PathFromUtf8, AcceptsValidUtf8AndRejectsTheRest) {
    // The NUL case needs the s suffix: a plain literal converts through const char* and would end
    // at the NUL, leaving "a", which is valid, so the expected throw would not come.
    const std::pair<std::string, bool> cases[] = {
        {"plain.txt", true},
        {"\xC3\xA9t\xC3\xA9", true},
        {"\xE6\x97\xA5\xE6\x9C\xAC", true},
        {"\xF0\x9F\x98\x80", true},
        {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF
        {"\xEF\xBF\xBD", true},       // U+FFFD
        {"\xFF", false},
        {"\x80", false},              // a lone continuation byte
        {"\xC3", false},              // cut short
        {"\xE6\x97", false},
        {"\xC0\xAF", false},          // overlong '/'
        {"\xE0\x80\xAF", false},      // overlong three-byte form
        {"\xF0\x80\x80\xAF", false},  // overlong four-byte form
        {"\xED\xA0\x80", false},      // surrogate U+D800
        {"\xED\xBF\xBF", false},      // surrogate U+DFFF
        {"\xF4\x90\x80\x80", false},  // U+110000
        {"\xF8\x88\x80\x80\x80", false},
        {"a\0b"s, false},             // the system would stop at the NUL
    };
    for (const auto& [text, valid] : cases) {
        if (valid) {
            // The native path must hold the same bytes as the input, neither normalised nor
            // replaced. U+FFFD is among the valid cases, so its presence in a name cannot serve as
            // a sign of bad input.
            EXPECT_EQ(PathFromUtf8(text).native(), text);
            EXPECT_EQ(Utf8FromPath(PathFromUtf8(text)), text);
        } else {
            EXPECT_THROW(PathFromUtf8(text), std::system_error) << "bytes of length " << text.size();
        }
    }
}

TEST(StatusOf, TellsWhatAPathNames) {
    TempFolder folder;
    WriteBytes(folder / "file", "x");
    fs::create_directory(folder / "dir");
    // A FIFO exists but is neither a file nor a folder, so it must come out as Other and not as
    // Missing. If it cannot be made, the check on it below would mean nothing, so the test stops
    // here.
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    fs::create_symlink(folder / "nowhere", folder / "dangling");
    EXPECT_EQ(StatusOf(folder / "file"), FileKind::Regular);
    EXPECT_EQ(StatusOf(folder / "dir"), FileKind::Directory);
    EXPECT_EQ(StatusOf(folder / "fifo"), FileKind::Other);
    EXPECT_EQ(StatusOf(folder / "missing"), FileKind::Missing);
    EXPECT_EQ(StatusOf(folder / "dangling"), FileKind::Missing) << "a link to nothing names nothing";
    // A lookup through a file fails with ENOTDIR, not with the ENOENT of an absent name; both must
    // end as Missing.
    EXPECT_EQ(StatusOf(folder / "file" / "below"), FileKind::Missing) << "a path through a file";
}

TEST(FileSystemLayer, RenamesOverAnExistingFileAndCreatesOnlyNewFiles) {
    TempFolder folder;
    WriteBytes(folder / "old", "old");
    WriteBytes(folder / "new", "new");
    EXPECT_TRUE(RenameReplacing(folder / "new", folder / "old"));
    EXPECT_EQ(ReadBytes(folder / "old"), "new");
    EXPECT_FALSE(fs::exists(folder / "new"));

    EXPECT_EQ(WriteNewFile(folder / "old", "again"), NewFileResult::Exists);
    EXPECT_EQ(ReadBytes(folder / "old"), "new") << "an existing file is never opened";
    // The link dangles: a test for existence that follows links would find the name free, and
    // creating through it would make "elsewhere". So both the result and the absence of the target
    // are checked.
    fs::create_symlink(folder / "elsewhere", folder / "link");
    EXPECT_EQ(WriteNewFile(folder / "link", "x"), NewFileResult::Exists) << "a link is never followed";
    EXPECT_FALSE(fs::exists(folder / "elsewhere"));
    // The s suffix keeps the trailing NUL, so the file must hold six bytes; stopping at the first
    // NUL would give five.
    EXPECT_EQ(WriteNewFile(folder / "fresh", "bytes\0"s), NewFileResult::Written);
    EXPECT_EQ(ReadBytes(folder / "fresh"), "bytes\0"s);
    // A missing parent folder gives Failed, which keeps it apart from a name that is already
    // taken.
    EXPECT_EQ(WriteNewFile(folder / "no" / "folder", "x"), NewFileResult::Failed);
}

TEST(ListFolder, ListsOneLevelWithTypes) {
    TempFolder folder;
    WriteBytes(folder / "file", "x");
    // This makes both "dir" and "deeper"; a listing that went down a level would return three
    // entries instead of two.
    fs::create_directories(folder / "dir" / "deeper");
    std::vector<FolderEntry> entries = ListFolder(folder.Path());
    // A folder is read in no fixed order; sorting puts "dir" before "file", so the indexes below
    // hold.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.mPath < b.mPath; });
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].mPath, folder / "dir");
    EXPECT_FALSE(entries[0].mRegularFile);
    EXPECT_EQ(entries[1].mPath, folder / "file");
    EXPECT_TRUE(entries[1].mRegularFile);
    EXPECT_TRUE(ListFolder(folder / "missing").empty());
}

struct DataFolderCase {
    const char* why;
    // nullopt leaves the variable unset, while "" sets it to an empty value; both must lead to the
    // fallback.
    std::optional<std::string> xdg;
    std::optional<std::string> home;
    std::string expected;
};

TEST(LocalAppDataFolder, FollowsXdgDataHomeOrFallsBackToHome) {
    const DataFolderCase cases[] = {
        {"absolute XDG_DATA_HOME", "/xdg/data", "/home/u", "/xdg/data"},
        {"relative XDG_DATA_HOME", "xdg/data", "/home/u", "/home/u/.local/share"},
        {"empty XDG_DATA_HOME", "", "/home/u", "/home/u/.local/share"},
        {"unset XDG_DATA_HOME", std::nullopt, "/home/u", "/home/u/.local/share"},
        {"home with a trailing slash", std::nullopt, "/home/u/", "/home/u/.local/share"},
        {"XDG_DATA_HOME not UTF-8", "/xdg/\xFF", "/home/u", "/home/u/.local/share"},
    };
    for (const DataFolderCase& c : cases) {
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(LocalAppDataFolder(), c.expected) << c.why;
    }
}

TEST(LocalAppDataFolder, FindsTheAccountsHomeWithoutHome) {
    ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
    ScopedEnv home("HOME", "relative/home");
    const std::string folder = LocalAppDataFolder();
    // With a relative HOME refused too, the result depends on the account running the test and may
    // be empty. The guard also keeps front() from being called on an empty string, which is
    // undefined.
    if (!folder.empty()) {
        EXPECT_EQ(folder.front(), '/') << "from the account database, still absolute";
        EXPECT_TRUE(folder.ends_with("/.local/share"));
    }
}

} // namespace
} // namespace ostravelle::platform
