// The learn menu's target flows on real files: load, save from the idle queue with the replace
// question, delete with its question, the suggested name, and their messages.
#include "FlowsTestKit.h"

#include "FactoryData.h"
#include "PresetFolders.h"

namespace flowstest {
namespace {

using namespace alvemorne::plugin;
using alvemorne::offline::SavedTarget;
using alvemorne::kBandCount;

// The tests drive mPlug and then look in three places: the plugin's getters, the files under
// TargetsDir(), and mShown, which gathers the messages in the order they appeared.
class TargetFlows : public FlowsTest {
protected:
    // Looks a built-in target up by its exact name. An unknown name fails the test but still
    // returns an empty target, since a fatal assertion cannot be used in a function that returns a
    // value.
    SavedTarget Factory(const std::string& name) const {
        for (const SavedTarget& t : alvemorne::offline::FactoryTargets())
            if (t.mName == name) return t;
        ADD_FAILURE() << "no factory target " << name;
        return {};
    }
    // The request alone is not enough: the save is done from the idle queue, so the Tick has to
    // follow before a test looks at files or messages.
    void Save(const std::string& name) {
        mPlug->RequestTargetSave(name);
        Tick();
    }
    SavedTarget ReadTarget(const fs::path& file) const {
        SavedTarget t;
        std::string error;
        EXPECT_TRUE(alvemorne::offline::LoadTargetFile(file, t, error)) << error;
        return t;
    }
    // Builds a target file by hand, with no source line. The balances climb by one per band from
    // first, so 1 gives 1, 2, 3 and so on, and two different starts give files that differ in
    // every band.
    static std::string TargetText(const std::string& name, double first) {
        std::string text = "Alvemorne target 1\nname=" + name + "\nbalance=";
        for (int b = 0; b < kBandCount; ++b) text += std::to_string(first + b) + (b + 1 < kBandCount ? " " : "\n");
        return text;
    }
};

// Starts from a failed reference, so the idle status and empty error below can only come from the
// load having cleared them.
TEST_F(TargetFlows, LoadingAFactoryTargetMakesItTheEngineTargetAndClearsAFailure) {
    UseEditor(Editor::AnswersYes);
    AlvemorneTestAccess::FailReference(*mPlug, "too short");
    const SavedTarget t = Factory("Male speech");
    mPlug->LoadTarget(t);
    EXPECT_EQ(mPlug->GetReferenceStatus(), kReferenceIdle);
    EXPECT_EQ(mPlug->GetReferenceError(), "");
    EXPECT_EQ(mPlug->GetTargetSource(), "Male speech");
    RunBlock();
    CurveSnapshot::Curves published;
    ASSERT_TRUE(mPlug->GetPublishedTarget(published, 100));
    EXPECT_TRUE(published.present);
    EXPECT_TRUE(mShown.empty());
}

// The list entry is taken before the file is rewritten, so getting "Edited" proves that LoadTarget
// reads the file again instead of using the listed copy.
TEST_F(TargetFlows, LoadingAUserTargetUsesTheFileAsItIsNow) {
    UseEditor(Editor::AnswersYes);
    WriteText(TargetsDir() / "Mine.mwtarget", TargetText("Mine", 1));
    const std::vector<SavedTarget> listed = alvemorne::offline::ListUserTargets();
    ASSERT_EQ(listed.size(), 1u);
    WriteText(TargetsDir() / "Mine.mwtarget", TargetText("Edited", 2));
    mPlug->LoadTarget(listed[0]);
    EXPECT_EQ(mPlug->GetTargetSource(), "Edited");

    // The same stale entry now points at no file. The load must report that and leave the earlier
    // target in place.
    fs::remove(TargetsDir() / "Mine.mwtarget");
    mPlug->LoadTarget(listed[0]);
    ASSERT_EQ(mShown.size(), 1u);
    EXPECT_EQ(mShown[0].text, "Could not load the target: not an Alvemorne target: Mine");
    EXPECT_EQ(mShown[0].caption, "Load target");
    EXPECT_EQ(mPlug->GetTargetSource(), "Edited") << "a failed load changes nothing";
}

TEST_F(TargetFlows, SavingWithoutATargetSaysSo) {
    UseEditor(Editor::AnswersYes);
    mPlug->LoadTarget(Factory("Male speech"));
    RunBlock();
    // No RunBlock follows, so the save has to respect the clear request without the test
    // processing another block.
    mPlug->RequestClearTarget();
    Save("Warm");
    ASSERT_EQ(mShown.size(), 1u);
    EXPECT_EQ(mShown[0].text,
              "There is no learned target to save. Learn one from the input or a reference file first.");
    EXPECT_EQ(mShown[0].caption, "Save target");
    // A refused save must not even leave an empty folder behind.
    EXPECT_FALSE(fs::exists(TargetsDir()));
}

struct SourceCase {
    const char* what;
    // nullptr leaves the source as LoadTarget set it, while an empty string stands for learning
    // from the input and is saved as "input".
    const char* source; // the learned-source text at the time of the save
    const char* saved;
};

TEST_F(TargetFlows, ASaveTrimsTheNameAndRecordsTheSource) {
    const SourceCase cases[] = {
        {"a loaded factory target", nullptr, "Male speech"},
        {"learned from the input", "", "input"},
        {"learned from a file", "mix.wav", "mix.wav"},
    };
    const SavedTarget t = Factory("Male speech");
    for (const SourceCase& c : cases) {
        // Each pass needs an empty folder; otherwise the second would find Warm.mwtarget from the
        // first and run into the replace question.
        fs::remove_all(TargetsDir());
        mPlug->LoadTarget(t);
        RunBlock();
        if (c.source) AlvemorneTestAccess::SetTargetSource(*mPlug, c.source);
        Save("  Warm  ");
        const SavedTarget saved = ReadTarget(TargetsDir() / "Warm.mwtarget");
        EXPECT_EQ(saved.mName, "Warm") << c.what;
        EXPECT_EQ(saved.mSource, c.saved) << c.what;
        // The balances have been through a text file, so they are compared with a tolerance and
        // not exactly.
        for (int b = 0; b < kBandCount; ++b) EXPECT_NEAR(saved.mBalance[b], t.mBalance[b], 0.0005) << c.what << b;
        EXPECT_EQ(mPlug->GetTargetSource(), c.source ? c.source : "Male speech") << c.what << ": unchanged";
    }
}

// The name is blank once trimmed. An editor is present, so the empty mShown means that no message
// was raised, not that there was nowhere to show it.
TEST_F(TargetFlows, ABlankNameSavesNothingAndShowsNothing) {
    UseEditor(Editor::AnswersYes);
    mPlug->LoadTarget(Factory("Male speech"));
    RunBlock();
    Save(" \t ");
    EXPECT_FALSE(fs::exists(TargetsDir()));
    EXPECT_TRUE(mShown.empty());
}

// The file format holds one field per line, so a raw line break would cut the name short. It
// becomes a space, and the second save, typed with a space, must therefore meet the same file.
TEST_F(TargetFlows, ANameWithALineBreakIsSavedOneLinedInTheFileOfThatName) {
    UseEditor(Editor::AnswersYes);
    mPlug->LoadTarget(Factory("Male speech"));
    RunBlock();
    Save("Two\nlines");
    EXPECT_TRUE(mShown.empty());
    EXPECT_EQ(ReadTarget(TargetsDir() / "Two lines.mwtarget").mName, "Two lines");
    Save("Two lines");
    ASSERT_EQ(mShown.size(), 1u) << "the same target: the replace question";
    EXPECT_EQ(mShown[0].text, "A target named \"Two lines\" already exists. Replace it?");
    // The answer was Yes, so the second save went ahead; one file in the folder shows it replaced
    // the first and added no other.
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(TargetsDir())) files.push_back(entry.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"Two lines.mwtarget"});
}

