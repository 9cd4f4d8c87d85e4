// The user folders, the file a save of a name goes to, and the sorted lists, on a real folder.
#include "PresetFolders.h"

#include "TestFiles.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace alvemorne::offline {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using alvemorne::test::ScopedEnv;
using alvemorne::test::WriteBytes;

// Tests where presets and targets live on disk, which file a save will use and how the folders are
// listed. A fixture gives each test its own data folder and writes files whose name on disk and
// name inside are chosen separately, since that difference decides most of the outcomes. A preset
// save goes to a file that already holds the same name or else to a free numbered one, so two
// names with one sanitised form can live side by side. A target save has a single possible file
// and reports what it would replace. Listing reads the folder anew, skips what does not load and
// sorts the rest.
const std::vector<std::uint8_t> kState = {1, 2, 3};

// A per-user data folder of the test's own.
class UserFolders : public ::testing::Test {
public:
    fs::path Data() const { return mData.Path(); }
    fs::path Presets() const { return mData.Presets(); }
    fs::path Targets() const { return mData.Targets(); }

    // The file name and the name inside are independent, so a test can set up a file that belongs
    // to another preset. The folder is created on the first call, which leaves it missing for
    // tests that put nothing.
    void PutPreset(const std::string& file, const std::string& name) {
        fs::create_directories(Presets());
        WriteBytes(Presets() / file, PresetText(kPresetFormat, name, kState));
    }
    void PutTarget(const std::string& file, const std::string& name) {
        fs::create_directories(Targets());
        // Written by hand rather than with the target writer. The twelve values equal their band
        // numbers, so the list test can expect 12 at index 11.
        WriteBytes(Targets() / file, "Alvemorne target 1\nname=" + name + "\nbalance=1 2 3 4 5 6 7 8 9 10 11 12\n");
    }

private:
    test::TempDataHome mData;
};

TEST_F(UserFolders, LiveUnderTheProductFolder) {
    // The fixture works out the expected path, and the functions under test find theirs from the
    // environment.
    EXPECT_EQ(PresetFolder(), Presets());
    EXPECT_EQ(TargetFolder(), Targets());
    EXPECT_FALSE(fs::exists(Data() / "Alvemorne")) << "asking does not create them";
}

struct PresetPathCase {
    const char* why;
    // Gets the fixture as a UserFolders reference, which is why the helpers there are public: a
    // derived test could not call protected members through a reference to the base class.
    std::function<void(UserFolders&)> arrange;
    std::string name;
    std::string file;       // what PresetFilePath gives
    // True when the chosen file is already there, so that saving would replace it.
    bool occupied;
    std::string existing;   // what the replace question would name
};

// Adds nothing to its base; it only gives the path tests a suite name of their own.
class PresetFilePathTest : public UserFolders {};

