// The per-user data folder: the platform layer's one rule, under the name the framework offers.
#include "AppSupportPath.h"

#include "FileSystem.h"

namespace iplug {

std::string AppSupportPath() { return ostravelle::platform::LocalAppDataFolder(); }

} // namespace iplug
