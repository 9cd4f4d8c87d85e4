// The preset bar's flows on real files: factory and user loads, saves with and without the
// replace question, deletes, the failures and their messages, and the modified mark.
#include "FlowsTestKit.h"

#include "Base64.h"
#include "FactoryData.h"
#include "PresetFolders.h"

#include <algorithm>
#include <cmath>

namespace flowstest {
namespace {

using namespace alvemorne::plugin; // the parameter indices
using alvemorne::offline::SavedPreset;

// Runs the plug-in's preset requests against real files in PresetsDir() and checks four results
// together: the files, the current name, the modified mark and the messages collected in mShown.
// Most flows choose how the editor answers, set parameters, tick, make a request and then look.
// The order of ticks matters: one after a load or save settles the snapshot that the mark is
// judged against, and another after a change lets the mark appear. The replace question also waits
// for a tick, while a failed write or load reports at once.
class PresetFlows : public FlowsTest {
protected:
    // Saves name at once (no file of that name yet) and settles the snapshot.
    void SaveNew(const std::string& name) {
        mPlug->RequestPresetSave(name);
        Tick();
    }
    // Sets the parameter object directly and runs no idle work, so a test must tick before it
    // reads the mark.
    void SetParam(int index, double value) { mPlug->GetParam(index)->Set(value); }
    double Param(int index) const { return mPlug->GetParam(index)->Value(); }
    // A preset file whose state is the given bytes.
    void WritePreset(const std::string& stem, const std::string& name, const std::vector<uint8_t>& state) {
        // The stem and the name are independent, so a test can give two files the same preset name
        // or put a new name in an old file.
        WriteText(PresetsDir() / (stem + ".mwpreset"), "Alvemorne preset 1\nname=" + name + "\nstate=" +
                                                           ostravelle::util::Base64Encode(state) + "\n");
    }
    std::vector<uint8_t> CurrentState() const {
        iplug::IByteChunk chunk;
        EXPECT_TRUE(mPlug->SerializeState(chunk));
        // The bytes are copied into the returned vector, because the chunk that owns them ends
        // with this function.
        return {chunk.GetData(), chunk.GetData() + chunk.Size()};
    }
};

// --- Factory presets ---

struct FactoryCase {
    const char* name;
    // otherBandLimits is one expected value shared by the six band limits that have no field of
    // their own.
    double amount, lowMaxBoost, bodyMaxBoost, otherBandLimits, hpFreq, preEq2Gain, threshold;
    bool hasTarget;
    const char* source;
};

// Both presets are loaded into the same plug-in, so the second must also replace what the first
// left behind, including its lack of a target.
TEST_F(PresetFlows, EachFactoryPresetAppliesItsValuesAndMigratedPercentages) {
    const FactoryCase cases[] = {
        {"Audience mics", 82.87417763157896, 100, 100, 100, 145.644646838553, 0, -40, false, ""},
        {"Live vocals", 86.4922950142309, 16.534427862633102, 16.534427862633102, 100, 249.9999999999999,
         -2.9000000000000004, -42.95720672607422, true, "Female vocals rock"},
    };
    UseEditor(Editor::AnswersYes);
    for (const FactoryCase& c : cases) {
        mPlug->LoadFactoryPreset(c.name);
        Tick();
        EXPECT_TRUE(mShown.empty()) << c.name << ": " << (mShown.empty() ? "" : mShown[0].text);
        EXPECT_EQ(mPlug->GetCurrentPresetName(), c.name);
        EXPECT_TRUE(mPlug->IsCurrentPresetFactory()) << c.name;
        EXPECT_FALSE(mPlug->IsPresetModified()) << c.name;
        EXPECT_NEAR(Param(kParamAmount), c.amount, 1e-12) << c.name;
        EXPECT_NEAR(Param(kParamLowMaxBoost), c.lowMaxBoost, 1e-12) << c.name;
        EXPECT_NEAR(Param(kParamBodyMaxBoost), c.bodyMaxBoost, 1e-12) << c.name;
        for (int j : {kParamPresenceMaxBoost, kParamAirMaxBoost, kParamLowMaxCut, kParamBodyMaxCut,
                      kParamPresenceMaxCut, kParamAirMaxCut})
            EXPECT_EQ(Param(j), c.otherBandLimits) << c.name << ", parameter " << j;
        // The host hears each value normalised and back, which may move it by a rounding step.
        EXPECT_NEAR(Param(kParamHPFreq), c.hpFreq, c.hpFreq * 1e-12) << c.name;
        EXPECT_NEAR(Param(kParamPreEQ2Gain), c.preEq2Gain, 1e-12) << c.name;
        EXPECT_NEAR(Param(kParamAnalysisThreshold), c.threshold, 1e-12) << c.name;
        EXPECT_EQ(Param(kParamHPSlope), 1) << c.name << ": 12 dB/oct, absent from the chunk";
        // The source name and the target go together: the case without a target expects an empty
        // source.
        EXPECT_EQ(mPlug->GetTargetSource(), c.source) << c.name;
        CurveSnapshot::Curves target;
        ASSERT_TRUE(mPlug->GetPublishedTarget(target, 100));
        EXPECT_EQ(target.present, c.hasTarget) << c.name;
    }
}

// A factory preset leaves the accent as the user set it, whereas a user preset brings its own, as
// LoadingAUserPresetBringsBackItsStateAndName checks.
TEST_F(PresetFlows, AFactoryPresetKeepsTheAccentColour) {
    AlvemorneTestAccess::SetAccent(*mPlug, 2);
    mPlug->LoadFactoryPreset("Live vocals");
    EXPECT_EQ(mPlug->GetAccentIndex(), 2);
}

// The trailing blank is the point: factory names must match exactly and are not trimmed, unlike
// names typed for saving. The miss is silent even with an editor open.
TEST_F(PresetFlows, AnUnknownFactoryNameDoesNothing) {
    UseEditor(Editor::AnswersYes);
    mPlug->LoadFactoryPreset("Live vocals ");
    EXPECT_EQ(mPlug->GetCurrentPresetName(), "");
    EXPECT_TRUE(mShown.empty());
}

// --- Saving ---

TEST_F(PresetFlows, ANewNameIsSavedAtOnceAndBecomesTheCurrentUserPreset) {
    // Were a question asked by mistake, it would show in mShown and the No would stop the save.
    UseEditor(Editor::AnswersNo);
    mPlug->LoadFactoryPreset("Live vocals");
    Tick();
    // Starting from a modified factory preset means the save has both a mark and a factory flag to
    // clear.
    SetParam(kParamAmount, 12);
    Tick();
    ASSERT_TRUE(mPlug->IsPresetModified());
    mPlug->RequestPresetSave("Live vocals"); // the factory preset's name: no user file holds it
    EXPECT_TRUE(mShown.empty());
    EXPECT_TRUE(fs::is_regular_file(PresetsDir() / "Live vocals.mwpreset"));
    EXPECT_EQ(mPlug->GetCurrentPresetName(), "Live vocals");
    // The name is the same as before the save, so this flag alone tells the user preset from the
    // factory one.
    EXPECT_FALSE(mPlug->IsCurrentPresetFactory());
    EXPECT_FALSE(mPlug->IsPresetModified());
    Tick();
    EXPECT_FALSE(mPlug->IsPresetModified()) << "the new snapshot holds the saved values";
}

TEST_F(PresetFlows, TheSavedFileHoldsTheNewNameAndNoModifiedMark) {
    SetParam(kParamAmount, 33);
    SaveNew("Warm");
    SavedPreset read;
    std::string error;
    ASSERT_TRUE(alvemorne::offline::LoadPresetFile(alvemorne::offline::kPresetFormat, PresetsDir() / "Warm.mwpreset",
                                                   read, error))
        << error;
    EXPECT_EQ(read.mName, "Warm");
    // A new plug-in has neither the name nor the value, so what it shows after the restore came
    // from the file's state.
    auto fresh = statetest::MakePlug();
    iplug::IByteChunk chunk;
    chunk.PutBytes(read.mState.data(), int(read.mState.size()));
    // The result is the position after the bytes read, so a value above zero means the state was
    // accepted.
    ASSERT_GT(fresh->UnserializeState(chunk, 0), 0);
    EXPECT_EQ(fresh->GetCurrentPresetName(), "Warm");
    EXPECT_FALSE(fresh->IsCurrentPresetFactory());
    EXPECT_FALSE(AlvemorneTestAccess::RestoredPresetModified(*fresh));
    EXPECT_EQ(fresh->GetParam(kParamAmount)->Value(), 33);
}

TEST_F(PresetFlows, SavingUnderTheCurrentUserPresetsNameOverwritesWithoutAQuestion) {
    UseEditor(Editor::AnswersNo);
    SaveNew("Warm");
    SetParam(kParamAmount, 77);
    Tick();
    ASSERT_TRUE(mPlug->IsPresetModified());
    mPlug->RequestPresetSave("Warm");
    EXPECT_TRUE(mShown.empty());
    EXPECT_FALSE(mPlug->IsPresetModified());
    // The parameter already stands at 77, but had the file kept the earlier amount, this load
    // would bring that back.
    mPlug->LoadUserPresetNamed("Warm");
    EXPECT_EQ(Param(kParamAmount), 77);
}

TEST_F(PresetFlows, ANameWithALineBreakIsSavedAndKnownOneLined) {
    UseEditor(Editor::AnswersYes);
    const char* const typed[] = {"Two\nlines", "Two lines", " Two\nlines\n", "Other", "Two\nlines"};
    // Traced: 0 creates the file with 10; 1 and 2 come to the current name and overwrite it with
    // 11 and 12 unasked; 3 makes Other current with 13; 4 meets the file of another preset, asks,
    // and after the Yes stores 14.
    for (int i = 0; i < 5; ++i) {
        SetParam(kParamAmount, 10 + i);
        mPlug->RequestPresetSave(typed[i]);
        Tick();
    }
    EXPECT_EQ(mPlug->GetCurrentPresetName(), "Two lines") << "the name its file gives back";
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(PresetsDir())) files.push_back(entry.path().filename().string());
    // Directory iteration has no defined order, so the names are sorted before the comparison.
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"Other.mwpreset", "Two lines.mwpreset"}))
        << "one file for the name as typed and as the file holds it";
    ASSERT_EQ(mShown.size(), 1u) << "only the save made while Other was current asks";
    EXPECT_EQ(mShown[0].text, "A preset named \"Two lines\" already exists. Replace it?");
    mPlug->LoadUserPresetNamed("Two lines");
    EXPECT_NEAR(Param(kParamAmount), 14, 1e-9);
}

