// The preset file format on real files: the reader's table of texts, loading, and writing.
#include "PresetFile.h"

#include "Base64.h"
#include "Files.h"
#include "TestFiles.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <sstream>

namespace alvemorne::offline {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using alvemorne::test::ReadBytes;
using alvemorne::test::WriteBytes;

// Exercises the preset text format from both ends: the reader on strings in memory, then loading
// and writing on real files in a scratch folder. ReadPresetText takes the format, a stream and a
// label for its messages; LoadPresetFile adds the path, the fallback to the file's stem and the
// checks on the kind and size of file. WritePresetFile picks the file name from the preset's name
// and writes a text that the loader takes back. Failures are expected as a false result with a
// message in the caller's string, apart from two cases of writing: an empty state gives no
// message, and a name that is not UTF-8 throws.
const std::vector<std::uint8_t> kBytesAbc = {'a', 'b', 'c'};   // "YWJj"
const std::vector<std::uint8_t> kBytesXy = {0x00, 0xFF};       // "AP8="

// The last two members have defaults so that a failing row can end at its message; they are
// compared only when the read succeeds.
struct PresetReadCase {
    const char* why;
    std::string text;
    std::string error; // empty: the read succeeds
    std::string name = {};
    std::vector<std::uint8_t> state = {};
};

TEST(ReadPresetText, ReadsTheTableOfTexts) {
    const std::string header = "Alvemorne preset 1\n";
    const std::string notPreset = "not an Alvemorne preset: Warm.mwpreset";
    const std::string noState = "the preset has no readable state: Warm.mwpreset";
    // Two groups of rows. Up to the good-then-bad pair they fix how lines are split and which of
    // several equal keys counts; the rest are refusals, with one message for a wrong header and
    // another for a missing or undecodable state. A break inside the state leaves "YW", two
    // characters where Base64 needs groups of four, and a key-less line "Jj" that is skipped.
    const PresetReadCase cases[] = {
        {"plain file", header + "name=Warm\nstate=YWJj\n", "", "Warm", kBytesAbc},
        {"CR LF lines", "Alvemorne preset 1\r\nname=Warm\r\nstate=YWJj\r\n", "", "Warm", kBytesAbc},
        {"last line without LF", header + "name=Warm\nstate=YWJj", "", "Warm", kBytesAbc},
        {"keys in any order, blank and key-less lines skipped", header + "\nstate=YWJj\njunk\n\nname=Warm\n", "",
         "Warm", kBytesAbc},
        {"only one CR is removed", header + "name=Warm\r\r\nstate=YWJj\n", "", "Warm\r", kBytesAbc},
        {"repeated name: the later wins", header + "name=Cold\nname=Warm\nstate=YWJj\n", "", "Warm", kBytesAbc},
        {"a further equals sign stays in the value", header + "name=a=b\nstate=YWJj\n", "", "a=b", kBytesAbc},
        {"Name with a capital is another key", header + "Name=Cold\nname=Warm\nState=AP8=\nstate=YWJj\n", "",
         "Warm", kBytesAbc},
        {"a key with a leading space is another key", header + " name=Cold\nstate=YWJj\n", "", "", kBytesAbc},
        {"no name line leaves the name empty", header + "state=YWJj\n", "", "", kBytesAbc},
        {"values are not trimmed", header + "name= Warm \nstate=YWJj\n", "", " Warm ", kBytesAbc},
        {"bad state then good: the good one counts", header + "state=YW\nstate=AP8=\n", "", "", kBytesXy},
        {"good state then bad: the bad one counts", header + "state=YWJj\nstate=YW\n", noState},
        {"empty input", "", notPreset},
        {"header only", "Alvemorne preset 1", noState},
        {"byte-order mark before the header", "\xEF\xBB\xBF" + header + "state=YWJj\n", notPreset},
        {"header with a trailing space", "Alvemorne preset 1 \nstate=YWJj\n", notPreset},
        {"header of another version", "Alvemorne preset 2\nstate=YWJj\n", notPreset},
        {"a target text", "Alvemorne target 1\nstate=YWJj\n", notPreset},
        {"no state line", header + "name=Warm\n", noState},
        {"empty state", header + "state=\n", noState},
        {"state length not a multiple of four", header + "state=YWJjZ\n", noState},
        {"state with a space", header + "state=YW Jj\n", noState},
        {"state with a line break inside", header + "state=YW\nJj\n", noState},
    };
    for (const PresetReadCase& c : cases) {
        std::istringstream in(c.text);
        SavedPreset preset;
        // A stale value, to show that the reader resets the whole record and does not just fill in
        // the fields it finds.
        preset.mPath = "/left/over";
        std::string error;
        const bool ok = ReadPresetText(kPresetFormat, in, preset, error, "Warm.mwpreset");
        EXPECT_EQ(ok, c.error.empty()) << c.why;
        if (ok) {
            EXPECT_EQ(preset.mName, c.name) << c.why;
            EXPECT_EQ(preset.mState, c.state) << c.why;
            EXPECT_TRUE(preset.mPath.empty()) << c.why << ": the record starts afresh";
        } else {
            EXPECT_EQ(error, c.error) << c.why;
        }
    }
}

TEST(ReadPresetText, NamesTheFormatsProductWord) {
    // The suffix, the header line and the word used in messages. The word differs from the real
    // product's, so a message with a fixed product name would fail here.
    const PresetFormat other{".xpreset", "Other preset 1", "Other"};
    std::istringstream in("nothing");
    SavedPreset preset;
    std::string error;
    EXPECT_FALSE(ReadPresetText(other, in, preset, error, "factory preset"));
    EXPECT_EQ(error, "not an Other preset: factory preset");
}

class PresetFileTest : public ::testing::Test {
protected:
    // A folder below the scratch folder that does not exist yet: tests that place files by hand
    // create it first, while the round trip leaves that to WritePresetFile.
    fs::path Folder() const { return fs::path(mScratch.Path()) / "Presets"; }
    test::TempFolder mScratch;
};

TEST_F(PresetFileTest, WriteAndLoadRoundTrip) {
    std::vector<std::uint8_t> state(700);
    // 37 is odd, so i * 37 modulo 256 runs through all 256 byte values before it repeats; i = 7
    // gives 259, stored as 3. The state thus holds zero bytes, line breaks and bytes above 127.
    for (std::size_t i = 0; i < state.size(); ++i) state[i] = static_cast<std::uint8_t>(i * 37);
    std::string error;
    ASSERT_TRUE(WritePresetFile(kPresetFormat, Folder(), "Warm\nand\r\nbright", state, error)) << error;

    // Each line-break character is replaced on its own, by a hyphen in the file name and by a
    // space in the name line. "\r\n" therefore becomes two of them, and the name read back is not
    // the one passed in.
    const fs::path path = Folder() / "Warm-and--bright.mwpreset";
    EXPECT_EQ(ReadBytes(path), "Alvemorne preset 1\nname=Warm and  bright\nstate=" +
                                   ostravelle::util::Base64Encode(state) + "\n");
    EXPECT_EQ(alvemorne::test::FolderNames(Folder()), std::vector<std::string>{"Warm-and--bright.mwpreset"})
        << "no partial file is left behind";

    SavedPreset preset;
    ASSERT_TRUE(LoadPresetFile(kPresetFormat, path, preset, error)) << error;
    EXPECT_EQ(preset.mName, "Warm and  bright");
    EXPECT_EQ(preset.mState, state);
    // Loading from a file sets the path, where the text reader alone leaves it empty.
    EXPECT_EQ(preset.mPath, path);
}

TEST_F(PresetFileTest, CrLfFileLoadsLikeTheLfFile) {
    fs::create_directories(Folder());
    WriteBytes(Folder() / "lf.mwpreset", "Alvemorne preset 1\nname=Warm\nstate=AP8=\n");
    // The state line ends in CR LF too: a CR left on the value would spoil the Base64, and one
    // left on the name would make the names differ.
    WriteBytes(Folder() / "crlf.mwpreset", "Alvemorne preset 1\r\nname=Warm\r\nstate=AP8=\r\n");
    SavedPreset lf, crlf;
    std::string error;
    ASSERT_TRUE(LoadPresetFile(kPresetFormat, Folder() / "lf.mwpreset", lf, error)) << error;
    ASSERT_TRUE(LoadPresetFile(kPresetFormat, Folder() / "crlf.mwpreset", crlf, error)) << error;
    EXPECT_EQ(crlf.mName, lf.mName);
    EXPECT_EQ(crlf.mState, lf.mState);
}

TEST_F(PresetFileTest, NamelessFileTakesItsStem) {
    fs::create_directories(Folder());
    // The header and state are enough for a valid file; the name comes from the file name without
    // its suffix.
    WriteBytes(Folder() / "Warm.mwpreset", "Alvemorne preset 1\nstate=AP8=\n");
    SavedPreset preset;
    std::string error;
    ASSERT_TRUE(LoadPresetFile(kPresetFormat, Folder() / "Warm.mwpreset", preset, error)) << error;
    EXPECT_EQ(preset.mName, "Warm");
}

TEST_F(PresetFileTest, LoadsOnlyRegularFilesOfBoundedSize) {
    fs::create_directories(Folder());
    const std::string head = "Alvemorne preset 1\nstate=AP8=\n";
    const std::string padding = "pad=";
    // A file of exactly the limit still loads; one byte more does not.
    const std::size_t fill = ostravelle::util::kMaxDocumentBytes - head.size() - padding.size() - 1;
    WriteBytes(Folder() / "limit.mwpreset", head + padding + std::string(fill, 'x') + "\n");
    WriteBytes(Folder() / "over.mwpreset", head + padding + std::string(fill + 1, 'x') + "\n");
    fs::create_directory(Folder() / "folder.mwpreset");
    // Opening a pipe for reading normally blocks until a writer comes, and there is none here. The
    // loader has to turn it down without such an open, or the test would hang.
    ASSERT_EQ(::mkfifo((Folder() / "fifo.mwpreset").c_str(), 0600), 0);
    // Links are followed: this one leads to a regular file of allowed size and loads.
    fs::create_symlink(Folder() / "limit.mwpreset", Folder() / "link.mwpreset");

    struct Case {
        const char* file;
        bool loads;
    } const cases[] = {
        {"limit.mwpreset", true},  {"link.mwpreset", true},    {"over.mwpreset", false},
        {"folder.mwpreset", false}, {"fifo.mwpreset", false}, {"missing.mwpreset", false},
    };
    for (const Case& c : cases) {
        SavedPreset preset;
        std::string error;
        EXPECT_EQ(LoadPresetFile(kPresetFormat, Folder() / c.file, preset, error), c.loads) << c.file;
        if (!c.loads) {
            // All four refusals give the same message as a wrong header, with the file name and
            // not the whole path.
            EXPECT_EQ(error, "not an Alvemorne preset: "s + c.file) << c.file;
        }
    }
}

TEST_F(PresetFileTest, WriteFailureReportsThePathAndKeepsTheOldFile) {
    // A file where the folder should be: nothing can be created below it.
    WriteBytes(Folder(), "in the way");
    std::string error;
    EXPECT_FALSE(WritePresetFile(kPresetFormat, Folder(), "Warm", kBytesAbc, error));
    // Unlike the loader's message, this one carries the full path of the file that would have been
    // written.
    EXPECT_EQ(error, "could not write " + (Folder() / "Warm.mwpreset").string());
    EXPECT_EQ(ReadBytes(Folder()), "in the way");
}

TEST_F(PresetFileTest, RefusesToWriteAnEmptyState) {
    std::string error;
    // A caller that shows the error on a false result has nothing to show here, so it must check
    // for an empty state itself.
    EXPECT_FALSE(WritePresetFile(kPresetFormat, Folder(), "Warm", {}, error));
    EXPECT_EQ(error, "") << "the save flow reports a state that could not be taken";
    EXPECT_FALSE(fs::exists(Folder() / "Warm.mwpreset"));
}

TEST_F(PresetFileTest, NamesThatAreNotUtf8AreReadWithReplacementCharacters) {
    // A name goes into the state chunk, which holds only UTF-8 without zero bytes.
    const std::string fffd = "\xEF\xBF\xBD";
    // The zero byte is joined on as a character to a std::string, because a plain literal would
    // end at it. In the second row the bad byte is in the file name, so the stem fallback has to
    // be repaired as well.
    struct Case {
        const char* why;
        std::string file, nameLine, name;
    } const cases[] = {
        {"a Latin-1 name line", "Mine.mwpreset", "name=Caf\xE9\n", "Caf" + fffd},
        {"a Latin-1 file name without a name line", "Caf\xE9.mwpreset", "", "Caf" + fffd},
        {"a zero byte in the name", "Zero.mwpreset", "name=a"s + '\0' + "b\n", "a" + fffd + "b"},
        {"valid UTF-8 stays as it is", "Ok.mwpreset", "name=Caf\xC3\xA9\n", "Caf\xC3\xA9"},
    };
    fs::create_directories(Folder());
    for (const Case& c : cases) {
        WriteBytes(Folder() / c.file, "Alvemorne preset 1\n" + c.nameLine + "state=AP8=\n");
        SavedPreset preset;
        std::string error;
        ASSERT_TRUE(LoadPresetFile(kPresetFormat, Folder() / c.file, preset, error)) << c.why << ": " << error;
        EXPECT_EQ(preset.mName, c.name) << c.why;
    }
}

TEST_F(PresetFileTest, NameThatIsNotUtf8Throws) {
    std::string error;
    // Byte FF cannot occur in UTF-8, so no path can be made from the name. The failure arrives as
    // an exception and not as false, and a caller has to check the name first or catch it.
    EXPECT_THROW(WritePresetFile(kPresetFormat, Folder(), "bad \xFF name", kBytesAbc, error), std::system_error);
}

} // namespace
} // namespace alvemorne::offline