TEST_F(PresetFilePathTest, ChoosesTheFileOfTheSameNameOrTheFirstFreeNumber) {
    // The candidates are tried in order: Warm, Warm-1, Warm-2 and so on. The first that is free or
    // already holds the wanted name is taken; one holding anything else is passed over. Names are
    // compared in the form the file would store, with line breaks turned to spaces but outer
    // blanks kept, so " Warm " does not match "Warm" although both give the same file name.
    const PresetPathCase cases[] = {
        {"empty folder", [](UserFolders&) {}, "Warm", "Warm.mwpreset", false, ""},
        {"the same name", [](UserFolders& f) { f.PutPreset("Warm.mwpreset", "Warm"); }, "Warm",
         "Warm.mwpreset", true, "Warm"},
        {"a different name in the file",
         [](UserFolders& f) { f.PutPreset("Warm.mwpreset", "Cold"); }, "Warm", "Warm-1.mwpreset", false, ""},
        {"the numbered file holds the name",
         [](UserFolders& f) {
             f.PutPreset("Warm.mwpreset", "Cold");
             // Warm.mwpreset belongs to "Cold", so the search moves on and finds its own name
             // under number 1. That file is reused and the save counts as a replacement.
             f.PutPreset("Warm-1.mwpreset", "Warm");
         },
         "Warm", "Warm-1.mwpreset", true, "Warm"},
        {"numbered candidates taken by others",
         [](UserFolders& f) {
             f.PutPreset("Warm.mwpreset", "Cold");
             f.PutPreset("Warm-1.mwpreset", "Hot");
             // Number 3 holds the wanted name but is not reached: the search stops at number 2,
             // the first free one. A gap in the numbers can thus lead to a second file with the
             // same name.
             f.PutPreset("Warm-3.mwpreset", "Warm");
         },
         "Warm", "Warm-2.mwpreset", false, ""},
        {"a folder in the way",
         [](UserFolders& f) { fs::create_directories(f.Presets() / "Warm.mwpreset"); }, "Warm",
         "Warm-1.mwpreset", false, ""},
        {"a file that is no preset",
         [](UserFolders& f) {
             fs::create_directories(f.Presets());
             // The name line matches, but without a state the file does not load. It counts as
             // someone else's file and is left alone.
             WriteBytes(f.Presets() / "Warm.mwpreset", "Alvemorne preset 1\nname=Warm\n");
         },
         "Warm", "Warm-1.mwpreset", false, ""},
        {"a link to a preset of another name",
         [](UserFolders& f) {
             f.PutPreset("Other.mwpreset", "Cold");
             // The link target is relative, so it is resolved from the folder that holds the link.
             // The name inside the linked file decides, here "Cold".
             fs::create_symlink("Other.mwpreset", f.Presets() / "Warm.mwpreset");
         },
         "Warm", "Warm-1.mwpreset", false, ""},
        {"a link to a preset of this name",
         [](UserFolders& f) {
             f.PutPreset("Other.mwpreset", "Warm");
             // The link is chosen and counts as occupied because the file it leads to holds
             // "Warm", whatever that file is called.
             fs::create_symlink("Other.mwpreset", f.Presets() / "Warm.mwpreset");
         },
         "Warm", "Warm.mwpreset", true, "Warm"},
        {"a dangling link counts as free",
         [](UserFolders& f) {
             fs::create_directories(f.Presets());
             // Nothing exists behind the link, so the path is reported as unoccupied, with no
             // existing name.
             fs::create_symlink("nowhere.mwpreset", f.Presets() / "Warm.mwpreset");
         },
         "Warm", "Warm.mwpreset", false, ""},
        {"names that collide after sanitising",
         [](UserFolders& f) { f.PutPreset("a-b.mwpreset", "a/b"); }, "a-b", "a-b-1.mwpreset", false, ""},
        {"the name compare is byte exact",
         [](UserFolders& f) { f.PutPreset("Warm.mwpreset", "warm"); }, "Warm", "Warm-1.mwpreset", false, ""},
        {"a file without a name line counts by its stem",
         [](UserFolders& f) {
             fs::create_directories(f.Presets());
             // With no name line, the stem "Warm" serves as the name and matches the one being
             // saved.
             WriteBytes(f.Presets() / "Warm.mwpreset", "Alvemorne preset 1\nstate=AQID\n");
         },
         "Warm", "Warm.mwpreset", true, "Warm"},
        {"the name as passed in, not trimmed",
         [](UserFolders& f) { f.PutPreset("Warm.mwpreset", "Warm"); }, " Warm ", "Warm-1.mwpreset", false, ""},
        {"a name with a line break is compared as the file holds it, one-lined",
         [](UserFolders& f) { f.PutPreset("a-b.mwpreset", "a b"); }, "a\nb", "a-b.mwpreset", true, "a b"},
        {"a CR LF pair is two spaces",
         [](UserFolders& f) { f.PutPreset("a--b.mwpreset", "a  b"); }, "a\r\nb", "a--b.mwpreset", true, "a  b"},
        {"the fallback name", [](UserFolders&) {}, " . ", "Preset.mwpreset", false, ""},
        {"a name with dots numbers after its last dot",
         [](UserFolders& f) { f.PutPreset("v1.2.mwpreset", "x"); }, "v1.2", "v1.2-1.mwpreset", false, ""},
    };
    for (const PresetPathCase& c : cases) {
        // Each row starts with no preset folder at all; files of an earlier row would change which
        // candidates are free.
        fs::remove_all(Presets());
        c.arrange(*this);
        EXPECT_EQ(PresetFilePath(kPresetFormat, Presets(), c.name), Presets() / c.file) << c.why;
        // The path and the destination are asked for one after the other and must agree. The first
        // call may not create the file either, or the occupied flag would be wrong.
        const SaveDestination d = PresetSaveDestination(kPresetFormat, Presets(), c.name);
        EXPECT_EQ(d.mPath, Presets() / c.file) << c.why;
        EXPECT_EQ(d.mOccupied, c.occupied) << c.why;
        EXPECT_EQ(d.mExistingName, c.existing) << c.why;
    }
}