struct ReplaceCase {
    const char* what;
    Editor editor;
    // True when the file, the current name and the mark should all change; false when all three
    // should stay as they were.
    bool replaced;
};

TEST_F(PresetFlows, SavingOverAnotherPresetAsksOnTheNextTickAndOnlyYesReplaces) {
    const ReplaceCase cases[] = {
        {"Yes", Editor::AnswersYes, true},
        {"No", Editor::AnswersNo, false},
        {"no editor", Editor::None, false},
    };
    for (const ReplaceCase& c : cases) {
        // Each round starts without files; otherwise SaveNew could meet the Warm of the round
        // before and raise a question of its own.
        fs::remove_all(PresetsDir());
        mShown.clear();
        UseEditor(c.editor);
        SetParam(kParamAmount, 10);
        SaveNew("Warm");
        SaveNew("Other");
        // Warm is stored with amount 10 and the parameter then goes to 90, so a replaced file must
        // differ from this text.
        const std::string before = ReadText(PresetsDir() / "Warm.mwpreset");
        SetParam(kParamAmount, 90);
        Tick();

        mPlug->RequestPresetSave("  Warm\t"); // blanks around an existing name: still that preset
        EXPECT_TRUE(mShown.empty()) << c.what << ": the question waits for the idle tick";
        EXPECT_EQ(mPlug->GetCurrentPresetName(), "Other") << c.what;
        Tick();
        if (c.editor != Editor::None) {
            ASSERT_EQ(mShown.size(), 1u) << c.what;
            EXPECT_EQ(mShown[0].text, "A preset named \"Warm\" already exists. Replace it?") << c.what;
            EXPECT_EQ(mShown[0].caption, "Save preset") << c.what;
            EXPECT_EQ(mShown[0].type, kMessageBoxYesNo) << c.what;
        } else {
            EXPECT_TRUE(mShown.empty()) << c.what;
        }
        // With No, or with no editor to ask in, the file must still match its earlier text
        // exactly.
        EXPECT_EQ(ReadText(PresetsDir() / "Warm.mwpreset") != before, c.replaced) << c.what;
        EXPECT_EQ(mPlug->GetCurrentPresetName(), c.replaced ? "Warm" : "Other") << c.what;
        EXPECT_EQ(mPlug->IsPresetModified(), !c.replaced) << c.what << ": an unanswered save keeps the mark";
        // Warm and Other are all there may be: a replacement must not leave a numbered copy or a
        // temporary file behind.
        EXPECT_EQ(std::distance(fs::directory_iterator(PresetsDir()), fs::directory_iterator()), 2) << c.what;
    }
}

