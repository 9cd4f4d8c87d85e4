// The file utilities on a real file system: names, small reads, both writers, listing, deleting
// and the maker's folder.
#include "Files.h"

#include "FileSystem.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <system_error>

namespace ostravelle::util {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using alvemorne::test::FolderNames;
using alvemorne::test::ReadBytes;
using alvemorne::test::TempFolder;
using alvemorne::test::WriteBytes;

// Each line break byte becomes its own space, so CR LF gives two and the length stays the same.
// Tabs and zero bytes are not line breaks and stay.
TEST(ToOneLine, TurnsLineBreaksIntoSpaces) {
    EXPECT_EQ(ToOneLine("a\nb\rc\r\nd"), "a b c  d");
    EXPECT_EQ(ToOneLine("tab\tstays\0"s), "tab\tstays\0"s);
    EXPECT_EQ(ToOneLine(""), "");
}

// One row for SafeFilePath: a free name and the file name expected for it, under one folder,
// extension and fallback.
struct SafeNameCase {
    const char* why;
    std::string name;
    std::string fileName; // expected, extension included
};

TEST(SafeFilePath, MapsNamesToOneSafeFileInTheFolder) {
    const fs::path folder = "/presets";
    // Prefixes that end just short of the limit of 80 bytes, so that the next character fits or
    // crosses it. With 78 letters a two-byte character ends exactly at 80 and stays; with 79 it
    // would end at 81 and is dropped whole, not split. The extension comes on top of the 80.
    const std::string x79(79, 'x'), x78(78, 'x'), x77(77, 'x'), x76(76, 'x'), x80(80, 'x');
    // The rows also fix the order of the steps. Separators are replaced before the ends are
    // trimmed: "../../etc/passwd" becomes "..-..-etc-passwd" and then loses its leading dots.
    // Trimming is needed again after the cut, because 79 letters and " zz" are cut to a name that
    // ends in a space. The device check sees the trimmed name, ignores case and looks only at the
    // part before the first dot, so the dash goes there: "prn.tar.gz" becomes "prn-.tar.gz".
    const SafeNameCase cases[] = {
        {"separators and a colon", "a/b:c", "a-b-c.mwpreset"},
        {"every reserved punctuation byte", "\\*?\"<>|", "-------.mwpreset"},
        {"control bytes and NUL", "a\0b\tc\x1F"s, "a-b-c-.mwpreset"},
        {"DEL and high bytes stay", "x\x7Fy M\xC3\xBCller", "x\x7Fy M\xC3\xBCller.mwpreset"},
        {"only spaces and dots", " . . ", "Untitled.mwpreset"},
        {"empty name", "", "Untitled.mwpreset"},
        {"parent folder", "..", "Untitled.mwpreset"},
        {"climbing out", "../../etc/passwd", "-..-etc-passwd.mwpreset"},
        {"trimmed both ends", " .hidden. ", "hidden.mwpreset"},
        {"100 letters keep 80", std::string(100, 'a'), std::string(80, 'a') + ".mwpreset"},
        {"79 letters and a 2-byte character", x79 + "\xC3\xA9", x79 + ".mwpreset"},
        {"78 letters and a 2-byte character fill 80", x78 + "\xC3\xA9", x78 + "\xC3\xA9.mwpreset"},
        {"78 letters and a 3-byte character", x78 + "\xE6\x97\xA5", x78 + ".mwpreset"},
        {"77 letters and a 4-byte character", x77 + "\xF0\x9F\x98\x80", x77 + ".mwpreset"},
        {"76 letters and a 4-byte character fill 80", x76 + "\xF0\x9F\x98\x80", x76 + "\xF0\x9F\x98\x80.mwpreset"},
        {"80 letters and a character after the edge", x80 + "\xC3\xA9", x80 + ".mwpreset"},
        {"a cut that leaves a trailing space", std::string(79, 'b') + " zz", std::string(79, 'b') + ".mwpreset"},
        {"nul", "nul", "nul-.mwpreset"},
        {"NUL with an extension", "NUL.backup", "NUL-.backup.mwpreset"},
        {"com7", "com7", "com7-.mwpreset"},
        {"Com7x is no device", "Com7x", "Com7x.mwpreset"},
        {"con", "con", "con-.mwpreset"},
        {"Lpt3", "Lpt3", "Lpt3-.mwpreset"},
        {"aux.txt", "aux.txt", "aux-.txt.mwpreset"},
        {"prn with two dots", "prn.tar.gz", "prn-.tar.gz.mwpreset"},
        {"COM0 is no device", "COM0", "COM0.mwpreset"},
        {"COM10 is no device", "COM10", "COM10.mwpreset"},
        {"CONSOLE is no device", "CONSOLE", "CONSOLE.mwpreset"},
        {"lpt alone is no device", "lpt", "lpt.mwpreset"},
        {"a trimmed device name", " aux ", "aux-.mwpreset"},
    };
    for (const SafeNameCase& c : cases) {
        const fs::path path = SafeFilePath(folder, c.name, ".mwpreset", "Untitled");
        EXPECT_EQ(path, folder / c.fileName) << c.why;
        // Would fail if a separator survived in the name and led into another folder.
        EXPECT_EQ(path.parent_path(), folder) << c.why << ": stays directly in the folder";
    }
}

// The fallback is not trimmed like a name, so its outer spaces remain. The caller has to pass one
// that already works as a file name.
TEST(SafeFilePath, UsesTheFallbackAsItStands) {
    EXPECT_EQ(SafeFilePath("/t", "...", ".mwtarget", " My target "), fs::path("/t/ My target .mwtarget"));
    EXPECT_EQ(SafeFilePath("/t", "", ".mwtarget", "con"), fs::path("/t/con-.mwtarget")) << "device rule still applies";
}

// Invalid text is reported by an exception and not repaired, so callers with names from outside
// must expect one. In the last row the cut at 80 bytes keeps one of the two FF bytes; it must not
// be taken for a split character and quietly removed.
TEST(SafeFilePath, ThrowsForInvalidUtf8) {
    const std::pair<std::string, const char*> invalid[] = {
        {"\xFF", "byte 0xFF"},
        {"abc\xC3", "a truncated sequence"},
        {"\xC0\xAF", "an overlong slash"},
        {"\xED\xA0\x80", "an encoded surrogate"},
        {"\xF4\x90\x80\x80", "beyond U+10FFFF"},
        {std::string(79, 'x') + "\xFF\xFF", "an invalid byte kept by the cut"},
    };
    for (const auto& [name, why] : invalid) {
        EXPECT_THROW(SafeFilePath("/p", name, ".mwpreset", "Untitled"), std::system_error) << why;
    }
}

// The limit itself is still allowed, and one byte more gives no content at all, not a shortened
// one. Too large and missing look the same to the caller, but an empty file gives an empty string,
// which differs from no value.
TEST(ReadSmallFile, ReturnsFilesUpToTheLimitOnly) {
    TempFolder folder;
    WriteBytes(folder / "exact", std::string(kMaxDocumentBytes, 'e'));
    WriteBytes(folder / "over", std::string(kMaxDocumentBytes + 1, 'o'));
    WriteBytes(folder / "empty", "");
    WriteBytes(folder / "binary", "a\0b\xFF"s);
    EXPECT_EQ(ReadSmallFile(folder / "exact"), std::string(kMaxDocumentBytes, 'e')) << "65,536 bytes";
    EXPECT_EQ(ReadSmallFile(folder / "over"), std::nullopt) << "65,537 bytes";
    EXPECT_EQ(ReadSmallFile(folder / "empty"), std::string()) << "an empty file is not none";
    EXPECT_EQ(ReadSmallFile(folder / "binary"), "a\0b\xFF"s);
    EXPECT_EQ(ReadSmallFile(folder / "missing"), std::nullopt);
}

TEST(ReadSmallFile, OpensOnlyRegularFiles) {
    TempFolder folder;
    // Opening a FIFO for reading normally waits until a writer appears, so a reader that opened it
    // in the plain way would hang here and not just fail.
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    EXPECT_EQ(ReadSmallFile(folder / "fifo"), std::nullopt) << "a FIFO with no writer neither blocks nor reads";
    EXPECT_EQ(ReadSmallFile("/dev/zero"), std::nullopt) << "an endless device";
    EXPECT_EQ(ReadSmallFile(folder.Path()), std::nullopt) << "a folder";
    WriteBytes(folder / "target", "linked");
    // The kind of file is judged after following the link, so a link to a regular file can be
    // read.
    fs::create_symlink(folder / "target", folder / "link");
    EXPECT_EQ(ReadSmallFile(folder / "link"), "linked") << "a link to a regular file";
}

// Gives both writers one signature, so the tests below can run the same steps on each.
struct WriterCase {
    const char* name;
    bool (*write)(const fs::path&, std::string_view, std::string&);
};

// Adapts the writer that has no error parameter. The caller's string stays as it was, so the
// shared tests cannot expect an error text after a failure.
bool WriteAtomicallyReportingNothing(const fs::path& path, std::string_view text, std::string&) {
    return WriteFileAtomically(path, text);
}

const WriterCase kWriters[] = {
    {"WriteFileViaPartial", &WriteFileViaPartial},
    {"WriteFileAtomically", &WriteAtomicallyReportingNothing},
};

TEST(FileWriters, CreateMissingFoldersAndReplaceWhole) {
    for (const WriterCase& writer : kWriters) {
        TempFolder folder;
        // Two levels of folders are missing, so creating only the direct parent would not be
        // enough.
        const fs::path path = folder / "a" / "b" / "file.txt";
        std::string error = "untouched";
        // The first text has 21 bytes and the second 7. Writing over the old file without
        // shortening it would leave the end of the first text behind, and the exact comparison
        // would show it.
        ASSERT_TRUE(writer.write(path, "first version, longer", error)) << writer.name;
        EXPECT_EQ(ReadBytes(path), "first version, longer") << writer.name;
        ASSERT_TRUE(writer.write(path, "second\0"s, error)) << writer.name;
        EXPECT_EQ(ReadBytes(path), "second\0"s) << writer.name << ": the old content is gone";
        EXPECT_EQ(error, "untouched") << writer.name << ": no error text on success";
        EXPECT_EQ(FolderNames(path.parent_path()), std::vector<std::string>{"file.txt"})
            << writer.name << ": no temporary file is left";
    }
}

TEST(FileWriters, FailedRenameLeavesTargetAndNoTemporaryFile) {
    for (const WriterCase& writer : kWriters) {
        TempFolder folder;
        // A folder with content where the file should go: the rename over it must fail.
        const fs::path path = folder / "taken";
        // The entry inside makes the folder non-empty, and its survival shows that the failed
        // write did not clear the way by deleting.
        fs::create_directories(path / "inside");
        std::string error;
        EXPECT_FALSE(writer.write(path, "text", error)) << writer.name;
        // The temporary file would have to be cleaned up after the failed rename; any leftover
        // beside the target would appear in this list.
        EXPECT_EQ(FolderNames(folder.Path()), std::vector<std::string>{"taken"}) << writer.name;
        EXPECT_TRUE(fs::is_directory(path / "inside")) << writer.name << ": the old target is as it was";
    }
}

TEST(FileWriters, FailWhereNoFolderCanBeMade) {
    for (const WriterCase& writer : kWriters) {
        TempFolder folder;
        // A regular file stands where the parent folder should be. Creating the folder must fail,
        // and the file must keep its content.
        WriteBytes(folder / "plain", "a file, not a folder");
        std::string error;
        EXPECT_FALSE(writer.write(folder / "plain" / "x.txt", "text", error)) << writer.name;
        EXPECT_EQ(ReadBytes(folder / "plain"), "a file, not a folder") << writer.name;
    }
}

// Tested apart from the shared table because only this writer fills in an error text. It gives the
// full path of the target, not that of a temporary file.
TEST(WriteFileViaPartial, NamesTheTargetInItsError) {
    TempFolder folder;
    const fs::path path = folder / "taken.mwpreset";
    fs::create_directories(path / "inside");
    std::string error;
    ASSERT_FALSE(WriteFileViaPartial(path, "text", error));
    EXPECT_EQ(error, "could not write " + path.string());
}

TEST(ListFilesWithExtension, ListsMatchingRegularFilesOnly) {
    TempFolder folder;
    // Near misses: the comparison is case-sensitive and needs the whole last extension, so
    // ".mwpresets" and ".partial-12" do not match. A name that is only ".mwpreset" counts as a
    // stem without an extension.
    for (const char* name : {"a.mwpreset", "b.MWPRESET", ".mwpreset", "c.mwpreset.partial-12", "d.txt", "e.mwpresets"}) {
        WriteBytes(folder / name, "x");
    }
    WriteBytes(folder / "z.mwpreset", "y");
    fs::create_directory(folder / "folder.mwpreset");
    std::vector<fs::path> listed = ListFilesWithExtension(folder.Path(), ".mwpreset");
    // The order of a directory listing is not defined, so the result is sorted before comparing.
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<fs::path>{folder / "a.mwpreset", folder / "z.mwpreset"}));

    // A folder that cannot be listed gives an empty list and no exception, so the caller cannot
    // tell it from a folder without matches.
    EXPECT_TRUE(ListFilesWithExtension(folder / "missing", ".mwpreset").empty()) << "a missing folder";
    EXPECT_TRUE(ListFilesWithExtension(folder / "a.mwpreset", ".mwpreset").empty()) << "a file as the folder";
}

