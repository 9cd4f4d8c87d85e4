#include "NonFiniteGuard.h"

#include "CpuFeatures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace alvemorne::plugin {

namespace {

bool InRange(double v) { return std::abs(v) <= kMaxOutputMagnitude; } // false for NaN too

// Whether [a, a + n) and [b, b + n) share a sample (compared as addresses: they may belong to
// different arrays).
bool Overlap(const double* a, const double* b, int n) {
    const auto x = reinterpret_cast<std::uintptr_t>(a), y = reinterpret_cast<std::uintptr_t>(b);
    const std::uintptr_t bytes = sizeof(double) * static_cast<std::uintptr_t>(n);
    return x < y + bytes && y < x + bytes;
}

// All bits set for a sample out of range (NaN too), else 0: or-ed together in any order, these
// flags give the same answer, and no chain of additions holds the loop back.
inline std::uint64_t OutOfRange(double v) { return std::abs(v) <= kMaxOutputMagnitude ? 0 : ~std::uint64_t(0); }

} // namespace

void NonFiniteGuard::Resize(int32_t blockSize, int32_t inputChannels) {
    const int32_t f = std::max(1, blockSize);
    const int32_t c = std::max(0, inputChannels);
    if (f == frames && c == channels) return;
    frames = f;
    channels = c;
    dry.assign(static_cast<size_t>(f) * static_cast<size_t>(c), 0.0);
    source.assign(static_cast<size_t>(c), nullptr);
    copied = 0;
    blockFrames = 0;
}

void NonFiniteGuard::CaptureInput(double** inputs, int count, double* const* outputs, int nOut, int nFrames) {
    copied = 0;
    blockFrames = nFrames;
    if (!enabled || nFrames > frames || nFrames < 0 || !inputs) return;
    copied = std::clamp(count, 0, channels);
    for (int c = 0; c < copied; ++c) {
        double* row = dry.data() + static_cast<size_t>(c) * frames;
        source[c] = row;
        if (!inputs[c]) {
            std::fill(row, row + nFrames, 0.0);
            continue;
        }
        bool shared = false;
        for (int k = 0; k < nOut && !shared; ++k) shared = outputs && outputs[k] && Overlap(inputs[c], outputs[k], nFrames);
        if (shared)
            std::memcpy(row, inputs[c], sizeof(double) * static_cast<size_t>(nFrames));
        else
            source[c] = inputs[c]; // nothing in the block writes there
    }
}

void NonFiniteGuard::RestoreDry(double** outputs, int count, int nFrames) const {
    if (!outputs || nFrames <= 0) return;
    const bool valid = copied > 0 && nFrames == blockFrames;
    for (int c = 0; c < count; ++c) {
        double* out = outputs[c];
        if (!out) continue;
        if (!valid) {
            std::fill(out, out + nFrames, 0.0);
            continue;
        }
        const double* row = source[c < copied ? c : 0];
        for (int n = 0; n < nFrames; ++n) out[n] = InRange(row[n]) ? row[n] : 0.0;
    }
}

bool OutputsAreFinite(double** outputs, int count, int nFrames) {
    for (int c = 0; c < count; ++c) {
        if (!outputs[c]) continue;
        for (int n = 0; n < nFrames; ++n)
            if (!InRange(outputs[c][n])) return false;
    }
    return true;
}

namespace {

// Inlined into both builds below; every operation is the same IEEE one in either.
[[gnu::always_inline]] inline bool MixAndCheckRangeIn(const double* const* channels, int count, int nFrames,
                                                      double* mix) {
    // Four flags side by side, so that the loops run on vectors.
    std::uint64_t outOfRange[4] = {};
    if (count == 2) { // the usual case in one pass
        const double* a = channels[0];
        const double* b = channels[1];
        int n = 0;
        for (; n + 4 <= nFrames; n += 4)
            for (int j = 0; j < 4; ++j) {
                outOfRange[j] |= OutOfRange(a[n + j]) | OutOfRange(b[n + j]);
                mix[n + j] = (a[n + j] + b[n + j]) / 2;
            }
        for (; n < nFrames; ++n) {
            outOfRange[0] |= OutOfRange(a[n]) | OutOfRange(b[n]);
            mix[n] = (a[n] + b[n]) / 2;
        }
    } else {
        for (int c = 0; c < count; ++c) {
            const double* in = channels[c];
            int n = 0;
            for (; n + 4 <= nFrames; n += 4)
                for (int j = 0; j < 4; ++j) {
                    outOfRange[j] |= OutOfRange(in[n + j]);
                    mix[n + j] = c == 0 ? in[n + j] : mix[n + j] + in[n + j]; // in channel order
                }
            for (; n < nFrames; ++n) {
                outOfRange[0] |= OutOfRange(in[n]);
                mix[n] = c == 0 ? in[n] : mix[n] + in[n];
            }
        }
        for (int n = 0; n < nFrames; ++n) mix[n] /= count;
    }
    return (outOfRange[0] | outOfRange[1] | outOfRange[2] | outOfRange[3]) == 0;
}

// The same loops on 256-bit registers where the CPU has them (the plug-in is otherwise built for
// the x86-64 baseline): this runs twice a block, over the input and over the output.
[[gnu::target("avx2")]] bool MixAndCheckRangeAvx2(const double* const* channels, int count, int nFrames, double* mix) {
    return MixAndCheckRangeIn(channels, count, nFrames, mix);
}

bool MixAndCheckRangeBaseline(const double* const* channels, int count, int nFrames, double* mix) {
    return MixAndCheckRangeIn(channels, count, nFrames, mix);
}

} // namespace

bool MixAndCheckRange(const double* const* channels, int count, int nFrames, double* mix) {
    return iplug::kCpuHasAvx2 ? MixAndCheckRangeAvx2(channels, count, nFrames, mix)
                     : MixAndCheckRangeBaseline(channels, count, nFrames, mix);
}

void CopyInputsToOutputs(double** inputs, int inputCount, double** outputs, int outputCount, int nFrames) {
    if (nFrames <= 0 || outputCount <= 0 || !outputs) return;
    const int m = inputs ? std::min(inputCount, outputCount) : 0;
    const size_t bytes = sizeof(double) * static_cast<size_t>(nFrames);
    // memmove, since an output may overlap its input; identical pointers already hold the signal.
    for (int c = 0; c < m; ++c)
        if (outputs[c] != inputs[c]) std::memmove(outputs[c], inputs[c], bytes);
    for (int c = std::max(m, 0); c < outputCount; ++c) {
        if (m <= 0)
            std::memset(outputs[c], 0, bytes);
        else if (outputs[c] != outputs[0])
            std::memcpy(outputs[c], outputs[0], bytes);
    }
}

} // namespace alvemorne::plugin
