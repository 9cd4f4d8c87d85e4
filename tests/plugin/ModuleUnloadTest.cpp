// The host unloads the module while a name lookup that an update check abandoned is still
// running: the lookup's thread must find the code it returns to still there.
#include "HangingResolver.h"
#include "TempFolder.h"
#include "Vst3Host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include <dlfcn.h>

namespace {

using namespace std::chrono_literals;

TEST(ModuleUnload, ALookupAbandonedByARemovedInstanceOutlivesTheModuleSafely) {
    alvemorne::test::TempFolder data;
    setenv("XDG_DATA_HOME", data.Path().c_str(), 1);
    setenv("OSTRAVELLE_UPDATES_URL", (std::string("https://") + alvemorne::test::kHangingHost + "/updates.json").c_str(), 1);
    alvemorne::test::HoldHangingLookups();
    const std::string moduleFile = std::string(ALVEMORNE_BUNDLE) + "/Contents/x86_64-linux/Alvemorne.so";
    {
        std::string error;
        auto module = alvemorne::vst3host::Module::Load(ALVEMORNE_BUNDLE, error);
        ASSERT_TRUE(module) << error;
        auto p = module->CreateEffect({}, error);
        ASSERT_TRUE(p) << error;
        // The first update check comes 4 to 10 s after the instance is made.
        ASSERT_TRUE(alvemorne::test::WaitForHangingLookup(0, 20s)) << "the update check is resolving the feed's host";
        p.reset();
        module.reset();
    }
    unsetenv("OSTRAVELLE_UPDATES_URL");
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(dlopen(moduleFile.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr) << "the module was unloaded";
    // The lookup returns into libcurl's resolver thread, which then cleans up after itself.
    alvemorne::test::ReleaseHangingLookups();
    EXPECT_EQ(alvemorne::test::HangingLookupsLeft(), alvemorne::test::HangingLookupsEntered());
}

} // namespace
