// The module's exported entry points; nothing else leaves the module (see module.map).
#include "Factory.h"

#include "pluginterfaces/base/fplatform.h"

#include <mutex>

namespace {

std::mutex gModuleLock;
int gModuleUses = 0;
void* gModuleHandle = nullptr;

} // namespace

extern "C" {

SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory() { return iplug::vst3::GetFactory(); }

// Counted: each host (or scanner) use enters once and exits once.
SMTG_EXPORT_SYMBOL bool ModuleEntry(void* sharedLibraryHandle) {
    std::lock_guard<std::mutex> guard(gModuleLock);
    if (gModuleUses++ == 0) gModuleHandle = sharedLibraryHandle;
    return true;
}

SMTG_EXPORT_SYMBOL bool ModuleExit() {
    std::lock_guard<std::mutex> guard(gModuleLock);
    if (gModuleUses == 0) return false; // an exit without its entry
    if (--gModuleUses == 0) gModuleHandle = nullptr;
    return true;
}

} // extern "C"
