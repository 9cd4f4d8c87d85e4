// What the flow tests share: a plug-in whose data folder is a scratch folder, and a scripted
// message box that records every box and answers from a list.
#pragma once

#include "PluginTestKit.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace flowstest {

using alvemorne::plugin::Alvemorne;
using alvemorne::plugin::AlvemorneTestAccess;
using iplug::igraphics::kMessageBoxOk;
using iplug::igraphics::kMessageBoxYesNo;
namespace fs = std::filesystem;

struct ShownBox {
    std::string text, caption;
    int type = 0;
};

// How the editor answers questions: no editor at all, or a box that answers Yes or No.
enum class Editor { None, AnswersYes, AnswersNo };

class FlowsTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Installs (or removes) the scripted box.
    void UseEditor(Editor editor);
    // One block of silence, so handed-over targets reach the engine and come back published.
    void RunBlock();
    // One idle tick after a block.
    void Tick();

    fs::path PresetsDir() const { return mData.Presets(); }
    fs::path TargetsDir() const { return mData.Targets(); }
    static std::string ReadText(const fs::path& file);
    static void WriteText(const fs::path& file, const std::string& text);

    alvemorne::test::TempDataHome mData;
    std::unique_ptr<Alvemorne> mPlug;
    std::vector<ShownBox> mShown;
    int mAnswer = 0;
};

} // namespace flowstest
