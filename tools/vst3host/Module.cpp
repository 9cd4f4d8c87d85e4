// Loading a module, reading its factory, and creating its audio effect.
#include "Vst3Host.h"

#include "Utf16.h"

#include "pluginterfaces/base/ipluginbase.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstring>

namespace alvemorne::vst3host {

using namespace Steinberg;

namespace {

// Turns a bundle path into a loaded module, and a loaded module into a hosted effect. Load finds
// the .so, opens it and runs its entry point before it asks for the factory, and a failure undoes
// just the steps already taken. CreateEffect takes its class from the list that Classes reads
// afresh from the factory, then collects the component, processor and controller interfaces of one
// object. Each instance shares ownership of its module, so the library stays loaded until the
// caller and the instances have all let go.
bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The module file inside a bundle: Contents/x86_64-linux/<bundle name without .vst3>.so.
std::string ModuleFile(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    if (EndsWith(path, ".so")) return path;
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // For "/x/Foo.vst3/" the trailing slash is already gone, so name is "Foo.vst3"; dropping the 5
    // characters of ".vst3" leaves "Foo", and the result is
    // "/x/Foo.vst3/Contents/x86_64-linux/Foo.so".
    if (EndsWith(name, ".vst3")) name.resize(name.size() - 5);
    return path + "/Contents/x86_64-linux/" + name + ".so";
}

// Factory strings sit in fixed-size arrays, and one that fills its array may have no terminator.
// strnlen stops at N, so the read never leaves the field.
template <size_t N>
std::string Text(const char8 (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

} // namespace

std::shared_ptr<Module> Module::Load(const std::string& bundlePath, std::string& error) {
    const std::string file = ModuleFile(bundlePath);
    struct stat st {};
    if (stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "no module file at " + file;
        return nullptr;
    }
    // RTLD_NOW makes an unresolved symbol fail here, with a message, instead of in the middle of a
    // later call. RTLD_LOCAL keeps the module's symbols from resolving those of libraries loaded
    // later.
    void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        error = "cannot load " + file + ": " + (why ? why : "unknown error");
        return nullptr;
    }
    using EntryFn = bool (*)(void*);
    using ExitFn = bool (*)();
    using FactoryFn = IPluginFactory* (*)();
    auto entry = reinterpret_cast<EntryFn>(dlsym(library, "ModuleEntry"));
    auto exit = reinterpret_cast<ExitFn>(dlsym(library, "ModuleExit"));
    auto factory = reinterpret_cast<FactoryFn>(dlsym(library, "GetPluginFactory"));
    if (!entry || !exit || !factory) {
        error = file + " lacks ModuleEntry, ModuleExit or GetPluginFactory";
        dlclose(library);
        return nullptr;
    }
    if (!entry(library)) {
        error = "ModuleEntry of " + file + " failed";
        dlclose(library);
        return nullptr;
    }
    // ModuleEntry has succeeded by now, so a failure from here on must call exit before dlclose;
    // the failures above only close the library.
    IPluginFactory* f = factory();
    if (!f) {
        error = "GetPluginFactory of " + file + " returned no factory";
        exit();
        dlclose(library);
        return nullptr;
    }
    // The constructor is private, which rules out make_shared. The object must still be owned by a
    // shared_ptr, because CreateEffect calls shared_from_this.
    std::shared_ptr<Module> m(new Module());
    m->mLibrary = library;
    m->mExit = exit;
    m->mFactory = f;
    return m;
}

Module::~Module() {
    // The order matters: the factory's code and ModuleExit both live in the library, so the
    // factory is released first, then the module exits, and only then is the library closed.
    if (mFactory) mFactory->release();
    if (mExit) mExit();
    if (mLibrary) dlclose(mLibrary);
}

FactoryInfo Module::GetFactoryInfo() const {
    PFactoryInfo info{};
    FactoryInfo out;
    if (mFactory->getFactoryInfo(&info) != kResultOk) return out;
    out.vendor = Text(info.vendor);
    out.url = Text(info.url);
    out.email = Text(info.email);
    out.flags = info.flags;
    return out;
}

std::vector<ClassInfo> Module::Classes() const {
    std::vector<ClassInfo> classes;
    IPluginFactory2* f2 = nullptr;
    mFactory->queryInterface(IPluginFactory2::iid, reinterpret_cast<void**>(&f2));
    for (int32 i = 0; i < mFactory->countClasses(); ++i) {
        ClassInfo c;
        PClassInfo2 info2{};
        PClassInfo info{};
        // The richer record is tried for each class separately. A class that only yields the basic
        // record keeps empty subCategories, vendor, version and sdkVersion, and classFlags 0.
        if (f2 && f2->getClassInfo2(i, &info2) == kResultOk) {
            std::memcpy(c.cid.data(), info2.cid, 16);
            c.category = Text(info2.category);
            c.name = Text(info2.name);
            c.subCategories = Text(info2.subCategories);
            c.vendor = Text(info2.vendor);
            c.version = Text(info2.version);
            c.sdkVersion = Text(info2.sdkVersion);
            c.cardinality = info2.cardinality;
            c.classFlags = info2.classFlags;
        } else if (mFactory->getClassInfo(i, &info) == kResultOk) {
            std::memcpy(c.cid.data(), info.cid, 16);
            c.category = Text(info.category);
            c.name = Text(info.name);
            c.cardinality = info.cardinality;
        } else {
            // A class that neither call can describe is left out, so positions in the result may
            // differ from the factory's indices.
            continue;
        }
        classes.push_back(c);
    }
    if (f2) f2->release();
    return classes;
}

std::unique_ptr<Plugin> Module::CreateEffect(const HostOptions& options, std::string& error) {
    const ClassInfo* effect = nullptr;
    // effect will point into this vector, so the vector has to live until the last use of
    // effect->name in the error texts.
    const std::vector<ClassInfo> classes = Classes();
    for (const ClassInfo& c : classes) {
        if (c.category == kVstAudioEffectClass) {
            effect = &c;
            break;
        }
    }
    if (!effect) {
        error = "the module has no audio effect class";
        return nullptr;
    }
    std::unique_ptr<Plugin> p(new Plugin());
    // Set before any interface is obtained: on an early return below, the Plugin destructor
    // releases whatever was obtained so far, and that code needs the library still loaded.
    p->mModule = shared_from_this();
    p->mHost = std::make_unique<HostContext>(options);
    p->mHandler = std::make_unique<ComponentHandler>();

    TUID cid;
    std::memcpy(cid, effect->cid.data(), 16);
    void* obj = nullptr;
    if (mFactory->createInstance(cid, Vst::IComponent::iid, &obj) != kResultOk || !obj) {
        error = "the factory did not create " + effect->name;
        return nullptr;
    }
    p->mComponent = static_cast<Vst::IComponent*>(obj);
    if (p->mComponent->initialize(p->mHost.get()) != kResultOk) {
        error = effect->name + " refused initialize";
        return nullptr;
    }
    if (p->mComponent->queryInterface(Vst::IAudioProcessor::iid, reinterpret_cast<void**>(&p->mProcessor)) != kResultOk) {
        error = effect->name + " has no audio processor";
        return nullptr;
    }
    // This host serves single-component effects, whose component is also the controller.
    if (p->mComponent->queryInterface(Vst::IEditController::iid, reinterpret_cast<void**>(&p->mController)) != kResultOk) {
        error = effect->name + " has no controller in its component";
        return nullptr;
    }
    p->mController->setComponentHandler(p->mHandler.get());
    return p;
}

} // namespace alvemorne::vst3host