TEST_F(PresetFilePathTest, AllCandidatesTakenGivesTheBaseAndNamesWhatIsThere) {
    PutPreset("Warm.mwpreset", "Cold");
    // Fills the whole range of numbers. With "Warm" itself that makes 1000 candidates, none free
    // and none holding the wanted name.
    for (int n = 1; n <= 999; ++n) PutPreset("Warm-" + std::to_string(n) + ".mwpreset", "Other");
    const SaveDestination d = PresetSaveDestination(kPresetFormat, Presets(), "Warm");
    // With nothing left to try, the plain name is the answer, and a save there would replace
    // another preset. This is the case where the existing name differs from the name being saved.
    EXPECT_EQ(d.mPath, Presets() / "Warm.mwpreset");
    EXPECT_TRUE(d.mOccupied);
    EXPECT_EQ(d.mExistingName, "Cold") << "the question names the preset that would be replaced";
}

TEST_F(PresetFilePathTest, SecondOfTwoCollidingNamesGetsANumberedFile) {
    std::string error;
    ASSERT_TRUE(WritePresetFile(kPresetFormat, Presets(), "a/b", kState, error)) << error;
    // Both names are sanitised to a-b. The first save took a-b.mwpreset, and as that file holds
    // "a/b", this one goes to a-b-1.mwpreset. The third save finds its own name in a-b.mwpreset
    // and returns there.
    ASSERT_TRUE(WritePresetFile(kPresetFormat, Presets(), "a-b", kState, error)) << error;
    const std::vector<std::uint8_t> newer = {9};
    ASSERT_TRUE(WritePresetFile(kPresetFormat, Presets(), "a/b", newer, error)) << error;
    const std::vector<SavedPreset> list = ScanPresetFolder(kPresetFormat, Presets());
    ASSERT_EQ(list.size(), 2u);
    // The hyphen (2D) sorts before the slash (2F), so the preset saved second is listed first.
    EXPECT_EQ(list[0].mName, "a-b");
    EXPECT_EQ(list[0].mPath, Presets() / "a-b-1.mwpreset");
    EXPECT_EQ(list[1].mName, "a/b");
    EXPECT_EQ(list[1].mPath, Presets() / "a-b.mwpreset");
    EXPECT_EQ(list[1].mState, newer) << "a save of the same name replaces its own file";
}

