// The engine's algorithm in its plain form: the signal path one sample at a time and the
// control tick step by step, as they are documented, with nothing packed, skewed, cached or
// skipped. It is the reference the fast path (SignalPath.cpp, Tick.cpp) must match bit for
// bit: the equivalence test runs both on the same engine state, and the benchmarks time it
// beside the fast path. Same thread and allocation contract as MatchEngine::Process.
#pragma once

#include "MatchEngine.h"

namespace alvemorne::plain {

// MatchEngine::Process, sample by sample; runs plain::Tick every 32 samples.
template <typename T>
void Process(MatchEngine& e, T** in, T** out, int nChannels, int nFrames);

// MatchEngine::Tick, step by step: both cascades redesigned on every glide step, each matrix
// row summed on its own, each section redesigned as soon as its gain has moved.
void Tick(MatchEngine& e);

extern template void Process<double>(MatchEngine&, double**, double**, int, int);
extern template void Process<float>(MatchEngine&, float**, float**, int, int);

} // namespace alvemorne::plain
