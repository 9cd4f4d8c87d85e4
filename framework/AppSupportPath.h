// The per-user application-data folder.
#pragma once

#include <string>

namespace iplug {

// UTF-8 path of the per-user data folder: $XDG_DATA_HOME when it is an absolute path (the
// convention ignores relative ones), else the home folder's ".local/share"; empty when no home
// folder is known. UI thread (reads the environment); allocates.
std::string AppSupportPath();

} // namespace iplug
