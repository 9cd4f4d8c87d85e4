// Small helpers shared by the engine tests: a prepared engine on the heap (it is large),
// deterministic noise, and running buffers through Process in blocks.
#pragma once

#include "MatchEngine.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace alvemorne::test {

// The owner's order: the snapshot first, then Prepare (as the plug-in's reset path does).
inline std::unique_ptr<MatchEngine> PreparedEngine(const EngineSettings& s = {}, double fs = 48000) {
    auto e = std::make_unique<MatchEngine>();
    e->ApplySettings(s);
    e->Prepare(fs);
    return e;
}

// Gaussian white noise of the given RMS; the same seed always gives the same samples.
inline std::vector<double> WhiteNoise(size_t n, double rms, uint32_t seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> dist(0.0, rms);
    std::vector<double> x(n);
    for (double& v : x) v = dist(rng);
    return x;
}

// Runs nChannels buffers in place through the engine, block frames at a time.
template <typename T>
void ProcessInBlocks(MatchEngine& e, std::vector<T>* channels, int nChannels, int block) {
    const size_t frames = channels[0].size();
    for (size_t start = 0; start < frames; start += block) {
        const int n = static_cast<int>(std::min<size_t>(block, frames - start));
        T* ptrs[8];
        for (int c = 0; c < nChannels; ++c) ptrs[c] = channels[c].data() + start;
        e.Process(ptrs, ptrs, nChannels, n);
    }
}

// Runs one tick's worth (32 samples) of a mono signal through the engine.
inline void ProcessTick(MatchEngine& e, const double* samples) {
    double block[kTickSamples];
    std::copy(samples, samples + kTickSamples, block);
    double* ptrs[1] = {block};
    e.Process(ptrs, ptrs, 1, kTickSamples);
}

inline void ProcessSilentTick(MatchEngine& e) {
    const double zeros[kTickSamples] = {};
    ProcessTick(e, zeros);
}

// The summed response in dB of the twelve peaking sections, read at band k's centre.
inline double EqResponseDb(const MatchEngine& e, int k) {
    double sum = 0;
    for (int i = 0; i < kBandCount; ++i)
        if (e.mBandEnabled[i]) sum += e.mEqSections[0][i].c.MagnitudeDb(kBandCentresHz[k], e.mSampleRate);
    return sum;
}

} // namespace alvemorne::test
