// Flush-to-zero and denormals-are-zero while a guard lives, and the register put back after.
#include "AudioFileFixture.h"
#include "DenormalGuard.h"
#include "ReferenceLearning.h"

#include <gtest/gtest.h>

#include <xmmintrin.h>

#include <limits>
#include <vector>

namespace alvemorne {
namespace {

// Both operations go through memory so the compiler cannot fold them.
double Halve(double x) {
    // Volatile forces a load at run time, so the multiply happens under whatever mode the register
    // holds at that moment.
    volatile double v = x;
    return v * 0.5;
}

TEST(DenormalGuard, FlushesDenormalsWhileAliveAndRestoresTheRegisterAfter) {
    const double tiny = std::numeric_limits<double>::min(); // smallest normal
    // Clear both mode bits first, so the baseline below yields a denormal even if the process
    // started with either mode on.
    const unsigned outside = _mm_getcsr() & ~(DenormalGuard::kFlushToZero | DenormalGuard::kDenormalsAreZero);
    _mm_setcsr(outside);
    ASSERT_GT(Halve(tiny), 0.0) << "without the guard the result is a denormal";
    {
        const DenormalGuard guard;
        EXPECT_EQ(Halve(tiny), 0.0) << "flush-to-zero: a denormal result becomes 0";
        // Half of min() is still computed at run time in Halve, but this quarter must exist before
        // the multiply: divided at run time under the guard, it would already be 0.
        constexpr double kDenormal = std::numeric_limits<double>::min() / 4; // folded by the compiler
        volatile double input = kDenormal;
        EXPECT_EQ(input * 1.0, 0.0) << "denormals-are-zero: a denormal input counts as 0";
        {
            const DenormalGuard nested;
            EXPECT_EQ(Halve(tiny), 0.0);
        }
        EXPECT_EQ(Halve(tiny), 0.0) << "a nested guard puts back the outer guard's state";
    }
    // The low six bits are the sticky exception flags, which the arithmetic above may set. They
    // are masked out, so only the control bits are compared.
    EXPECT_EQ(_mm_getcsr() & ~0x3Fu, outside & ~0x3Fu);
    EXPECT_GT(Halve(tiny), 0.0);
}

TEST(DenormalGuard, LearningRestoresTheCallersRegisterOnSuccessAndFailure) {
    const unsigned before = test::ControlRegister();
    BalanceCurve curve;
    std::string error;
    std::vector<float> loud(150000);
    // The pattern -0.5, 0.25, 0.25 sums to zero, so the signal has no DC part: a 16 kHz tone at 48
    // kHz, lasting 3.125 s.
    for (size_t n = 0; n < loud.size(); ++n) loud[n] = n % 3 ? 0.25f : -0.5f;
    EXPECT_TRUE(LearnBalanceFromSamples(loud, 48000, curve, error)) << error;
    EXPECT_EQ(test::ControlRegister(), before) << "after success";
    // Ten samples make the call return false, so this covers the register on the failing way out
    // as well.
    EXPECT_FALSE(LearnBalanceFromSamples(std::vector<float>(10), 48000, curve, error));
    EXPECT_EQ(test::ControlRegister(), before) << "after failure";
}

} // namespace
} // namespace alvemorne