TEST_F(PresetFlows, TheQuestionNamesThePresetReallyThere) {
    // Both names come to the same file name; the file holds "a/b".
    UseEditor(Editor::AnswersNo);
    // The slash cannot stand in a file name and becomes a dash, so this preset lands in
    // a-b.mwpreset while the name inside stays a/b.
    SaveNew("a/b");
    SaveNew("Other");
    ASSERT_TRUE(fs::exists(PresetsDir() / "a-b.mwpreset"));
    mPlug->RequestPresetSave("a-b");
    Tick();
    // A different preset holds the safe file name, so "a-b" goes to a numbered file at once.
    EXPECT_TRUE(mShown.empty());
    EXPECT_TRUE(fs::exists(PresetsDir() / "a-b-1.mwpreset"));
    // The current preset is now a-b, so a/b is another preset with a file of its own, and saving
    // over it needs the question.
    mPlug->RequestPresetSave("a/b");
    EXPECT_TRUE(mShown.empty());
    Tick();
    ASSERT_EQ(mShown.size(), 1u);
    EXPECT_EQ(mShown[0].text, "A preset named \"a/b\" already exists. Replace it?");
}

TEST_F(PresetFlows, ABlankNameSavesNothing) {
    UseEditor(Editor::AnswersYes);
    mPlug->RequestPresetSave(" \t  ");
    Tick();
    // The folder itself must not appear: the blank name is turned down before anything is created
    // on disk.
    EXPECT_FALSE(fs::exists(PresetsDir()));
    EXPECT_TRUE(mShown.empty());
    EXPECT_EQ(mPlug->GetCurrentPresetName(), "");
}

