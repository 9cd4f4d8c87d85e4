// Conversion, silence for missing channels, block splitting and the bypass copy.
#include "AudioBuffers.h"

#include "CpuFeatures.h"
#include "IPlugVST3.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace iplug::vst3 {

using namespace Steinberg;

namespace {

// The bus keeps both pointer types in one union and does not say which is in use, so T has to
// match the sample size of the block.
template <typename T>
T** ChannelBuffers(Vst::AudioBusBuffers& bus) {
    if constexpr (std::is_same_v<T, float>)
        return bus.channelBuffers32;
    else
        return bus.channelBuffers64;
}

// The host bypass: inputs to outputs as they are, silence where no input matches.
template <typename T>
void CopyThrough(T** in, int nIn, T** out, int nOut, int frames) {
    for (int c = 0; c < nOut; ++c) {
        if (!out[c]) continue;
        if (c < nIn && in[c]) {
            // Equal pointers mean the host works in place and nothing has to move; memmove keeps
            // the copy correct if the two channels overlap.
            if (in[c] != out[c]) std::memmove(out[c], in[c], sizeof(T) * size_t(frames));
        } else {
            std::fill(out[c], out[c] + frames, T(0));
        }
    }
}

// Bit c set when channel c holds only zeros, so the host may skip work downstream.
template <typename T>
uint64 SilentChannels(T** out, int nOut, int frames) {
    uint64 flags = 0;
    // The mask has 64 bits, so channels from 64 up are not reported; a shift that wide would be
    // undefined.
    for (int c = 0; c < nOut && c < 64; ++c) {
        if (!out[c]) continue;
        const T* x = out[c];
        // Channels 0 and 2 silent out of three give binary 101, or 5. Negative zero compares equal
        // to zero and counts as silent; a NaN does not.
        if (std::all_of(x, x + frames, [](T v) { return v == T(0); })) flags |= uint64(1) << c;
    }
    return flags;
}

// The 32-bit host's samples to double and back, built for the x86-64 baseline and for AVX2
// (the conversions are exact, or rounded as the one instruction rounds, in either).
[[gnu::always_inline]] inline void WidenIn(const float* from, int n, double* to) { std::copy(from, from + n, to); }
// Forced inlining puts this loop inside each wrapper below, where it is compiled for that
// wrapper's instruction set.
[[gnu::always_inline]] inline void NarrowIn(const double* from, int n, float* to) {
    for (int i = 0; i < n; ++i) to[i] = static_cast<float>(from[i]);
}
// Needs a processor with AVX2, which Widen and Narrow test through kCpuHasAvx2 before each call.
[[gnu::target("avx2")]] void WidenAvx2(const float* from, int n, double* to) { WidenIn(from, n, to); }
[[gnu::target("avx2")]] void NarrowAvx2(const double* from, int n, float* to) { NarrowIn(from, n, to); }
void WidenBaseline(const float* from, int n, double* to) { WidenIn(from, n, to); }
void NarrowBaseline(const double* from, int n, float* to) { NarrowIn(from, n, to); }

void Widen(const float* from, int n, double* to) { kCpuHasAvx2 ? WidenAvx2(from, n, to) : WidenBaseline(from, n, to); }
void Narrow(const double* from, int n, float* to) {
    kCpuHasAvx2 ? NarrowAvx2(from, n, to) : NarrowBaseline(from, n, to);
}

} // namespace

void AudioBuffers::Prepare(int maxIn, int maxOut, int maxFrames) {
    mMaxIn = std::max(0, maxIn);
    mMaxOut = std::max(0, maxOut);
    // At least 1, because Process advances its loop by this amount and a step of zero would never
    // end.
    mMaxFrames = std::max(1, maxFrames);
    // Channel c starts at c * mMaxFrames: two channels of 1024 frames take 2048 doubles, the
    // second starting at 1024.
    mIn.assign(size_t(mMaxIn) * size_t(mMaxFrames), 0.0);
    mOut.assign(size_t(mMaxOut) * size_t(mMaxFrames), 0.0);
    mInPtrs.assign(size_t(mMaxIn), nullptr);
    mOutPtrs.assign(size_t(mMaxOut), nullptr);
}

