#include "FlowsTestKit.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace flowstest {

void FlowsTest::SetUp() {
    if (const char* old = std::getenv("XDG_DATA_HOME")) {
        mHadXdg = true;
        mOldXdg = old;
    }
    setenv("XDG_DATA_HOME", mScratch.Path().c_str(), 1);
    mPlug = statetest::MakePlug();
    mPlug->OnReset();
    RunBlock();
    mPlug->OnIdle();
}

void FlowsTest::TearDown() {
    mPlug.reset();
    if (mHadXdg)
        setenv("XDG_DATA_HOME", mOldXdg.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

void FlowsTest::UseEditor(Editor editor) {
    if (editor == Editor::None) {
        mPlug->SetMessageBoxHook(nullptr);
        return;
    }
    mAnswer = editor == Editor::AnswersYes ? alvemorne::plugin::kMessageBoxYes : 7; // 7: No
    mPlug->SetMessageBoxHook([this](const std::string& text, const std::string& caption, int type) {
        mShown.push_back({text, caption, type});
        return type == alvemorne::plugin::kMessageBoxYesNo ? mAnswer : 1; // 1: OK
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

std::string FlowsTest::ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void FlowsTest::WriteText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

} // namespace flowstest