TEST_F(PresetFlows, AFailedWriteRestoresTheNameAndTheMark) {
    UseEditor(Editor::AnswersYes);
    SaveNew("Warm");
    SetParam(kParamAmount, 3);
    Tick();
    ASSERT_TRUE(mPlug->IsPresetModified());
    fs::remove_all(PresetsDir());
    // An ordinary file in the folder's place makes the write fail whatever rights the user running
    // the tests has.
    WriteText(PresetsDir(), "a file where the folder should be");
    mPlug->RequestPresetSave("Cold");
    ASSERT_EQ(mShown.size(), 1u);
    EXPECT_EQ(mShown[0].caption, "Save preset");
    // rfind with position 0 matches only at the start, so this checks the prefix and leaves out
    // the path, which differs from run to run.
    EXPECT_EQ(mShown[0].text.rfind("Could not save the preset: could not write ", 0), 0u) << mShown[0].text;
    EXPECT_NE(mShown[0].text.find("Cold.mwpreset"), std::string::npos) << mShown[0].text;
    // The name being saved must not stick: after the failure the plug-in is back at Warm, still a
    // user preset and still modified.
    EXPECT_EQ(mPlug->GetCurrentPresetName(), "Warm");
    EXPECT_FALSE(mPlug->IsCurrentPresetFactory());
    EXPECT_TRUE(mPlug->IsPresetModified()) << "the * comes back";
    Tick();
    EXPECT_TRUE(mPlug->IsPresetModified()) << "and stays after the next snapshot";
}

TEST_F(PresetFlows, ANameThatIsNotUtf8EndsInAMessageNotAnException) {
    UseEditor(Editor::AnswersYes);
    // The byte FF never occurs in valid UTF-8. The blank after it also ends the hex escape, which
    // would otherwise take in any hex digits that follow.
    EXPECT_NO_THROW(mPlug->RequestPresetSave("bad \xFF name"));
    ASSERT_EQ(mShown.size(), 1u);
    EXPECT_EQ(mShown[0].caption, "Save preset");
    EXPECT_EQ(mShown[0].text.rfind("Could not save the preset: ", 0), 0u) << mShown[0].text;
    EXPECT_EQ(mPlug->GetCurrentPresetName(), "");
}