struct AnswerCase {
    const char* what;
    Editor editor;
    // Whether the action is expected to go ahead with this editor.
    bool done;
};

// Shared by the replace and delete tests. With no editor the question cannot be put to anyone, and
// that counts as No.
constexpr AnswerCase kAnswers[] = {
    {"Yes", Editor::AnswersYes, true},
    {"No", Editor::AnswersNo, false},
    {"no editor", Editor::None, false},
};

TEST_F(TargetFlows, SavingOverAnExistingTargetAsksAndOnlyYesReplaces) {
    for (const AnswerCase& c : kAnswers) {
        mShown.clear();
        UseEditor(c.editor);
        // Written afresh in each pass because the Yes pass replaces it. Saving a different target,
        // Female speech, makes a replacement visible as changed text.
        WriteText(TargetsDir() / "Warm.mwtarget", TargetText("Warm", 1));
        const std::string before = ReadText(TargetsDir() / "Warm.mwtarget");
        mPlug->LoadTarget(Factory("Female speech"));
        RunBlock();
        // The padded name must still collide with Warm, so trimming has to come before the check
        // for an existing file.
        Save("  Warm  ");
        if (c.editor != Editor::None) {
            ASSERT_EQ(mShown.size(), 1u) << c.what;
            EXPECT_EQ(mShown[0].text, "A target named \"Warm\" already exists. Replace it?") << c.what;
            EXPECT_EQ(mShown[0].caption, "Save target") << c.what;
            EXPECT_EQ(mShown[0].type, kMessageBoxYesNo) << c.what;
        } else {
            EXPECT_TRUE(mShown.empty()) << c.what;
        }
        EXPECT_EQ(ReadText(TargetsDir() / "Warm.mwtarget") != before, c.done) << c.what;
    }
}

