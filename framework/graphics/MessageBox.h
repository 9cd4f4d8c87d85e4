// Message-box types and answers of the editor's ShowMessageBox, and the hook through which a
// plug-in's flows ask their questions.
#pragma once

#include <functional>
#include <string>

namespace iplug::igraphics {

inline constexpr int kMessageBoxOk = 0;    // one OK button
inline constexpr int kMessageBoxYesNo = 4; // Yes and No
inline constexpr int kMessageBoxAnswerOk = 1;
inline constexpr int kMessageBoxYes = 6;
inline constexpr int kMessageBoxNo = 7;

// Shows text with caption and returns the button pressed (kMessageBoxYes, kMessageBoxNo or
// kMessageBoxAnswerOk). UI thread.
using MessageBoxHook = std::function<int(const std::string& text, const std::string& caption, int type)>;

} // namespace iplug::igraphics
