// The module as a host finds it: entry points, use counting, factory and class information.
#include "TempFolder.h"
#include "TestPlugHost.h"

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/vsttypes.h"

#include <dlfcn.h>

#include <array>
#include <filesystem>

namespace {

using namespace alvemorne;
using alvemorne::test::TestModule;

// A Linux bundle holds its binary under its own name: X.vst3 leads to
// X.vst3/Contents/x86_64-linux/X.so. stem() drops only the last extension.
std::string ModulePath() {
    const std::filesystem::path bundle(TESTPLUG_BUNDLE);
    return (bundle / "Contents" / "x86_64-linux" / (bundle.stem().string() + ".so")).string();
}

TEST(Module, FactoryDescribesTheVendor) {
    auto m = TestModule();
    ASSERT_TRUE(m);
    const vst3host::FactoryInfo f = m->GetFactoryInfo();
    EXPECT_EQ(f.vendor, "Ostravelle");
    EXPECT_EQ(f.email, "");
    // Compared as a whole, so a further factory flag beside kUnicode would fail too.
    EXPECT_EQ(f.flags, Steinberg::PFactoryInfo::kUnicode);
}

TEST(Module, OneAudioEffectClassBuiltFromTheConfiguration) {
    auto m = TestModule();
    ASSERT_TRUE(m);
    const auto classes = m->Classes();
    ASSERT_EQ(classes.size(), 1u);
    const vst3host::ClassInfo& c = classes[0];
    struct Field {
        const char* name;
        std::string actual, expected;
    };
    const Field fields[] = {
        {"category", c.category, "Audio Module Class"},
        {"name", c.name, "Framework Test"},
        {"sub-categories", c.subCategories, "Fx|EQ"},
        {"vendor", c.vendor, "Ostravelle"},
        {"version", c.version, "0.9.22"},
        {"SDK version", c.sdkVersion, kVstVersionString},
    };
    // EXPECT rather than ASSERT, so one run reports every field that differs, each by its name.
    for (const Field& f : fields) EXPECT_EQ(f.actual, f.expected) << f.name;
    EXPECT_EQ(c.cardinality, Steinberg::PClassInfo::kManyInstances);
    EXPECT_EQ(c.classFlags, uint32_t(Steinberg::Vst::kSimpleModeSupported));
    // The processor prefix F2AEE70D 00DE4F4E, then 'Ovle' and 'OvFt', in the order a Linux TUID
    // holds them.
    const std::array<uint8_t, 16> cid = {0xF2, 0xAE, 0xE7, 0x0D, 0x00, 0xDE, 0x4F, 0x4E,
                                         'O',  'v',  'l',  'e',  'O',  'v',  'F',  't'};
    EXPECT_EQ(c.cid, cid);
}

TEST(Module, UnicodeClassInfoMatches) {
    auto m = TestModule();
    ASSERT_TRUE(m);
    Steinberg::IPluginFactory3* f3 = nullptr;
    // A successful query adds a reference to the factory, which the release at the end of the test
    // gives back.
    ASSERT_EQ(m->Factory()->queryInterface(Steinberg::IPluginFactory3::iid, reinterpret_cast<void**>(&f3)),
              Steinberg::kResultOk);
    Steinberg::PClassInfoW w{};
    ASSERT_EQ(f3->getClassInfoUnicode(0, &w), Steinberg::kResultOk);
    EXPECT_EQ(std::u16string(w.name), u"Framework Test");
    EXPECT_EQ(std::u16string(w.vendor), u"Ostravelle");
    EXPECT_EQ(std::u16string(w.version), u"0.9.22");
    // Indices start at 0, so with one class 1 is the first invalid one.
    EXPECT_EQ(f3->getClassInfoUnicode(1, &w), Steinberg::kInvalidArgument) << "there is no second class";
    f3->release();
}

TEST(Module, FactoryRefusesAnotherClassId) {
    auto m = TestModule();
    ASSERT_TRUE(m);
    Steinberg::TUID other = {1, 2, 3};
    // Starts as a non-null value so that the check below can tell a pointer cleared by the refusal
    // from one left untouched.
    void* obj = reinterpret_cast<void*>(1);
    EXPECT_NE(m->Factory()->createInstance(other, Steinberg::Vst::IComponent::iid, &obj), Steinberg::kResultOk);
    EXPECT_EQ(obj, nullptr);
}

TEST(Module, EntryAndExitAreCountedPerUse) {
    // A private copy of the module, so its count starts from zero whatever else is loaded.
    const alvemorne::test::TempFolder dir;
    const std::filesystem::path copy = dir / "Copy.so";
    std::filesystem::copy_file(ModulePath(), copy, std::filesystem::copy_options::overwrite_existing);
    // dlopen returns the library already loaded when it is given the same file again, with the
    // same static count; a copied file gets statics of its own. RTLD_NOW makes an unresolved
    // symbol fail here and not at a later call.
    void* lib = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(lib) << dlerror();
    auto entry = reinterpret_cast<bool (*)(void*)>(dlsym(lib, "ModuleEntry"));
    auto exit = reinterpret_cast<bool (*)()>(dlsym(lib, "ModuleExit"));
    ASSERT_TRUE(entry && exit);
    // The count runs 0, 1, 2, 1, 0 through this sequence. An exit at 0 must answer false and leave
    // the count at 0, or the entries and exits that follow would no longer balance.
    EXPECT_FALSE(exit()) << "an exit without an entry";
    EXPECT_TRUE(entry(lib));
    EXPECT_TRUE(entry(lib)) << "a second use";
    EXPECT_TRUE(exit());
    EXPECT_TRUE(exit());
    EXPECT_FALSE(exit()) << "one exit more than entries";
    dlclose(lib);
}

// The message must hold the full path of the binary derived from the bundle name, in the same
// layout ModulePath builds, not just the path that was passed in.
TEST(Module, LoadErrorsNameTheProblem) {
    std::string error;
    EXPECT_FALSE(vst3host::Module::Load("/nonexistent/Thing.vst3", error));
    EXPECT_NE(error.find("/nonexistent/Thing.vst3/Contents/x86_64-linux/Thing.so"), std::string::npos) << error;
}

// Parameter values belong to an instance. Were they kept in statics of the module, b would read
// -12 as well instead of its default 0.
TEST(Module, TwoInstancesAreIndependent) {
    auto a = test::MakePlugin(), b = test::MakePlugin();
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(a->SetNormalized(testplug::kGain, test::Norm(*a, testplug::kGain, -12)));
    EXPECT_DOUBLE_EQ(a->ToPlain(testplug::kGain, a->GetNormalized(testplug::kGain)), -12);
    EXPECT_DOUBLE_EQ(b->ToPlain(testplug::kGain, b->GetNormalized(testplug::kGain)), 0);
}

} // namespace
