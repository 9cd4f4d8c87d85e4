// Learning a target balance from a reference file: block levels, the length and silence
// checks, and a private engine run over the samples with a gate set from the file's loudness.
#pragma once

#include "BalanceCurve.h"

#include <cstddef>
#include <span>
#include <string>

namespace alvemorne {

inline constexpr double kReferenceBlockSeconds = 0.05;   // level block
inline constexpr size_t kReferenceMinBlocks = 40;        // whole level blocks a file needs
inline constexpr double kReferenceSkipSeconds = 0.5;     // start-up the gated sums ignore
inline constexpr double kReferenceMinGatedSeconds = 2.0; // gated material a file needs
inline constexpr double kReferenceSilenceDb = -80.0;     // lowest 90th-percentile block level
inline constexpr double kReferenceGateOffsetDb = 20.0;   // gate below the 90th-percentile level

// Measures the balance of mono samples with the live engine's band filters, normalisation
// and gate. On true the curve holds it; on false the error holds the reason and the curve is
// untouched. Sets flush-to-zero and denormals-are-zero while it runs and restores them.
// Never throws. Any thread except the audio thread; allocates one double per 50 ms block; the
// private engine lives on the caller's stack (about 64 kB); touches no shared state.
bool LearnBalanceFromSamples(std::span<const float> samples, double sampleRate, BalanceCurve& curve,
                             std::string& error) noexcept;

// The reference worker's whole job: decodes at most kReferenceMaxSeconds of the file and learns
// its balance. On false the error holds the message to show. Never throws; thread-agnostic (all
// state is local), so any thread except the audio thread may call it, several at once.
bool LearnBalanceFromFile(const std::string& utf8Path, BalanceCurve& curve, std::string& error) noexcept;

} // namespace alvemorne