TEST_F(UserFolders, TargetFilePathHasNoNumberingAndNamesWhatIsThere) {
    EXPECT_EQ(TargetFilePath(Targets(), "a/b"), Targets() / "a-b.mwtarget");
    // A name of blanks leaves nothing for a file name, so a fixed word is used, as "Preset" is for
    // presets.
    EXPECT_EQ(TargetFilePath(Targets(), "  "), Targets() / "Target.mwtarget");

    SaveDestination d = TargetSaveDestination(Targets(), "a/b");
    EXPECT_FALSE(d.mOccupied);
    EXPECT_EQ(d.mExistingName, "");

    // The name inside differs from the typed "a/b", yet the path stays the same. For a preset this
    // would have led to a-b-1.
    PutTarget("a-b.mwtarget", "a-b");
    d = TargetSaveDestination(Targets(), "a/b");
    EXPECT_EQ(d.mPath, Targets() / "a-b.mwtarget");
    EXPECT_TRUE(d.mOccupied);
    EXPECT_EQ(d.mExistingName, "a-b") << "the target really there, not the typed name";

    WriteBytes(Targets() / "junk.mwtarget", "not a target");
    d = TargetSaveDestination(Targets(), "junk");
    // A file that does not load still counts as occupied, because a save would overwrite it.
    EXPECT_TRUE(d.mOccupied);
    EXPECT_EQ(d.mExistingName, "junk") << "an unreadable file is named by its stem";
}

TEST(TrimBlanks, RemovesSpacesAndTabsAtBothEnds) {
    EXPECT_EQ(TrimBlanks("  Warm  "), "Warm");
    // The tab between the words stays; only the ends are trimmed.
    EXPECT_EQ(TrimBlanks("\t Warm\tbright \t"), "Warm\tbright");
    EXPECT_EQ(TrimBlanks(" \t \t"), "");
    EXPECT_EQ(TrimBlanks("\nWarm"), "\nWarm") << "only spaces and tabs";
}

TEST_F(UserFolders, ListsAreSortedByNameBytesThenPath) {
    // The files are put in an order unlike the expected one, so a list in order of creation or of
    // file name would fail. Comparing bytes puts "Alpha" (41) before "alph" (61). The byte C3 has
    // to be compared as unsigned, since as a negative char it would sort first.
    PutPreset("b.mwpreset", "beta");
    PutPreset("z.mwpreset", "Alpha");
    PutPreset("a.mwpreset", "alpha");
    PutPreset("u.mwpreset", "\xC3\xBC"); // above every ASCII byte
    PutPreset("dup2.mwpreset", "same");
    // Written after dup2 but listed before it: equal names are ordered by path.
    PutPreset("dup1.mwpreset", "same");
    PutPreset("p.mwpreset", "alph");     // a prefix sorts first
    PutPreset("Upper.MWPRESET", "listed not");
    // A folder with the preset suffix is neither listed nor searched, so the valid preset inside
    // it does not appear.
    fs::create_directories(Presets() / "sub.mwpreset");
    PutPreset("sub.mwpreset/inner.mwpreset", "inside");
    WriteBytes(Presets() / "broken.mwpreset", "Alvemorne preset 1\nname=broken\nstate=\n");
    // Its content is a valid preset; only the suffix keeps it off the list. Upper.MWPRESET above
    // shows that the suffix is matched with its case.
    WriteBytes(Presets() / "other.txt", PresetText(kPresetFormat, "text", kState));

    const std::vector<SavedPreset> list = ListUserPresets();
    std::vector<std::pair<std::string, std::string>> seen;
    for (const SavedPreset& p : list) seen.emplace_back(p.mName, p.mPath.filename().string());
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Alpha", "z.mwpreset"},     {"alph", "p.mwpreset"},       {"alpha", "a.mwpreset"},
        {"beta", "b.mwpreset"},      {"same", "dup1.mwpreset"},    {"same", "dup2.mwpreset"},
        {"\xC3\xBC", "u.mwpreset"},
    };
    EXPECT_EQ(seen, expected);
    for (const SavedPreset& p : list) EXPECT_EQ(p.mState, kState) << p.mName;

    const std::vector<SavedPreset> again = ListUserPresets();
    // The third argument counts entries of the same name from zero: 1 is the second, 2 is past the
    // end and gives null. The assertion guards the dereference on the next line. Searching a
    // second scan shows that the pair of name and position finds the same file after the list is
    // rebuilt.
    ASSERT_NE(FindByName(again, "same", 1), nullptr);
    EXPECT_EQ(FindByName(again, "same", 1)->mPath, list[5].mPath) << "the second entry named same, again";
    EXPECT_EQ(FindByName(again, "same")->mPath, list[4].mPath);
    EXPECT_EQ(FindByName(again, "same", 2), nullptr);
    EXPECT_EQ(FindByName(again, "Same"), nullptr) << "names match byte for byte";
}