TEST(RemoveFile, DeletesFilesAndNamesWhatItCouldNot) {
    TempFolder folder;
    WriteBytes(folder / "old.mwtarget", "x");
    std::string error;
    EXPECT_TRUE(RemoveFile(folder / "old.mwtarget", error));
    EXPECT_FALSE(fs::exists(folder / "old.mwtarget"));
    EXPECT_TRUE(error.empty());

    EXPECT_FALSE(RemoveFile(folder / "gone.mwtarget", error)) << "a missing file";
    EXPECT_EQ(error, "could not delete gone.mwtarget") << "the name only, not the folder";

    // The standard remove function also deletes empty folders, so refusing this one takes a check
    // of its own.
    fs::create_directory(folder / "sub.mwtarget");
    EXPECT_FALSE(RemoveFile(folder / "sub.mwtarget", error)) << "a folder is no file";
    EXPECT_TRUE(fs::is_directory(folder / "sub.mwtarget"));
}

// The base must be absolute. An empty or relative one gives an empty path, which callers have to
// check before they append a file name, or the result would be relative to the working directory.
TEST(MakerDataFolder, ComposesUnderAnAbsoluteBaseOnly) {
    EXPECT_EQ(MakerDataFolder("/home/u/.local/share"), fs::path("/home/u/.local/share/Ostravelle/Shared"));
    EXPECT_EQ(MakerDataFolder("/data/\xC3\xA9t\xC3\xA9"), fs::path("/data/\xC3\xA9t\xC3\xA9/Ostravelle/Shared"));
    EXPECT_TRUE(MakerDataFolder("").empty()) << "no base, no folder";
    EXPECT_TRUE(MakerDataFolder("relative/share").empty()) << "never under the working directory";
    // Invalid UTF-8 in the base throws, as it does in SafeFilePath, and does not give an empty
    // path.
    EXPECT_THROW(MakerDataFolder("/bad/\xFF"), std::system_error);
}

} // namespace
} // namespace ostravelle::util