template <typename T>
uint64 AudioBuffers::Process(IPlugVST3& plug, Vst::ProcessData& data) {
    T** hostIn = data.numInputs > 0 && data.inputs ? ChannelBuffers<T>(data.inputs[0]) : nullptr;
    T** hostOut = data.numOutputs > 0 && data.outputs ? ChannelBuffers<T>(data.outputs[0]) : nullptr;
    // Only the first bus is used, and its count is clamped to what Prepare sized, so a wider host
    // bus cannot index past the scratch.
    const int nIn = hostIn ? std::clamp(int(data.inputs[0].numChannels), 0, mMaxIn) : 0;
    const int nOut = hostOut ? std::clamp(int(data.outputs[0].numChannels), 0, mMaxOut) : 0;
    // Reported ahead of the early return, so the plug-in learns the connected counts even from a
    // block without samples.
    plug.SetChannelsConnected(kInput, nIn);
    plug.SetChannelsConnected(kOutput, nOut);
    const int total = data.numSamples;
    if (total <= 0 || nOut == 0) return 0;

    if (plug.GetBypassed()) {
        CopyThrough(hostIn, nIn, hostOut, nOut, total);
        return SilentChannels(hostOut, nOut, total);
    }

    const bool written = plug.WritesEveryConnectedOutput();
    // With a maximum of 1024, a host block of 2500 frames runs as 1024, 1024 and 452.
    for (int start = 0; start < total; start += mMaxFrames) {
        const int n = std::min(mMaxFrames, total - start);
        // Runs to mMaxIn rather than nIn, so the plug-in finds a readable pointer for channels the
        // host did not connect.
        for (int c = 0; c < mMaxIn; ++c) {
            double* row = mIn.data() + size_t(c) * size_t(mMaxFrames);
            const T* src = c < nIn && hostIn[c] ? hostIn[c] + start : nullptr;
            if constexpr (std::is_same_v<T, double>) {
                if (src) {
                    mInPtrs[size_t(c)] = const_cast<double*>(src);
                    continue;
                }
            }
            if (!src)
                std::fill(row, row + n, 0.0);
            else if constexpr (std::is_same_v<T, float>)
                Widen(src, n, row); // a 64-bit source was used where it lies
            mInPtrs[size_t(c)] = row;
        }
        for (int c = 0; c < mMaxOut; ++c) {
            double* row = mOut.data() + size_t(c) * size_t(mMaxFrames);
            T* dst = c < nOut && hostOut[c] ? hostOut[c] + start : nullptr;
            if constexpr (std::is_same_v<T, double>) {
                if (dst) {
                    mOutPtrs[size_t(c)] = dst;
                    continue;
                }
            }
            // A channel the plug-in leaves unwritten must not carry the last block.
            if (!(written && dst)) std::fill(row, row + n, 0.0);
            // An output without a host channel still gets a row to write to; its samples are
            // dropped after the block.
            mOutPtrs[size_t(c)] = row;
        }
        plug.ProcessBlock(mInPtrs.data(), mOutPtrs.data(), n);
        if constexpr (std::is_same_v<T, float>) {
            for (int c = 0; c < nOut; ++c) {
                if (!hostOut[c]) continue;
                Narrow(mOutPtrs[size_t(c)], n, hostOut[c] + start);
            }
        }
    }
    return SilentChannels(hostOut, nOut, total);
}

// The template's body is in this file, so both sample types are instantiated here for callers
// elsewhere to link against.
template uint64 AudioBuffers::Process<float>(IPlugVST3&, Vst::ProcessData&);
template uint64 AudioBuffers::Process<double>(IPlugVST3&, Vst::ProcessData&);

} // namespace iplug::vst3