TEST_F(UserFolders, TargetListCarriesPathsAndNoFactoryFlag) {
    PutTarget("w.mwtarget", "Warm");
    PutTarget("c.mwtarget", "Cold");
    PutTarget("c2.mwtarget", "Cold");
    // Left out because it has two balance values instead of twelve. The file on the next line is
    // complete but has its suffix in capitals.
    WriteBytes(Targets() / "bad.mwtarget", "Alvemorne target 1\nbalance=1 2\n");
    WriteBytes(Targets() / "Up.MWTARGET", "Alvemorne target 1\nbalance=1 2 3 4 5 6 7 8 9 10 11 12\n");

    const std::vector<SavedTarget> list = ListUserTargets();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].mPath, Targets() / "c.mwtarget");
    // The two "Cold" targets are ordered by path: the dot (2E) in c.mwtarget sorts before the 2
    // (32) in c2.mwtarget.
    EXPECT_EQ(list[1].mPath, Targets() / "c2.mwtarget");
    EXPECT_EQ(list[2].mName, "Warm");
    for (const SavedTarget& t : list) {
        EXPECT_FALSE(t.mFactory) << t.mName;
        EXPECT_EQ(t.mBalance[11], 12) << t.mName;
    }
}

TEST_F(UserFolders, MissingFoldersListNothingAndTheFirstSaveCreatesThem) {
    EXPECT_TRUE(ListUserPresets().empty());
    EXPECT_TRUE(ListUserTargets().empty());
    std::string error;
    // Neither folder exists at this point, so each writer has to create its own, together with the
    // product folder above it.
    ASSERT_TRUE(WritePresetFile(kPresetFormat, PresetFolder(), "Warm", kState, error)) << error;
    ASSERT_TRUE(WriteTargetFile(TargetFolder(), "Warm", "input", BalanceCurve{}, error)) << error;
    EXPECT_EQ(ListUserPresets().size(), 1u);
    EXPECT_EQ(ListUserTargets().size(), 1u);
}

TEST_F(UserFolders, AFolderThatIsAFileListsNothing) {
    // Only the parent is created, so that a regular file can take the place of the preset folder.
    // Listing has to come back empty and not throw.
    fs::create_directories(Data() / "Alvemorne");
    WriteBytes(Presets(), "a file");
    EXPECT_TRUE(ListUserPresets().empty());
}

// A plain TEST, because the fixture would set a data folder of its own. The suite name differs
// from the fixture's because GoogleTest does not allow TEST and TEST_F to share one.
TEST(UserFolderLists, ADataHomeThatIsNotUtf8GivesTheHomeFoldersLists) {
    // Such a folder name could not become a path; the home folder's data folder serves instead,
    // as it does for the maker's update files.
    test::TempFolder home;
    test::ScopedEnv homeEnv("HOME", home.Path().string());
    // Byte FF is not valid UTF-8, so this value is passed over and the path is built from HOME,
    // set just above.
    test::ScopedEnv dataHome("XDG_DATA_HOME", "/tmp/bad-\xFF-name");
    const fs::path presets = home.Path() / ".local" / "share" / "Alvemorne" / "Presets";
    EXPECT_EQ(PresetFolder(), presets);
    fs::create_directories(presets);
    WriteBytes(presets / "Warm.mwpreset", PresetText(kPresetFormat, "Warm", kState));
    ASSERT_EQ(ListUserPresets().size(), 1u);
    EXPECT_EQ(ListUserPresets()[0].mName, "Warm");
    // No target folder was made under the home folder, and asking for the list is no error.
    EXPECT_TRUE(ListUserTargets().empty());
}

} // namespace
} // namespace alvemorne::offline
