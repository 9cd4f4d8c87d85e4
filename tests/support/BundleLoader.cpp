#include "BundleLoader.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>

namespace alvemorne::test {

std::shared_ptr<vst3host::Module> LoadBundle(const std::string& path) {
    // Kept for the program: unloading a module while a test's thread may still run its code
    // would be the test's fault, not the module's.
    static std::mutex lock;
    static std::map<std::string, std::shared_ptr<vst3host::Module>> loaded;
    std::lock_guard guard(lock);
    if (auto it = loaded.find(path); it != loaded.end()) return it->second;
    std::string error;
    auto module = vst3host::Module::Load(path, error);
    if (!module) ADD_FAILURE() << "loading " << path << ": " << error;
    loaded.emplace(path, module);
    return module;
}

std::unique_ptr<vst3host::Plugin> MakeEffect(const std::string& bundlePath, const vst3host::HostOptions& options) {
    auto module = LoadBundle(bundlePath);
    if (!module) return nullptr;
    std::string error;
    auto plugin = module->CreateEffect(options, error);
    if (!plugin) ADD_FAILURE() << "creating the effect of " << bundlePath << ": " << error;
    return plugin;
}

} // namespace alvemorne::test