// --- Loading user presets ---

TEST_F(PresetFlows, LoadingAUserPresetBringsBackItsStateAndName) {
    SetParam(kParamAmount, 21);
    SetParam(kParamLPFreq, 9000);
    AlvemorneTestAccess::SetAccent(*mPlug, 3);
    SaveNew("Warm");
    // Values, accent and current preset are all moved away from what Warm holds, so the checks
    // below can pass only if the load restores them.
    SetParam(kParamAmount, 80);
    SetParam(kParamLPFreq, 4000);
    AlvemorneTestAccess::SetAccent(*mPlug, 1);
    mPlug->LoadFactoryPreset("Audience mics");
    Tick();
    mPlug->LoadUserPresetNamed("Warm");
    EXPECT_EQ(Param(kParamAmount), 21);
    // The host hears each value normalised and back, which may move it by a rounding step.
    EXPECT_NEAR(Param(kParamLPFreq), 9000, 9000 * 1e-12);
    EXPECT_EQ(mPlug->GetAccentIndex(), 3) << "a user preset brings its accent";
    EXPECT_EQ(mPlug->GetCurrentPresetName(), "Warm");
    EXPECT_FALSE(mPlug->IsCurrentPresetFactory());
    Tick();
    EXPECT_FALSE(mPlug->IsPresetModified());
}

TEST_F(PresetFlows, TheNameComesFromTheFileAsItIsNow) {
    SaveNew("Warm");
    // This entry is taken while the file still says Warm; the file is then rewritten under the
    // same stem, which leaves the entry out of date.
    const std::vector<SavedPreset> listed = alvemorne::offline::ListUserPresets();
    ASSERT_EQ(listed.size(), 1u);
    WritePreset("Warm", "Renamed", CurrentState());
    // The load must read the file again and not rely on the name the entry carries.
    mPlug->LoadUserPreset(listed[0]);
    EXPECT_EQ(mPlug->GetCurrentPresetName(), "Renamed");
}

struct BadPresetCase {
    const char* what;
    std::vector<uint8_t> state; // empty: the file is removed after listing
    const char* message;
};

TEST_F(PresetFlows, AFailedLoadChangesNothingAndSaysWhy) {
    std::vector<uint8_t> damaged;
    {
        iplug::IByteChunk chunk;
        ASSERT_TRUE(mPlug->SerializeState(chunk));
        // Half of the state keeps the tag, so it passes the check that stops the two cases with a
        // wrong or short tag and fails later, as damaged.
        damaged.assign(chunk.GetData(), chunk.GetData() + chunk.Size() / 2); // the tag, then cut short
    }
    const BadPresetCase cases[] = {
        {"a removed file", {}, "Could not load the preset: not an Alvemorne preset: Bad.mwpreset"},
        {"another tag", {'X', 'Y', 'Z', 'W', 0, 0, 0, 0},
         "Could not load the preset: it does not hold an Alvemorne state."},
        {"too short for a tag", {'1', 'S'}, "Could not load the preset: it does not hold an Alvemorne state."},
        {"a damaged state", damaged, "Could not load the preset: its state is damaged. Nothing was changed."},
    };
    UseEditor(Editor::AnswersYes);
    mPlug->LoadFactoryPreset("Live vocals");
    Tick();
    // A modified factory preset is the starting point, so a failed load that touched the name, the
    // factory flag or the mark would show.
    SetParam(kParamAmount, 5);
    Tick();
    ASSERT_TRUE(mPlug->IsPresetModified());
    for (const BadPresetCase& c : cases) {
        mShown.clear();
        // For the removed file a good state is written first, so its absence is the only reason
        // for that failure.
        WritePreset("Bad", "Bad", c.state.empty() ? CurrentState() : c.state);
        const std::vector<SavedPreset> listed = alvemorne::offline::ListUserPresets();
        // The list must include files with unusable states, since they are found out only on
        // loading. The pointer refers into listed, which therefore has to outlive it.
        const SavedPreset* entry = alvemorne::offline::FindByName(listed, "Bad");
        ASSERT_NE(entry, nullptr) << c.what;
        if (c.state.empty()) fs::remove(entry->mPath);
        const statetest::Observed before = statetest::Observe(*mPlug);
        mPlug->LoadUserPreset(*entry);
        ASSERT_EQ(mShown.size(), 1u) << c.what;
        EXPECT_EQ(mShown[0].text, c.message) << c.what;
        EXPECT_EQ(mShown[0].caption, "Load preset") << c.what;
        EXPECT_EQ(mShown[0].type, kMessageBoxOk) << c.what;
        EXPECT_TRUE(statetest::Observe(*mPlug) == before) << c.what << ": the state changed";
        EXPECT_TRUE(mPlug->IsCurrentPresetFactory()) << c.what;
        // The record compared above has no field for the modified mark, so it is checked
        // separately.
        EXPECT_TRUE(mPlug->IsPresetModified()) << c.what;
    }
}

