/*
 * Brings a fresh plug-in through a reset, one silent block and one idle tick before a test body
 * runs. The test then drives it with further blocks and ticks, while an installed hook records
 * message boxes in mShown and answers from mAnswer.
 */
#include "FlowsTestKit.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace flowstest {

void FlowsTest::SetUp() {
    mPlug = statetest::MakePlug();
    mPlug->OnReset();
    RunBlock();
    mPlug->OnIdle();
}

// The hook captures this and writes to mShown, which is declared after mPlug and so would be
// destroyed before it; resetting here ends the plug-in while the whole fixture still exists.
void FlowsTest::TearDown() { mPlug.reset(); }

void FlowsTest::UseEditor(Editor editor) {
    if (editor == Editor::None) {
        mPlug->SetMessageBoxHook(nullptr);
        return;
    }
    using namespace iplug::igraphics;
    mAnswer = editor == Editor::AnswersYes ? kMessageBoxYes : kMessageBoxNo;
    mPlug->SetMessageBoxHook([this](const std::string& text, const std::string& caption, int type) {
        mShown.push_back({text, caption, type});
        return type == kMessageBoxYesNo ? mAnswer : kMessageBoxAnswerOk;
    });
}

void FlowsTest::RunBlock() {
    double in[2][64] = {}, out[2][64] = {};
    double* ins[2] = {in[0], in[1]};
    double* outs[2] = {out[0], out[1]};
    mPlug->ProcessBlock(ins, outs, 64);
}

void FlowsTest::Tick() {
    RunBlock();
    mPlug->OnIdle();
}

std::string FlowsTest::ReadText(const fs::path& file) { return alvemorne::test::ReadBytes(file); }

void FlowsTest::WriteText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    alvemorne::test::WriteBytes(file, text);
}

} // namespace flowstest
