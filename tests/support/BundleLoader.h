// Loading a .vst3 bundle through its factory as a DAW does: the one loader of the tests that
// drive a real module (the framework's test plug-in, Alvemorne).
#pragma once

#include "Vst3Host.h"

#include <memory>
#include <string>

namespace alvemorne::test {

// The bundle at path, loaded on the first call for that path and kept loaded for the rest of
// the program; null, with a test failure naming the reason, when it does not load.
std::shared_ptr<vst3host::Module> LoadBundle(const std::string& path);

// A new, initialised instance of the bundle's audio effect; null, with a test failure naming
// the reason, when the bundle does not load or the instance cannot be made.
std::unique_ptr<vst3host::Plugin> MakeEffect(const std::string& bundlePath, const vst3host::HostOptions& options = {});

} // namespace alvemorne::test
