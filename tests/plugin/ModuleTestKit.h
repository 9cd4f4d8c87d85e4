// Loading the real Alvemorne bundle through its factory, as a DAW does, for the plug-in tests.
#pragma once

#include "BundleLoader.h"
#include "Parameters.h"
#include "TestFiles.h"
#include "ToolProtocol.h"
#include "Vst3Host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace alvemorne::test {

inline std::shared_ptr<vst3host::Module> AlvemorneModule() { return LoadBundle(ALVEMORNE_BUNDLE); }

// An instance with buses of this many channels.
inline std::unique_ptr<vst3host::Plugin> MakeAlvemorne(int channels = 2, const vst3host::HostOptions& options = {}) {
    auto p = MakeEffect(ALVEMORNE_BUNDLE, options);
    if (p) {
        EXPECT_TRUE(p->SetChannels(channels));
    }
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

// The reference worker's state as the tool message reports it.
struct ReferenceState {
    int32_t status = -1;
    std::string error;
};

inline ReferenceState ReadReferenceState(vst3host::Plugin& p) {
    std::vector<uint8_t> reply;
    ReferenceState s;
    EXPECT_TRUE(p.SendToolMessage(plugin::kToolReferenceStatus, {}, &reply));
    if (reply.size() >= sizeof s.status) {
        std::memcpy(&s.status, reply.data(), sizeof s.status);
        s.error.assign(reply.begin() + sizeof s.status, reply.end());
    }
    return s;
}

// Waits (at most a minute) until the reference worker is no longer running.
inline ReferenceState WaitForReferenceWorker(vst3host::Plugin& p) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    ReferenceState s = ReadReferenceState(p);
    while (s.status == plugin::kReferenceRunning && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        s = ReadReferenceState(p);
    }
    return s;
}

// A mono 48 kHz WAV of white noise, loud enough to learn from.
inline void WriteNoiseWav(const std::string& path, double seconds, unsigned seed) {
    AudioData audio;
    audio.sampleRate = 48000;
    audio.channels = 1;
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 0.1);
    for (int i = 0; i < int(48000 * seconds); ++i) audio.interleaved.push_back(noise(rng));
    std::string error;
    ASSERT_TRUE(WriteWavFile(path, audio, error)) << error;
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
