// Shared helpers of the tests that load the framework's test plug-in through the host library.
#pragma once

#include "BundleLoader.h"
#include "TestPlugStats.h"
#include "Vst3Host.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace alvemorne::test {

// The test bundle, loaded once for the program.
inline std::shared_ptr<vst3host::Module> TestModule() { return LoadBundle(TESTPLUG_BUNDLE); }

inline std::unique_ptr<vst3host::Plugin> MakePlugin(const vst3host::HostOptions& options = {}) {
    return MakeEffect(TESTPLUG_BUNDLE, options);
}

// The plug-in's record of calls, read from the head of its state like any saved state.
inline testplug::Stats ReadStats(vst3host::Plugin& p) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(p.GetState(bytes));
    iplug::IByteChunk chunk;
    chunk.PutBytes(bytes.data(), int(bytes.size()));
    testplug::Stats s;
    EXPECT_GE(s.Read(chunk, 0), 0) << "the state starts with the stats";
    return s;
}

// A parameter's normalised value for a plain one, through the plug-in's own conversion.
inline double Norm(vst3host::Plugin& p, uint32_t id, double plain) { return p.ToNormalized(id, plain); }

} // namespace alvemorne::test
