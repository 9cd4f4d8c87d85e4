// The preset bar's and the learn pill's flows end to end: scripted clicks and typing on the
// offscreen editor of the real plug-in, every question answered by a click on the real message
// box, files in a data folder of the test's own, the "*" following every kind of edit.
#include "BarFlowsKit.h"

#include "FactoryData.h"
#include "IControls.h"
#include "Parameters.h"

#include <cstdlib>
#include <functional>

namespace editortest {
namespace {

using namespace iplug::igraphics;
using ostravelle::controls::PresetBarControl;
namespace ap = alvemorne::plugin;

// The opening of a preset file up to its name; a test appends the name and the remaining lines.
constexpr const char* kPresetText = "Alvemorne preset 1\nname=";

// --- Presets ---

class PresetBarFlows : public BarFlows {
public:
    // "Save as" with a typed name, committed with Enter.
    void SaveAs(const std::string& typed) {
        // The typed text replaces the suggested name. The save itself happens on the idle tick,
        // which is why the helper ends with one; a test that needs to look between Enter and the
        // save must do these steps by hand.
        ClickZone(PresetBarControl::kZoneSaveAs);
        ASSERT_EQ(H().UI().GetControlInTextEntry(), mBar);
        H().Type(typed);
        H().Key(IKeyPress::kReturn);
        Tick();
    }
    // Chooses a user preset by name in the bar's menu.
    void ChoosePresetNamed(const std::string& name) {
        // Looks at the top level only, so it finds user presets but not those in the factory
        // submenu. It ticks once after the click, and a load that opens a box needs its answer
        // queued before the call.
        ClickZone(PresetBarControl::kZoneName);
        ASSERT_TRUE(H().UI().IsPopupMenuOpen());
        IPopupMenu& menu = mBar->GetMenu();
        for (int i = 0; i < menu.NItems(); ++i)
            if (menu.GetItem(i)->GetText() == name) {
                ClickMenuItem(0, i);
                Tick();
                return;
            }
        ADD_FAILURE() << "no preset " << name << " in the menu";
    }
    // Chooses a preset in the bar's menu: an index at the top level, or in the factory submenu.
    void ChoosePreset(int item, int factoryItem = -1) {
        ClickZone(PresetBarControl::kZoneName);
        ASSERT_TRUE(H().UI().IsPopupMenuOpen());
        if (factoryItem < 0) {
            ClickMenuItem(0, item);
        } else {
            // The pointer rests on the parent item first, because the submenu's rectangles exist
            // only once it is open.
            const IRECT parent = H().UI().GetPopupMenuItemRect(0, item);
            H().MoveTo(parent.MW(), parent.MH());
            ClickMenuItem(1, factoryItem);
        }
        Tick();
    }
    // Turns the Amount knob by dragging it upwards.
    void DragAmount(float units) {
        // y grows downwards, so subtracting the units moves the pointer up and raises the value.
        H().Drag(172, 380, 172, 380 - units);
        Tick();
    }
};

TEST_F(PresetBarFlows, SaveChangeAKnobSeeTheMarkLoadBackSeeItGo) {
    EXPECT_EQ(NameShown(), "no preset");
    // Kept from before the save, so the last check compares the loaded knob with the saved value
    // and not with the dragged one.
    const double amount = Param(ap::kParamAmount);
    SaveAs("Warm");
    EXPECT_TRUE(mShown.empty()) << "a new name is saved at once";
    EXPECT_EQ(FileNames(mData.Presets()), std::vector<std::string>{"Warm.mwpreset"});
    EXPECT_EQ(NameShown(), "Warm");

    DragAmount(30);
    EXPECT_NE(Param(ap::kParamAmount), amount);
    EXPECT_EQ(NameShown(), "Warm*");

    // The menu: Factory presets, a separator, Warm.
    ChoosePresetNamed("Warm");
    EXPECT_EQ(NameShown(), "Warm");
    EXPECT_DOUBLE_EQ(Param(ap::kParamAmount), amount) << "the knob returns";
    EXPECT_TRUE(mShown.empty());
}

struct EditCase {
    const char* why;
    std::function<void(PresetBarFlows&)> edit;
};

// Each edit reaches the plug-in by a different path: mouse, wheel, keyboard, host and target. All
// of them have to end in the same mark.
TEST_F(PresetBarFlows, TheMarkFollowsEveryKindOfEdit) {
    // A learned target already in use, so clearing it is an edit too.
    ChooseLearnItem("Factory targets", 0);
    Tick();
    // The double click in the third case resets this knob. If it were still at its default, the
    // reset would change nothing and no mark would appear.
    H().SetParamFromHost(ap::kParamMaxBoost, 3.0); // so its double click changes it
    SaveAs("Base");
    const EditCase cases[] = {
        {"a knob dragged", [](PresetBarFlows& t) { t.DragAmount(20); }},
        {"a knob wheeled", [](PresetBarFlows& t) { t.H().Wheel(272, 374, 2); }},
        {"a double click back to the default", [](PresetBarFlows& t) { t.H().DoubleClick(448, 374); }},
        {"a typed value", [](PresetBarFlows& t) {
             t.H().Click(360, 430);
             t.H().Type("12");
             t.H().Key(IKeyPress::kReturn);
         }},
        {"host automation", [](PresetBarFlows& t) { t.H().SetParamFromHost(ap::kParamTilt, 3.0); }},
        {"a factory target loaded", [](PresetBarFlows& t) { t.ChooseLearnItem("Factory targets", 1); }},
        {"the learned target cleared", [](PresetBarFlows& t) {
             t.ChooseLearnItem("Clear learned target (use the balanced target)");
         }},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.why);
        // Loading the preset again undoes the previous case, including its target, and the mark
        // must be gone before the next edit, or the final check would pass on an old one.
        ChoosePresetNamed("Base");
        // The idle tick takes the snapshot on the tick after the load.
        Tick();
        ASSERT_EQ(NameShown(), "Base");
        c.edit(*this);
        // One tick is enough for a knob, but a changed target travels through the audio block
        // first, so all cases get two.
        Tick();
        Tick();
        EXPECT_EQ(NameShown(), "Base*");
    }
    EXPECT_TRUE(mShown.empty());
}

struct ReplaceCase {
    const char* why;
    int answer;
    bool replaced;
};

TEST_F(PresetBarFlows, SavingOverAnotherPresetAsksOnTheNextTick) {
    const ReplaceCase cases[] = {
        {"Yes replaces", kMessageBoxYes, true},
        {"No keeps the file", kMessageBoxNo, false},
    };
    int n = 0;
    for (const ReplaceCase& c : cases) {
        SCOPED_TRACE(c.why);
        // The counter gives each case its own pair, Cold1 and Warm1, then Cold2 and Warm2, so the
        // files of the first case cannot raise a question in the second.
        const std::string cold = "Cold" + std::to_string(++n), warm = "Warm" + std::to_string(n);
        // Both presets are stored with 40 and the knob then moves to 60, so the value found in the
        // file at the end tells whether it was replaced.
        H().SetParamFromHost(ap::kParamAmount, 40);
        SaveAs(cold);
        SaveAs(warm);
        H().SetParamFromHost(ap::kParamAmount, 60);
        Tick();
        mShown.clear();
        ClickZone(PresetBarControl::kZoneSaveAs);
        H().Type(cold);
        H().Key(IKeyPress::kReturn);
        EXPECT_TRUE(mShown.empty()) << "asked on the idle tick, outside the text entry";
        // The answer is queued before the tick because the box blocks inside it; queued afterwards
        // it would come too late.
        H().AnswerNextMessageBox(c.answer);
        Tick();
        ASSERT_EQ(mShown.size(), 1u);
        EXPECT_EQ(mShown[0].caption, "Save preset");
        EXPECT_EQ(mShown[0].text, "A preset named \"" + cold + "\" already exists. Replace it?");
        EXPECT_EQ(mShown[0].type, kMessageBoxYesNo);
        // No step left over means that the queued click was really used by this box.
        EXPECT_EQ(H().Platform().PendingModalSteps(), 0u);
        // After Yes the preset just written is current and unmarked. After No the earlier one
        // stays current, with the mark because the knob still differs from its file.
        EXPECT_EQ(NameShown(), c.replaced ? cold : warm + "*");
        ChoosePresetNamed(cold);
        EXPECT_NEAR(Param(ap::kParamAmount), c.replaced ? 60 : 40, 1e-9);
    }
}

TEST_F(PresetBarFlows, SaveWritesTheCurrentUserPresetWithoutAQuestionAlsoWhenMarked) {
    SaveAs("Warm");
    DragAmount(25);
    ASSERT_EQ(NameShown(), "Warm*");
    const double amount = Param(ap::kParamAmount);
    ClickZone(PresetBarControl::kZoneSave);
    Tick();
    EXPECT_TRUE(mShown.empty());
    EXPECT_EQ(NameShown(), "Warm");
    // Moves the knob away from the saved value, so the load has something to restore.
    H().SetParamFromHost(ap::kParamAmount, 5);
    ChoosePresetNamed("Warm");
    EXPECT_NEAR(Param(ap::kParamAmount), amount, 1e-9);
}

TEST_F(PresetBarFlows, AFactoryPresetIsLoadedFromTheSubmenuAndSavedUnderItsNameAsAUserPreset) {
    ChoosePreset(0, 1); // Factory presets > Live vocals
    EXPECT_EQ(NameShown(), "Live vocals");
    EXPECT_TRUE(mPlugin->IsCurrentPresetFactory());
    ClickZone(PresetBarControl::kZoneSave);
    // Two clicks, because the first only arms Delete; a single click would prove nothing about a
    // factory preset.
    ClickZone(PresetBarControl::kZoneDelete);
    ClickZone(PresetBarControl::kZoneDelete);
    Tick();
    // Not even the folder exists, so neither button wrote anything.
    EXPECT_FALSE(fs::exists(mData.Presets())) << "Save and Delete do nothing on a factory preset";
    ClickZone(PresetBarControl::kZoneSaveAs);
    EXPECT_EQ(H().UI().GetTextEntryString(), "Live vocals");
    // Enter without typing accepts the suggestion. The copy lands in the user folder, and from
    // then on the current preset is no longer a factory one.
    H().Key(IKeyPress::kReturn);
    Tick();
    EXPECT_EQ(FileNames(mData.Presets()), std::vector<std::string>{"Live vocals.mwpreset"});
    EXPECT_FALSE(mPlugin->IsCurrentPresetFactory());
    EXPECT_TRUE(mShown.empty());
}

TEST_F(PresetBarFlows, TheArrowsStepThroughFactoryAndUserPresets) {
    SaveAs("Warm");
    struct Step {
        int zone;
        std::string name;
        bool factory;
    };
    // The order is the factory presets and then the user's, and it wraps at both ends: Next from
    // Warm, the last, goes to Audience mics, and Previous from there returns to Warm.
    const Step steps[] = {
        {PresetBarControl::kZoneNext, "Audience mics", true}, {PresetBarControl::kZoneNext, "Live vocals", true},
        {PresetBarControl::kZoneNext, "Warm", false},         {PresetBarControl::kZonePrevious, "Live vocals", true},
        {PresetBarControl::kZonePrevious, "Audience mics", true}, {PresetBarControl::kZonePrevious, "Warm", false},
    };
    for (const Step& s : steps) {
        ClickZone(s.zone);
        Tick();
        EXPECT_EQ(mPlugin->GetCurrentPresetName(), s.name);
        EXPECT_EQ(mPlugin->IsCurrentPresetFactory(), s.factory) << s.name;
    }
}

TEST_F(PresetBarFlows, DeleteAsksWithASecondClickAndKeepsTheNameShown) {
    SaveAs("Cold");
    SaveAs("Warm");
    ClickZone(PresetBarControl::kZoneDelete);
    // The question is asked in the bar itself: the first click only arms the button, and nothing
    // is deleted until the second.
    EXPECT_TRUE(mBar->DeleteArmed());
    ClickZone(PresetBarControl::kZoneDelete);
    Tick();
    EXPECT_EQ(FileNames(mData.Presets()), std::vector<std::string>{"Cold.mwpreset"});
    EXPECT_EQ(NameShown(), "Warm") << "the deleted preset stays current";
    EXPECT_TRUE(mShown.empty());
    // The menu no longer offers it.
    ClickZone(PresetBarControl::kZoneName);
    // Factory presets, separator and Cold take the places 0 to 2. Warm was at 3, so an empty
    // rectangle there shows that it is gone from the list.
    EXPECT_EQ(H().UI().GetPopupMenuItemRect(0, 3), IRECT());
    H().Key(IKeyPress::kEscape);
}

TEST_F(PresetBarFlows, APresetThatDoesNotHoldAStateSaysSoInABox) {
    // The heading and the name are enough for the preset to be listed in the menu. The state is
    // examined only when the preset is loaded, so the failure shows up there.
    WriteText(mData.Presets() / "Odd.mwpreset", std::string(kPresetText) + "Odd\nstate=AAAAAAAA\n");
    H().AnswerNextMessageBox(kMessageBoxAnswerOk);
    ChoosePresetNamed("Odd");
    ASSERT_EQ(mShown.size(), 1u);
    EXPECT_EQ(mShown[0].caption, "Load preset");
    EXPECT_EQ(mShown[0].text, "Could not load the preset: it does not hold an Alvemorne state.");
    EXPECT_EQ(mShown[0].type, kMessageBoxOk);
    EXPECT_EQ(H().Platform().PendingModalSteps(), 0u) << "answered by the click on OK";
    EXPECT_EQ(NameShown(), "no preset") << "nothing changed";
}

TEST_F(PresetBarFlows, AHostRestoreShowsItsPresetAtOnce) {
    SaveAs("Warm");
    // The state taken here remembers Warm as its preset; saving Cold afterwards makes the two
    // names differ.
    iplug::IByteChunk chunk;
    ASSERT_TRUE(mPlugin->SerializeState(chunk));
    SaveAs("Cold");
    ASSERT_EQ(NameShown(), "Cold");
    // Uses up the redraw that the save left behind, so the true below can only come from the
    // restore. Only the display ticks, with no idle tick in between.
    H().Tick();
    ASSERT_GE(mPlugin->UnserializeState(chunk, 0), 0);
    EXPECT_TRUE(H().Tick()) << "the bar redraws without being told";
    EXPECT_EQ(NameShown(), "Warm");
}

TEST_F(PresetBarFlows, ALineBreakCannotBeTypedIntoTheName) {
    ClickZone(PresetBarControl::kZoneSaveAs);
    // Both kinds of line end are dropped while the rest is kept. They neither commit the entry nor
    // reach the file, where a line break would split the name line.
    H().Type("Two\nlines\r");
    EXPECT_EQ(H().UI().GetTextEntryString(), "Twolines");
    H().Key(IKeyPress::kReturn);
    Tick();
    EXPECT_EQ(FileNames(mData.Presets()), std::vector<std::string>{"Twolines.mwpreset"});
}

// --- Targets and learning ---

class LearnPillFlows : public BarFlows {
public:
    // Learns from a reference file chosen in the open-file dialog.
    void LearnFromFile(const std::string& path) {
        ChooseLearnItem("Learn from reference file\u2026");
        ASSERT_TRUE(H().Platform().HasPendingFileDialog());
        EXPECT_EQ(H().Platform().FileDialogExtensions(), "wav wave aif aiff aifc mp3 flac");
        // Choosing the menu item only opens the dialog; the analysis starts when the dialog
        // delivers a path, and it runs on a worker that has to be waited for.
        H().Platform().CompleteFileDialog(path);
        WaitForReference();
    }
    void SaveTargetAs(const std::string& typed) {
        ChooseLearnItem("Save target\u2026");
        ASSERT_EQ(H().UI().GetControlInTextEntry(), mPill);
        // An empty argument types nothing and so accepts the suggestion. No tick follows here, so
        // the caller can look at the state before the save runs, or let its own tick open the
        // question.
        if (!typed.empty()) H().Type(typed);
        H().Key(IKeyPress::kReturn);
    }
};

// Learning from the input while audio plays is shown in the real window (the host's processor
// feeds the input there); here the input is silent, so learning waits for signal.
TEST_F(LearnPillFlows, LearningWaitsForSignalAndCancellingEndsItWithoutATarget) {
    ChooseLearnItem("Learn from input");
    // 500 blocks of 64 frames are 32000 frames of silence. Learning must neither advance nor give
    // up on them.
    for (int block = 0; block < 500; ++block) RunBlock();
    Tick();
    ASSERT_TRUE(PillState().learning);
    EXPECT_EQ(PillLabel(), "LEARNING 0%");
    ChooseLearnItem("Cancel learning");
    Tick();
    Tick();
    EXPECT_EQ(PillLabel(), "LEARN TARGET");
}

// Goes through a target's whole life, and checks both the pill and the status line at each stage,
// since they are separate controls.
TEST_F(LearnPillFlows, LearnFromAReferenceFileSaveItClearItLoadItBack) {
    alvemorne::test::TempFolder audio;
    WriteNoiseWav(audio / "mix.wav");
    LearnFromFile(audio.File("mix.wav"));
    EXPECT_EQ(PillLabel(), "LEARNED");
    EXPECT_NE(StatusLine().find("target: learned from mix.wav"), std::string::npos) << StatusLine();

    ChooseLearnItem("Save target\u2026");
    EXPECT_EQ(H().UI().GetTextEntryString(), "mix") << "the file's stem is suggested";
    H().Key(IKeyPress::kReturn);
    Tick();
    EXPECT_EQ(FileNames(mData.Targets()), std::vector<std::string>{"mix.mwtarget"});

    ChooseLearnItem("Clear learned target (use the balanced target)");
    // Clearing hands over a new target too, so it needs the same two ticks as loading one before
    // the pill and the status line follow.
    Tick();
    Tick();
    EXPECT_EQ(PillLabel(), "LEARN TARGET");
    EXPECT_NE(StatusLine().find("target: balanced"), std::string::npos) << StatusLine();

    ChooseLearnItem("Load target", 0);
    Tick();
    Tick();
    EXPECT_EQ(PillLabel(), "LEARNED");
    // The source is now the saved target's name and no longer the audio file.
    EXPECT_NE(StatusLine().find("target: learned from mix"), std::string::npos) << StatusLine();
    EXPECT_TRUE(mShown.empty());
}

TEST_F(LearnPillFlows, SavingOverATargetAsksAndDeletingAsks) {
    ChooseLearnItem("Factory targets", 3); // Male speech
    Tick();
    SaveTargetAs("Warm");
    Tick();
    ASSERT_EQ(FileNames(mData.Targets()), std::vector<std::string>{"Warm.mwtarget"});
    ASSERT_TRUE(mShown.empty());
    struct Case {
        const char* why;
        std::function<void(LearnPillFlows&)> act;
        ShownBox box;
        int answer;
        std::vector<std::string> files;
    };
    // The cases run in order on one folder: the first three must leave the file for the next, and
    // only the last removes it. The name typed with spaces around it still meets the existing
    // Warm, so it is trimmed before the comparison.
    const Case cases[] = {
        {"replace, No", [](LearnPillFlows& t) { t.SaveTargetAs("  Warm  "); },
         {"A target named \"Warm\" already exists. Replace it?", "Save target", kMessageBoxYesNo}, kMessageBoxNo,
         {"Warm.mwtarget"}},
        {"replace, Yes", [](LearnPillFlows& t) { t.SaveTargetAs("Warm"); },
         {"A target named \"Warm\" already exists. Replace it?", "Save target", kMessageBoxYesNo}, kMessageBoxYes,
         {"Warm.mwtarget"}},
        {"delete, No", [](LearnPillFlows& t) { t.ChooseLearnItem("Delete target", 0); },
         {"Delete the target \"Warm\"? This cannot be undone.", "Delete target", kMessageBoxYesNo}, kMessageBoxNo,
         {"Warm.mwtarget"}},
        {"delete, Yes", [](LearnPillFlows& t) { t.ChooseLearnItem("Delete target", 0); },
         {"Delete the target \"Warm\"? This cannot be undone.", "Delete target", kMessageBoxYesNo}, kMessageBoxYes,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        mShown.clear();
        // Queued before the action, since the box may open during the action itself or on the tick
        // after it.
        H().AnswerNextMessageBox(c.answer);
        c.act(*this);
        Tick();
        ASSERT_EQ(mShown.size(), 1u);
        EXPECT_EQ(mShown[0].text, c.box.text);
        EXPECT_EQ(mShown[0].caption, c.box.caption);
        EXPECT_EQ(mShown[0].type, c.box.type);
        EXPECT_EQ(H().Platform().PendingModalSteps(), 0u);
        EXPECT_EQ(FileNames(mData.Targets()), c.files);
    }
    EXPECT_EQ(PillLabel(), "LEARNED") << "deleting the file keeps the target in use";
}

TEST_F(LearnPillFlows, AnEmptyOrBlankNameReachesTheSaveFlowWhichDoesNothing) {
    ChooseLearnItem("Factory targets", 3);
    Tick();
    for (const char* typed : {"", "   "}) {
        SCOPED_TRACE(typed);
        ChooseLearnItem("Save target\u2026");
        // The suggestion is selected as a whole, so a single Backspace empties the field. Without
        // it the empty case would save under the suggested name.
        H().Key(IKeyPress::kBackspace); // the suggestion goes
        H().Type(typed);
        H().Key(IKeyPress::kReturn);
        Tick();
    }
    // The targets folder is created by the first save, so its absence proves that nothing was
    // written for either name.
    EXPECT_FALSE(fs::exists(mData.Targets()));
    EXPECT_TRUE(mShown.empty());
}

TEST_F(LearnPillFlows, ATargetRemovedAfterTheMenuWasBuiltSaysSo) {
    WriteText(mData.Targets() / "Gone.mwtarget", "Alvemorne target 1\nname=Gone\nbalance=1 2 3 4 5 6 7 8 9 10 11 12\n");
    // The steps are done by hand instead of through ChooseLearnItem, because the file has to
    // disappear between the opening of the menu and the click on its item.
    const IRECT pill = mPill->GetRECT();
    H().Click(pill.MW(), pill.MH());
    fs::remove(mData.Targets() / "Gone.mwtarget");
    const IRECT load = H().UI().GetPopupMenuItemRect(0, LearnMenuIndex("Load target"));
    H().MoveTo(load.MW(), load.MH());
    // The load runs straight from the menu click and not on a later tick, so the answer must be
    // waiting before that click.
    H().AnswerNextMessageBox(kMessageBoxAnswerOk);
    ClickMenuItem(1, 0);
    ASSERT_EQ(mShown.size(), 1u);
    EXPECT_EQ(mShown[0].text, "Could not load the target: not an Alvemorne target: Gone");
    EXPECT_EQ(mShown[0].caption, "Load target");
    EXPECT_EQ(PillLabel(), "LEARN TARGET");
}

TEST_F(LearnPillFlows, ACancelledDialogDoesNothing) {
    ChooseLearnItem("Learn from reference file\u2026");
    // An empty path is how the dialog reports that it was cancelled.
    H().Platform().CompleteFileDialog("");
    Tick();
    EXPECT_EQ(mPlugin->GetReferenceStatus(), ap::kReferenceIdle);
    EXPECT_EQ(PillLabel(), "LEARN TARGET");
}

TEST_F(LearnPillFlows, AFileNameThatIsNotUtf8FailsToLearnAndLeavesAStateThatRestores) {
    alvemorne::test::TempFolder audio;
    // The byte E9 followed by a dot is not valid UTF-8. The file really is written under this
    // name, so it is the name and not a missing file that is being tested.
    const std::string name = "caf\xE9.wav";
    WriteNoiseWav(audio.Path() / name);
    LearnFromFile(audio.Path().string() + "/" + name);
    EXPECT_EQ(mPlugin->GetReferenceStatus(), ap::kReferenceFailed);
    // The three bytes EF BF BD are U+FFFD, the replacement character, so the message is valid
    // UTF-8 even though the name was not.
    EXPECT_EQ(mPlugin->GetReferenceError(), "could not read caf\xEF\xBF\xBD.wav");
    EXPECT_EQ(PillLabel(), "LEARN TARGET");
    iplug::IByteChunk chunk;
    ASSERT_TRUE(mPlugin->SerializeState(chunk));
    // A second plug-in reads the state, so nothing remembered by the first can hide a state that
    // does not restore.
    alvemorne::plugin::Alvemorne other{iplug::InstanceInfo{}};
    EXPECT_GE(other.UnserializeState(chunk, 0), 0);
}

TEST_F(LearnPillFlows, AFileChosenWhileAnotherAnalysisRunsIsDropped) {
    alvemorne::test::TempFolder audio;
    WriteNoiseWav(audio / "first.wav");
    WriteNoiseWav(audio / "second.wav");
    ChooseLearnItem("Learn from reference file\u2026");
    H().Platform().CompleteFileDialog(audio.File("first.wav"));
    // The rest means something only while the first analysis is still running; if it had already
    // ended, the second file would be accepted.
    ASSERT_EQ(mPlugin->GetReferenceStatus(), ap::kReferenceRunning);
    // What a second dialog, opened before the first analysis started, does when it ends now.
    mPlugin->StartReferenceLearning(audio.File("second.wav"));
    WaitForReference();
    // The file that started first wins, and the later one is dropped rather than queued.
    EXPECT_EQ(mPlugin->GetTargetSource(), "first.wav");
}

TEST_F(LearnPillFlows, ADialogThatOutlivesItsEditorIsDropped) {
    ChooseLearnItem("Learn from reference file\u2026");
    ASSERT_TRUE(H().Platform().HasPendingFileDialog());
    // The dialog is still pending at this point, so closing destroys the editor it was opened
    // from.
    CloseEditor();
    // A new editor knows nothing of the old dialog.
    OpenEditor();
    EXPECT_FALSE(H().Platform().HasPendingFileDialog());
    Tick();
    EXPECT_EQ(mPlugin->GetReferenceStatus(), ap::kReferenceIdle);
}

// --- The idle tick under a message box ---

TEST_F(BarFlows, WhileABoxIsOpenTheIdleTickStartsNoFlowAndRebuildsNothing) {
    // Prepares a target in use and a file named Warm, so that a later save under the same name has
    // to ask.
    ChooseLearnItem("Factory targets", 3);
    Tick();
    mPlugin->RequestTargetSave("Warm");
    Tick();
    ASSERT_EQ(FileNames(mData.Targets()), std::vector<std::string>{"Warm.mwtarget"});

    // The tooltip serves as a marker: a bar built by a new layout has none, so an empty tooltip
    // reveals a rebuild.
    mBar->SetTooltip("made by the first layout");
    // The starting values are all failing ones, so the checks below also fail if the step inside
    // the box never runs.
    int boxesInside = -1;
    bool rebuiltInside = true, savedInside = true;
    std::string statusInside;
    // The step is queued before the answer, so it runs while the question is still open. It asks
    // for a rebuild, a second save and a new target at once, and then lets the idle tick fire
    // inside the one already running.
    H().Platform().QueueModalStep([&] {
        // The host's timer fires while the replace question waits.
        mPlugin->SetAccentIndex(2);
        mPlugin->RequestTargetSave("Cold");
        mPlugin->LoadTarget(alvemorne::offline::FactoryTargets()[0]);
        for (int i = 0; i < 3; ++i) {
            RunBlock();
            mPlugin->OnIdle();
        }
        // The results are only stored here and checked after the box has closed.
        boxesInside = int(mShown.size());
        IControl* bar = H().UI().GetControlWithTag(ap::kCtrlTagPresetBar);
        rebuiltInside = !bar || bar->GetTooltip().empty();
        savedInside = fs::exists(mData.Targets() / "Cold.mwtarget");
        statusInside = StatusLine();
    });
    H().AnswerNextMessageBox(kMessageBoxNo);
    mPlugin->RequestTargetSave("Warm");
    // OnIdle is called directly, without a block or display tick, so only this call and the nested
    // ones can account for what happened.
    mPlugin->OnIdle();
    EXPECT_EQ(boxesInside, 1) << "no second flow ran inside the first";
    EXPECT_FALSE(rebuiltInside) << "the controls stayed while the box was open";
    EXPECT_FALSE(savedInside);
    // Loading a target and updating the status line need no question and no rebuild, so they go on
    // under the box: the first factory target is already named there.
    EXPECT_NE(statusInside.find("target: learned from Female speech"), std::string::npos)
        << "the status line kept going: " << statusInside;

    // Once the box is closed the waiting work runs: the save, and the rebuild for the new accent.
    mPlugin->OnIdle();
    EXPECT_TRUE(fs::exists(mData.Targets() / "Cold.mwtarget"));
    auto* bar = H().UI().GetControlWithTag(ap::kCtrlTagPresetBar);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->GetTooltip().empty()) << "a new preset bar";
    // The rebuild replaced the controls, so the old pointers are no longer valid. The bar is
    // looked up again, and the pill is cleared because nothing uses it afterwards.
    mBar = bar->As<PresetBarControl>();
    mPill = nullptr;
}

} // namespace
} // namespace editortest

