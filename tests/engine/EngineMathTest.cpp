// The engine's own Log10 and Exp10: within one unit in the last place of the exact value (long
// double serves as exact), the four-lane form equal to the scalar one bit for bit, and the
// special values where the tick and the designs can meet them.
#include "EngineMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

using namespace alvemorne;

// |got - exact| in units of the last place of the double nearest to exact.
double UlpError(double got, long double exact) {
    // The unit comes from the rounded double, while the error is measured against the unrounded
    // exact value. A correctly rounded result therefore scores at most 0.5, and a limit of 1 still
    // admits the neighbour on the other side of the exact value.
    const double nearest = static_cast<double>(exact);
    // The gap is taken away from zero. At a power of two this is the wider of the two neighbouring
    // gaps: for 1.0 it is 2^-52, while the gap below is 2^-53.
    const double ulp = std::nextafter(std::abs(nearest), HUGE_VAL) - std::abs(nearest);
    return static_cast<double>(std::abs(static_cast<long double>(got) - exact) / ulp);
}

// Comparing bytes tells 0.0 from -0.0 and accepts two NaNs with the same bits; == would do the
// opposite in both cases.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// One interval of test inputs, with a name for the failure messages. With logUniform set, lo must
// be above zero because its logarithm is taken.
struct Range {
    const char* name;
    double lo, hi;
    bool logUniform; // draw log(x) uniformly (Log10's inputs span many decades)
};

TEST(EngineMath, Log10IsWithinOneUlpAndTheLanesMatchTheScalar) {
    const Range ranges[] = {
        {"band powers", 1e-30, 1e2, true},
        {"around 1", 0.5, 2, false},
        {"just above 1", 1, 1 + 1e-6, false},
        {"whole normal range", 0x1p-1022, 1e308, true},
        {"subnormals", 4.9e-324, 0x1p-1022, true},
    };
    // The fixed seed makes a failure repeat with the same inputs.
    std::mt19937_64 rng(3);
    for (const Range& r : ranges) {
        // For a log-uniform range the bounds become logarithms here and each draw goes back
        // through exp below. Drawn plainly from 1e-30 to 1e2, about 90 % of the values would land
        // between 10 and 100 and the small powers would hardly be tried.
        std::uniform_real_distribution<double> u(r.logUniform ? std::log(r.lo) : r.lo, r.logUniform ? std::log(r.hi) : r.hi);
        double worst = 0;
        for (int i = 0; i < 200000; ++i) {
            Double4 x;
            for (int lane = 0; lane < 4; ++lane) x[lane] = r.logUniform ? std::exp(u(rng)) : u(rng);
            const Double4 y = Log10(x);
            for (int lane = 0; lane < 4; ++lane) {
                const double scalar = Log10(x[lane]);
                ASSERT_TRUE(SameBits(y[lane], scalar)) << r.name << ": lane " << lane << " at " << x[lane];
                // The logarithm of 1 is 0, where the unit would shrink to the smallest subnormal
                // and say nothing useful about accuracy. The lanes are still compared above, and
                // SpecialValues checks the result exactly.
                if (x[lane] == 1.0) continue;
                // Widening the double to long double is exact, so the reference sees the very
                // input that Log10 was given.
                worst = std::max(worst, UlpError(scalar, log10l(static_cast<long double>(x[lane]))));
            }
        }
        EXPECT_LT(worst, 1.0) << r.name;
        std::cout << "Log10 " << r.name << ": worst " << worst << " ulp" << std::endl;
    }
}

