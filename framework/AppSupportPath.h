// The per-user application-data folder.
#pragma once

#include <string>

namespace iplug {

// UTF-8 path of the per-user data folder: ostravelle::platform::LocalAppDataFolder, so the
// plug-in's presets and the maker's update files follow one rule ($XDG_DATA_HOME when it is an
// absolute UTF-8 path, else the home folder's ".local/share"; empty when no home folder is known).
// UI thread (reads the environment); allocates.
std::string AppSupportPath();

} // namespace iplug