namespace editortest {
namespace {

// Pictures to look at: the whole editor with the preset menu and with the learn menu open, at
// scales 1 and 2. Written only when ALVEMORNE_SCREENSHOT_DIR names a folder.
class BarScreenshots : public BarFlows {};

TEST_F(BarScreenshots, PresetMenuAndLearnMenuOpen) {
    const char* dir = std::getenv("ALVEMORNE_SCREENSHOT_DIR");
    if (!dir) GTEST_SKIP() << "set ALVEMORNE_SCREENSHOT_DIR to write them";
    for (const float scale : {1.f, 2.f}) {
        const std::string tag = scale == 1.f ? "x1" : "x2";
        // SetUp has already opened an editor at scale 1. It is closed first, since OpenEditor
        // expects no editor and the pill is searched for only when its pointer is null.
        CloseEditor();
        OpenEditor(scale);
        WriteText(mData.Targets() / "Warm.mwtarget", "Alvemorne target 1\nname=Warm\nbalance=1 2 3 4 5 6 7 8 9 10 11 12\n");
        // Done once, because the plug-in outlives its editor: the saved preset and the factory
        // target are still there in the round at scale 2.
        if (scale == 1.f) {
            ClickZone(PresetBarControl::kZoneSaveAs);
            H().Type("My vocal chain");
            H().Key(IKeyPress::kReturn);
            ChooseLearnItem("Factory targets", 2);
        }
        Tick();
        Tick();
        ClickZone(PresetBarControl::kZoneName);
        const IRECT factory = H().UI().GetPopupMenuItemRect(0, 0);
        // Resting on the first item opens the factory submenu, so the picture shows both levels.
        H().MoveTo(factory.MW(), factory.MH());
        H().Draw();
        EXPECT_TRUE(H().SavePng(std::string(dir) + "/editor-preset-menu-" + tag + ".png"));
        H().Key(IKeyPress::kEscape);
        // Escape and a click on an empty place leave no menu open, so the next click reaches the
        // pill itself.
        H().Click(700, 300);
        const IRECT pill = mPill->GetRECT();
        H().Click(pill.MW(), pill.MH());
        const IRECT load = H().UI().GetPopupMenuItemRect(0, LearnMenuIndex("Factory targets"));
        H().MoveTo(load.MW(), load.MH());
        H().Draw();
        EXPECT_TRUE(H().SavePng(std::string(dir) + "/editor-learn-menu-" + tag + ".png"));
        H().Click(5, 300);
        ChooseLearnItem("Save target\u2026");
        H().Draw();
        EXPECT_TRUE(H().SavePng(std::string(dir) + "/editor-save-target-" + tag + ".png"));
        // Abandons the name entry, so no target is saved and the next round starts with the same
        // files.
        H().Key(IKeyPress::kEscape);
    }
}

} // namespace
} // namespace editortest
