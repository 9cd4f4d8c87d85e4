// The meter's loop over a window's samples, built for the x86-64 baseline and for AVX2.
#include "IPeakAvgSender.h"

#include "CpuFeatures.h"

namespace iplug {

namespace {

// Inlined into both builds below; each partial sum adds its samples in the same order in either.
[[gnu::always_inline]] inline void PeakAndSumIn(const double* x, int n, bool rmsMode, double& peakOut, double& sumOut) {
    double peak[4] = {}, sum[4] = {};
    int k = 0;
    if (rmsMode) {
        for (; k + 4 <= n; k += 4)
            for (int j = 0; j < 4; ++j) {
                const double a = std::fabs(x[k + j]);
                peak[j] = peak[j] > a ? peak[j] : a;
                sum[j] += x[k + j] * x[k + j];
            }
    } else {
        for (; k + 4 <= n; k += 4)
            for (int j = 0; j < 4; ++j) {
                const double a = std::fabs(x[k + j]);
                peak[j] = peak[j] > a ? peak[j] : a;
                sum[j] += a;
            }
    }
    for (; k < n; ++k) {
        const double a = std::fabs(x[k]);
        peak[0] = peak[0] > a ? peak[0] : a;
        sum[0] += rmsMode ? x[k] * x[k] : a;
    }
    peakOut = std::max({peak[0], peak[1], peak[2], peak[3]});
    sumOut = (sum[0] + sum[1]) + (sum[2] + sum[3]);
}

[[gnu::target("avx2")]] void PeakAndSumAvx2(const double* x, int n, bool rmsMode, double& peak, double& sum) {
    PeakAndSumIn(x, n, rmsMode, peak, sum);
}

void PeakAndSumBaseline(const double* x, int n, bool rmsMode, double& peak, double& sum) {
    PeakAndSumIn(x, n, rmsMode, peak, sum);
}

} // namespace

void WindowPeakAndSum(const double* x, int n, bool rmsMode, double& peak, double& sum) {
    kCpuHasAvx2 ? PeakAndSumAvx2(x, n, rmsMode, peak, sum) : PeakAndSumBaseline(x, n, rmsMode, peak, sum);
}

} // namespace iplug