// With no editor there is nowhere to show the message; the load must still fail quietly and leave
// no preset name.
TEST_F(PresetFlows, WithoutAnEditorAFailedLoadShowsNothing) {
    WritePreset("Bad", "Bad", {'X', 'Y', 'Z', 'W'});
    EXPECT_NO_THROW(mPlug->LoadUserPresetNamed("Bad"));
    EXPECT_EQ(mPlug->GetCurrentPresetName(), "");
}

// Traced: a.mwpreset holds 22 and sorts first, b.mwpreset holds 11. Without an index the load
// takes the first, and index 1 means b for both loading and deleting.
TEST_F(PresetFlows, LoadAndDeleteByNameActOnTheFileTheListShows) {
    // Two files hold presets of the same name; the list orders them by path.
    SetParam(kParamAmount, 11);
    WritePreset("b", "Twin", CurrentState());
    SetParam(kParamAmount, 22);
    WritePreset("a", "Twin", CurrentState());
    mPlug->LoadUserPresetNamed("Twin");
    EXPECT_EQ(Param(kParamAmount), 22);
    mPlug->LoadUserPresetNamed("Twin", 1);
    EXPECT_EQ(Param(kParamAmount), 11);
    mPlug->DeleteUserPresetNamed("Twin", 1);
    EXPECT_TRUE(fs::exists(PresetsDir() / "a.mwpreset"));
    EXPECT_FALSE(fs::exists(PresetsDir() / "b.mwpreset"));
}

// --- Deleting ---

TEST_F(PresetFlows, DeletingTheCurrentPresetKeepsItsNameAndMark) {
    UseEditor(Editor::AnswersYes);
    SaveNew("Warm");
    SetParam(kParamAmount, 1);
    Tick();
    const std::vector<SavedPreset> listed = alvemorne::offline::ListUserPresets();
    ASSERT_EQ(listed.size(), 1u);
    // Deleting removes the file only. The plug-in's values are still those of a modified Warm, so
    // its name and mark stay.
    mPlug->DeletePreset(listed[0]);
    EXPECT_FALSE(fs::exists(PresetsDir() / "Warm.mwpreset"));
    EXPECT_TRUE(mShown.empty());
    EXPECT_EQ(mPlug->GetCurrentPresetName(), "Warm");
    EXPECT_TRUE(mPlug->IsPresetModified());

    // The same entry now points to a missing file, which is reported as a failure and not passed
    // over.
    mPlug->DeletePreset(listed[0]); // gone already
    ASSERT_EQ(mShown.size(), 1u);
    EXPECT_EQ(mShown[0].text, "Could not delete the preset: could not delete Warm.mwpreset");
    EXPECT_EQ(mShown[0].caption, "Delete preset");
}

// --- The modified mark ---

struct ToleranceCase {
    const char* what;
    int param;
    // change is added to base after the preset is saved, so it is the distance from the saved
    // value.
    double base, change;
    bool modified;
};

