// The audio path between the host's buffers and the plug-in's double-precision ProcessBlock:
// 32-bit blocks go through double scratch, 64-bit blocks pass through (possibly in place),
// missing channels read silence, and host blocks longer than the set-up maximum are split.
#pragma once

#include "pluginterfaces/vst/ivstaudioprocessor.h"

#include <vector>

namespace iplug {
class IPlugVST3;
}

namespace iplug::vst3 {

class AudioBuffers {
public:
    // Sizes the scratch for maxIn and maxOut channels of maxFrames. UI thread while processing
    // is off; allocates.
    void Prepare(int maxIn, int maxOut, int maxFrames);
    int MaxFrames() const { return mMaxFrames; }

    // One host block of T (float or double) samples through the plug-in, or copied through while
    // the host bypass is on. Returns the output bus's silence flags: bit c set when every sample
    // of channel c is zero. Audio thread; never allocates.
    template <typename T>
    Steinberg::uint64 Process(IPlugVST3& plug, Steinberg::Vst::ProcessData& data);

private:
    std::vector<double> mIn;  // mMaxIn rows of mMaxFrames
    std::vector<double> mOut; // mMaxOut rows of mMaxFrames
    std::vector<double*> mInPtrs;
    std::vector<double*> mOutPtrs;
    int mMaxIn = 0;
    int mMaxOut = 0;
    int mMaxFrames = 0;
};

} // namespace iplug::vst3
