/*
 * Holds a copy of a block's input and puts it in place of an output that failed the range check.
 * CaptureInput has to run before the outputs are written, because both may use the same buffers.
 * It records how many rows and frames it took, and RestoreDry uses the copy only when that record
 * fits the block; otherwise it writes silence.
 */
#include "NonFiniteGuard.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace alvemorne::plugin {

namespace {

bool InRange(double v) { return std::abs(v) <= kMaxOutputMagnitude; } // false for NaN too

} // namespace

void NonFiniteGuard::Resize(int32_t blockSize, int32_t inputChannels) {
    const int32_t f = std::max(1, blockSize);
    const int32_t c = std::max(0, inputChannels);
    if (f == frames && c == channels) return;
    frames = f;
    channels = c;
    dry.assign(static_cast<size_t>(f) * static_cast<size_t>(c), 0.0);
    // The new buffer holds no input yet, so RestoreDry gives silence until the next capture.
    copied = 0;
    blockFrames = 0;
}

void NonFiniteGuard::CaptureInput(double** inputs, int count, int nFrames) {
    // Cleared before the early return, so a skipped capture can't leave the previous block's rows
    // looking current.
    copied = 0;
    blockFrames = nFrames;
    if (!enabled || nFrames > frames || nFrames < 0 || !inputs) return;
    copied = std::clamp(count, 0, channels);
    for (int c = 0; c < copied; ++c) {
        double* row = dry.data() + static_cast<size_t>(c) * frames;
        if (inputs[c])
            std::memcpy(row, inputs[c], sizeof(double) * static_cast<size_t>(nFrames));
        else
            std::fill(row, row + nFrames, 0.0);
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
        // Outputs beyond the copied rows repeat row 0: with one input captured, outputs 0 and 1
        // both get it.
        const double* row = dry.data() + static_cast<size_t>(c < copied ? c : 0) * frames;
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
