// A preset store the preset bar's tests hand to the bar in place of the plug-in: lists, the
// current preset and its marks, and a record of every action the bar asked for.
#pragma once

#include "IPopupMenu.h"
#include "PresetBarControl.h"

#include <string>
#include <vector>

namespace editortest {

struct FakePresets {
    std::vector<std::string> factory;
    std::vector<std::string> user;
    std::string current;
    bool currentFactory = false;
    bool modified = false;
    // "factory NAME", "user NAME", "save NAME", "delete NAME", "kebab L,T,R,B", in order.
    std::vector<std::string> calls;

    ostravelle::controls::PresetBarControl::Callbacks Callbacks() {
        ostravelle::controls::PresetBarControl::Callbacks c;
        c.mListUserPresets = [this] { return user; };
        c.mGetCurrentPresetName = [this] { return current; };
        c.mLoadUserPreset = [this](const std::string& n) { calls.push_back("user " + n); };
        c.mSavePreset = [this](const std::string& n) { calls.push_back("save " + n); };
        c.mDeleteUserPreset = [this](const std::string& n) { calls.push_back("delete " + n); };
        c.mIsModified = [this] { return modified; };
        c.mListFactoryPresets = [this] { return factory; };
        c.mLoadFactoryPreset = [this](const std::string& n) { calls.push_back("factory " + n); };
        c.mIsFactoryPreset = [this] { return currentFactory; };
        return c;
    }
    ostravelle::controls::PresetBarControl::KebabCallback Kebab() {
        return [this](const iplug::igraphics::IRECT& r) {
            calls.push_back("kebab " + std::to_string(int(r.L)) + "," + std::to_string(int(r.T)) + "," +
                            std::to_string(int(r.R)) + "," + std::to_string(int(r.B)));
        };
    }
};

// A menu as one line: items separated by "; ", a submenu in braces after its item, "*" before a
// ticked item, "-" before a disabled one, "#tag" after an item whose tag is not -1, "---" for a
// separator.
inline std::string DescribeMenu(const iplug::igraphics::IPopupMenu& menu) {
    std::string out;
    for (int i = 0; i < menu.NItems(); ++i) {
        const iplug::igraphics::IPopupMenu::Item* item = menu.GetItem(i);
        if (i) out += "; ";
        if (item->GetIsSeparator()) {
            out += "---";
            continue;
        }
        if (item->GetChecked()) out += "*";
        if (!item->GetEnabled()) out += "-";
        out += item->GetText();
        if (item->GetTag() != -1) out.append("#").append(std::to_string(item->GetTag()));
        if (item->GetSubmenu()) out.append("{").append(DescribeMenu(*item->GetSubmenu())).append("}");
    }
    return out;
}

} // namespace editortest