// The typed name a-b leads to a-b.mwtarget, but the name stored inside is a/b. The question quotes
// the stored one, so the user sees which target would be lost.
TEST_F(TargetFlows, TheReplaceQuestionNamesTheTargetInTheFile) {
    UseEditor(Editor::AnswersNo);
    WriteText(TargetsDir() / "a-b.mwtarget", TargetText("a/b", 1));
    mPlug->LoadTarget(Factory("Female speech"));
    RunBlock();
    Save("a-b");
    ASSERT_EQ(mShown.size(), 1u);
    EXPECT_EQ(mShown[0].text, "A target named \"a/b\" already exists. Replace it?");
}

TEST_F(TargetFlows, AFailedWriteSaysWhy) {
    UseEditor(Editor::AnswersYes);
    // A plain file takes the folder's path, so no target file can be created beneath it and the
    // write is bound to fail.
    WriteText(TargetsDir(), "a file where the folder should be");
    mPlug->LoadTarget(Factory("Female speech"));
    RunBlock();
    Save("Warm");
    ASSERT_EQ(mShown.size(), 1u);
    // rfind with position 0 matches only at the start, so this is a prefix check; the rest of the
    // message is left open.
    EXPECT_EQ(mShown[0].text.rfind("Could not save the target: could not write ", 0), 0u) << mShown[0].text;
}

TEST_F(TargetFlows, DeletingAsksAndOnlyYesRemovesTheFile) {
    for (const AnswerCase& c : kAnswers) {
        mShown.clear();
        UseEditor(c.editor);
        // The Yes pass deletes the file, so each pass writes it again and lists it anew.
        WriteText(TargetsDir() / "Mine.mwtarget", TargetText("Mine", 1));
        const std::vector<SavedTarget> listed = alvemorne::offline::ListUserTargets();
        ASSERT_EQ(listed.size(), 1u) << c.what;
        mPlug->LoadTarget(listed[0]);
        mPlug->DeleteTarget(listed[0]);
        if (c.editor != Editor::None) {
            ASSERT_EQ(mShown.size(), 1u) << c.what;
            EXPECT_EQ(mShown[0].text, "Delete the target \"Mine\"? This cannot be undone.") << c.what;
            EXPECT_EQ(mShown[0].caption, "Delete target") << c.what;
            EXPECT_EQ(mShown[0].type, kMessageBoxYesNo) << c.what;
        }
        EXPECT_EQ(fs::exists(TargetsDir() / "Mine.mwtarget"), !c.done) << c.what;
        // Deleting removes only the file; the target already loaded from it stays in use whatever
        // the answer.
        EXPECT_EQ(mPlug->GetTargetSource(), "Mine") << c.what << ": the target in use stays";
    }
}

TEST_F(TargetFlows, ADeleteThatFailsSaysWhy) {
    UseEditor(Editor::AnswersYes);
    // Built by hand, as a target without a file would not be listed. The first message is the
    // delete question, answered Yes, and the second is the failure, hence index 1.
    SavedTarget gone;
    gone.mName = "Gone";
    gone.mPath = TargetsDir() / "Gone.mwtarget";
    mPlug->DeleteTarget(gone);
    ASSERT_EQ(mShown.size(), 2u);
    EXPECT_EQ(mShown[1].text, "Could not delete the target: could not delete Gone.mwtarget");
    EXPECT_EQ(mShown[1].caption, "Delete target");
}

struct SuggestionCase {
    const char* source;
    const char* suggested;
};

TEST_F(TargetFlows, TheSuggestedNameFollowsTheSource) {
    const SuggestionCase cases[] = {
        {"", "Learned target"},
        {"mix.wav", "mix"},
        {"/music/take 2.FLAC", "take 2"},
        {"song.aif.mp3", "song.aif"},
        {"Warm", "Warm"},
        {"notes.txt", "notes.txt"},
        {"bad\xFF.wav", "Learned target"}, // a name that could not be saved
    };
    for (const SuggestionCase& c : cases) {
        AlvemorneTestAccess::SetTargetSource(*mPlug, c.source);
        EXPECT_EQ(mPlug->SuggestedTargetName(), c.suggested) << c.source;
    }
}

} // namespace
} // namespace flowstest
