// Loading the real Alvemorne bundle through its factory, as a DAW does, for the plug-in tests.
#pragma once

#include "Parameters.h"
#include "ToolProtocol.h"
#include "Vst3Host.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace alvemorne::test {

inline std::shared_ptr<vst3host::Module> AlvemorneModule() {
    static const std::shared_ptr<vst3host::Module> module = [] {
        std::string error;
        auto m = vst3host::Module::Load(ALVEMORNE_BUNDLE, error);
        if (!m) ADD_FAILURE() << "loading " << ALVEMORNE_BUNDLE << ": " << error;
        return m;
    }();
    return module;
}

inline std::unique_ptr<vst3host::Plugin> MakeAlvemorne(int channels = 2, const vst3host::HostOptions& options = {}) {
    std::string error;
    auto m = AlvemorneModule();
    auto p = m ? m->CreateEffect(options, error) : nullptr;
    if (!p) {
        ADD_FAILURE() << "creating Alvemorne: " << error;
        return p;
    }
    EXPECT_TRUE(p->SetChannels(channels));
    return p;
}

// Sets a parameter by index to a plain value through the controller, as a restored project does.
inline void SetPlain(vst3host::Plugin& p, int index, double plain) {
    ASSERT_TRUE(p.SetNormalized(uint32_t(index), p.ToNormalized(uint32_t(index), plain))) << index;
}

// Every signal-shaping parameter off: what comes out is the input times the output gain.
inline void MakeTransparent(vst3host::Plugin& p) {
    SetPlain(p, plugin::kParamAmount, 0);
    SetPlain(p, plugin::kParamHPOn, 0);
    SetPlain(p, plugin::kParamLPOn, 0);
}

inline plugin::ToolAnalysis ReadAnalysis(vst3host::Plugin& p) {
    std::vector<uint8_t> reply;
    plugin::ToolAnalysis a{};
    EXPECT_TRUE(p.SendToolMessage(plugin::kToolReadAnalysis, {}, &reply));
    EXPECT_EQ(reply.size(), sizeof a);
    if (reply.size() == sizeof a) std::memcpy(&a, reply.data(), sizeof a);
    return a;
}

// Planar stereo (or mono) noise blocks.
template <typename T>
struct Blocks {
    std::vector<std::vector<T>> in, out;
    std::vector<T*> inPtr, outPtr;

    Blocks(int channels, int frames) : in(channels, std::vector<T>(frames)), out(channels, std::vector<T>(frames)) {
        for (int c = 0; c < channels; ++c) {
            inPtr.push_back(in[c].data());
            outPtr.push_back(out[c].data());
        }
    }
    void Noise(std::mt19937& rng, double sigma) {
        std::normal_distribution<double> d(0.0, sigma);
        for (auto& ch : in)
            for (T& x : ch) x = static_cast<T>(d(rng));
    }
    bool Run(vst3host::Plugin& p) { return p.Process(inPtr.data(), outPtr.data(), int(in[0].size())); }
};

} // namespace alvemorne::test