TEST(EngineMath, Exp10IsWithinOneUlpAndTheLanesMatchTheScalar) {
    // Uniform exponents already spread the results evenly over the decades, so no range needs
    // logUniform. The last one runs from about 5e-324, just above the smallest subnormal, to about
    // 2e-308, just under the smallest normal.
    const Range ranges[] = {
        {"band levels / 10", -35, 3, false},
        {"peak gains / 40", -0.6, 0.6, false},
        {"tiny", -1e-10, 1e-10, false},
        {"whole finite range", -307, 308.25, false},
        {"subnormal results", -323.3, -307.7, false},
    };
    std::mt19937_64 rng(5);
    for (const Range& r : ranges) {
        std::uniform_real_distribution<double> u(r.lo, r.hi);
        double worst = 0;
        for (int i = 0; i < 200000; ++i) {
            Double4 x;
            for (int lane = 0; lane < 4; ++lane) x[lane] = u(rng);
            const Double4 y = Exp10(x);
            for (int lane = 0; lane < 4; ++lane) {
                const double scalar = Exp10(x[lane]);
                ASSERT_TRUE(SameBits(y[lane], scalar)) << r.name << ": lane " << lane << " at " << x[lane];
                const long double exact = powl(10.0L, static_cast<long double>(x[lane]));
                if (exact < 0x1p-1022L) {
                    // Below the normal range the unit is that of the smallest subnormal.
                    worst = std::max(worst, static_cast<double>(std::abs(scalar - exact) / 0x1p-1074L));
                } else {
                    worst = std::max(worst, UlpError(scalar, exact));
                }
            }
        }
        EXPECT_LT(worst, 1.0) << r.name;
        std::cout << "Exp10 " << r.name << ": worst " << worst << " ulp" << std::endl;
    }
}

// The batch forms, built for the widest registers this CPU has, give the scalar bits too.
TEST(EngineMath, TheBatchFormsGiveTheScalarBits) {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> u(-40, 10);
    std::vector<double> x(4096), y(4096);
    for (double& v : x) v = u(rng);
    Exp10Many(x.data(), y.data(), int(x.size()));
    for (size_t i = 0; i < x.size(); ++i) ASSERT_TRUE(SameBits(y[i], Exp10(x[i]))) << "Exp10 at " << x[i];
    // The same buffer is refilled with positive inputs for the logarithm, from about 4e-18 to
    // 2.2e4.
    for (double& v : x) v = std::exp(u(rng));
    Log10Many(x.data(), y.data(), int(x.size()));
    for (size_t i = 0; i < x.size(); ++i) ASSERT_TRUE(SameBits(y[i], Log10(x[i]))) << "Log10 at " << x[i];
}

TEST(EngineMath, SpecialValues) {
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        double got, want;
    };
    // These are compared with ==, without tolerance, so the whole powers must come out exact:
    // Exp10(2.0) has to be 100.0 and not a neighbour of it.
    const Case cases[] = {
        {"log10(1)", Log10(1.0), 0.0},
        {"log10(0)", Log10(0.0), -inf},
        {"log10(inf)", Log10(inf), inf},
        {"log10(1e-30), the guard term alone", Log10(1e-30), -30.0},
        {"exp10(0): a peak at 0 dB is exactly unity", Exp10(0.0), 1.0},
        {"exp10(-0)", Exp10(-0.0), 1.0},
        {"exp10(400)", Exp10(400.0), inf},
        {"exp10(-400)", Exp10(-400.0), 0.0},
        {"exp10(inf)", Exp10(inf), inf},
        {"exp10(-inf)", Exp10(-inf), 0.0},
        {"exp10(1)", Exp10(1.0), 10.0},
        {"exp10(2)", Exp10(2.0), 100.0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
    // NaN is unequal even to itself, so these cases cannot sit in the table above.
    EXPECT_TRUE(std::isnan(Log10(-1.0)));
    EXPECT_TRUE(std::isnan(Log10(nan)));
    EXPECT_TRUE(std::isnan(Exp10(nan)));
    // 10^308.25 is about 1.778e308 and the largest double about 1.798e308, so an overflow check
    // that triggers too early would show here as infinity.
    EXPECT_LT(UlpError(Exp10(308.25), powl(10.0L, 308.25L)), 1.0) << "finite just below the largest double";
}

} // namespace
