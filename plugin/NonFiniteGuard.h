// The output guard: keeps each block's input at hand so that a block whose output turned
// non-finite can be replaced by the clean dry signal. An input the outputs cannot overwrite is
// read where it lies; only one that shares memory with an output is copied.
#pragma once

#include <cstdint>
#include <vector>

namespace alvemorne::plugin {

// The largest finite single-precision value: anything beyond it cannot reach a host safely.
inline constexpr double kMaxOutputMagnitude = 3.4028234663852886e38;

struct NonFiniteGuard {
    bool enabled = true;
    std::vector<double> dry; // channels rows of frames values
    std::vector<const double*> source; // per channel: its row of dry, or the host's own input
    int32_t frames = 0;
    int32_t channels = 0;
    int32_t copied = 0;
    int32_t blockFrames = 0;

    // UI thread, processing stopped: sizes the buffer (allocates only when the shape changed).
    void Resize(int32_t blockSize, int32_t inputChannels);
    // Audio thread, never allocates: keeps the block's input when it fits, copying the channels
    // whose samples lie within one of the nOut outputs.
    void CaptureInput(double** inputs, int count, double* const* outputs, int nOut, int nFrames);
    // Audio thread, never allocates: the dry input with non-finite samples as 0, or silence
    // when this block's input was not copied.
    void RestoreDry(double** outputs, int count, int nFrames) const;
};

// True when every sample of the first count channels is within the single-precision range.
bool OutputsAreFinite(double** outputs, int count, int nFrames);

// The mean of the count channels into mix (added in channel order), in the same pass as
// OutputsAreFinite's answer for them, which it returns. count >= 1.
bool MixAndCheckRange(const double* const* channels, int count, int nFrames, double* mix);

// Copies inputs to outputs; further outputs copy output 0, or stay silent without inputs.
void CopyInputsToOutputs(double** inputs, int inputCount, double** outputs, int outputCount, int nFrames);

} // namespace alvemorne::plugin