// At 10000 the limit lies between 0.009 and 0.011, near one millionth of the value. At 0.5 a
// purely relative limit would be 0.0000005 and would mark the third case; that case expects no
// mark, so small values get a fixed limit near 0.000001.
TEST_F(PresetFlows, TheMarkFollowsTheRelativeToleranceAndNeverClearsByItself) {
    const ToleranceCase cases[] = {
        {"large value, within one part in a million", kParamLPFreq, 10000, 10000 * 0.9e-6, false},
        {"large value, beyond one part in a million", kParamLPFreq, 10000, 10000 * 1.1e-6, true},
        {"small value, within 0.000001", kParamAmount, 0.5, 0.9e-6, false},
        {"small value, beyond 0.000001", kParamAmount, 0.5, 1.1e-6, true},
    };
    for (const ToleranceCase& c : cases) {
        SetParam(c.param, c.base);
        fs::remove_all(PresetsDir());
        // The base is set before this save, so the snapshot holds it; the save also clears a mark
        // left by the previous case.
        SaveNew("Warm");
        ASSERT_FALSE(mPlug->IsPresetModified()) << c.what;
        SetParam(c.param, c.base + c.change);
        Tick();
        EXPECT_EQ(mPlug->IsPresetModified(), c.modified) << c.what;
        SetParam(c.param, c.base);
        Tick();
        // Going back to the saved value changes nothing: a mark once set stays until a save or a
        // load, and an unmarked preset stays unmarked.
        EXPECT_EQ(mPlug->IsPresetModified(), c.modified) << c.what << ": moving back";
    }
}

// The mark belongs to a named preset, so without one even a changed parameter sets nothing.
TEST_F(PresetFlows, NoPresetMeansNoMark) {
    SetParam(kParamAmount, 99);
    Tick();
    EXPECT_FALSE(mPlug->IsPresetModified());
}

TEST_F(PresetFlows, ATargetChangeAfterALoadMarksThePreset) {
    const std::vector<alvemorne::offline::SavedTarget> targets = alvemorne::offline::FactoryTargets();
    mPlug->LoadFactoryPreset("Audience mics");
    Tick();
    ASSERT_FALSE(mPlug->IsPresetModified());
    // Audience mics comes without a target, so loading any target differs from the snapshot.
    mPlug->LoadTarget(targets[0]);
    Tick();
    EXPECT_TRUE(mPlug->IsPresetModified()) << "loading a target";

    mPlug->LoadFactoryPreset("Live vocals");
    Tick();
    ASSERT_FALSE(mPlug->IsPresetModified());
    // Live vocals brings a target, which gives the clearing something to change; reloading it has
    // also removed the mark set above.
    mPlug->RequestClearTarget();
    Tick();
    EXPECT_TRUE(mPlug->IsPresetModified()) << "clearing the target";

    mPlug->LoadFactoryPreset("Live vocals");
    Tick();
    // The curves stay as the preset loaded them, so this shows that the source name is compared as
    // well.
    AlvemorneTestAccess::SetTargetSource(*mPlug, "elsewhere.wav");
    Tick();
    EXPECT_TRUE(mPlug->IsPresetModified()) << "only the learned source changed";
}

// The saved state carries the mark itself. It has to, because the restored plug-in sees only the
// amount 4 and not the value Warm was saved with.
TEST_F(PresetFlows, ARestoredModifiedFlagShowsAtOnceAndSurvivesTheSnapshot) {
    SaveNew("Warm");
    SetParam(kParamAmount, 4);
    Tick();
    iplug::IByteChunk chunk;
    ASSERT_TRUE(mPlug->SerializeState(chunk));
    auto other = statetest::MakePlug();
    ASSERT_GT(other->UnserializeState(chunk, 0), 0);
    EXPECT_TRUE(other->IsPresetModified());
    // The first idle run compares against values that were just restored and match, which must not
    // clear the restored mark.
    other->OnIdle();
    EXPECT_TRUE(other->IsPresetModified());
}

// Needs no plug-in or fixture, as the missing folder is passed in directly. An empty path in the
// returned destination is how the save functions say there is nowhere to write.
TEST(PresetFolderless, NoFolderListsNothingAndGivesNowhereToSave) {
    EXPECT_TRUE(alvemorne::offline::ScanPresetFolder(alvemorne::offline::kPresetFormat, {}).empty());
    EXPECT_TRUE(alvemorne::offline::ScanTargetFolder({}).empty());
    EXPECT_TRUE(alvemorne::offline::PresetSaveDestination(alvemorne::offline::kPresetFormat, {}, "Warm").mPath.empty());
    EXPECT_TRUE(alvemorne::offline::TargetSaveDestination({}, "Warm").mPath.empty());
}

} // namespace
} // namespace flowstest
