// Preparation for a sample rate and the data derived from each settings snapshot.
#include "MatchEngine.h"

#include "Curves.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace alvemorne {

namespace {

// Turns a sample rate and a settings snapshot into the coefficients, weights and targets that
// MatchEngine holds. Prepare rebuilds the tables that depend on the rate, then derives the rest
// from the settings already held; ApplySettings stores a new finite snapshot and runs the same
// UpdateDerived. That step relies on the band flags and sub-points from Prepare, so Prepare comes
// first. Filter corners and pre-EQ values exist as targets and as current values, and the two are
// made equal here just after a Prepare.
double FiniteOr(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

// Clamp that stays defined when a tiny sample rate puts the upper bound below the lower one.
double ClampToBand(double value, double lo, double hi) { return std::clamp(value, std::min(lo, hi), hi); }

// Can return 0 at a very low rate; callers that need at least one tick raise it themselves.
double TicksFromSeconds(double sampleRate, double seconds) {
    // Bounded before rounding so no sample rate can overflow the conversion.
    return static_cast<double>(std::lround(std::clamp(sampleRate * seconds / kTickSamples, 0.0, 1e6)));
}

} // namespace

// Starts from a full copy, so switches and slopes pass through. Finite values outside their range
// also stay; UpdateDerived clamps those it needs bounded.
EngineSettings WithFiniteFields(const EngineSettings& s) {
    const EngineSettings d;
    EngineSettings r = s;
    r.amount = FiniteOr(s.amount, d.amount);
    r.speed = FiniteOr(s.speed, d.speed);
    r.thresholdDb = FiniteOr(s.thresholdDb, d.thresholdDb);
    r.maxBoostDb = FiniteOr(s.maxBoostDb, d.maxBoostDb);
    r.maxCutDb = FiniteOr(s.maxCutDb, d.maxCutDb);
    for (int b = 0; b < 4; ++b) {
        auto& m = r.macroBands[b];
        const auto& dm = d.macroBands[b];
        m.freqHz = FiniteOr(m.freqHz, dm.freqHz);
        m.targetDb = FiniteOr(m.targetDb, dm.targetDb);
        m.maxBoostDb = FiniteOr(m.maxBoostDb, dm.maxBoostDb);
        m.maxCutDb = FiniteOr(m.maxCutDb, dm.maxCutDb);
    }
    r.hpFreqHz = FiniteOr(s.hpFreqHz, d.hpFreqHz);
    r.lpFreqHz = FiniteOr(s.lpFreqHz, d.lpFreqHz);
    r.outputDb = FiniteOr(s.outputDb, d.outputDb);
    r.tiltDbPerOct = FiniteOr(s.tiltDbPerOct, d.tiltDbPerOct);
    r.rangeLowHz = FiniteOr(s.rangeLowHz, d.rangeLowHz);
    r.rangeHighHz = FiniteOr(s.rangeHighHz, d.rangeHighHz);
    for (int k = 0; k < 4; ++k) {
        auto& p = r.preEqBands[k];
        const auto& dp = d.preEqBands[k];
        p.freqHz = FiniteOr(p.freqHz, dp.freqHz);
        p.gainDb = FiniteOr(p.gainDb, dp.gainDb);
        p.q = FiniteOr(p.q, dp.q);
    }
    r.preEqRespect = FiniteOr(s.preEqRespect, d.preEqRespect);
    return r;
}

void MatchEngine::Prepare(double sampleRate) {
    // Hosts never send a rate that is not positive and finite, but it must not reach a division.
    const double fs = UsableSampleRate(sampleRate);
    mSampleRate = fs;

    for (int i = 0; i < kBandCount; ++i) {
        const double fc = kBandCentresHz[i];
        mBandEnabled[i] = BandEnabledAt(i, fs);
        // A disabled band keeps what an earlier Prepare left in these tables, so check
        // mBandEnabled before using a result built from them.
        if (!mBandEnabled[i]) continue;
        const BiquadCoeffs bp = DesignBandPass(fc, kBandQ, fs);
        mAnalysisStage1[i].c = bp;
        mAnalysisStage2[i].c = bp;
        const double w0 = 2.0 * std::numbers::pi * fc / fs;
        mPeakShape[i] = {std::cos(w0), std::sin(w0) / (2.0 * kBandQ)};
        mBandPoint[i] = UnitCirclePoint::At(fc, fs);
        // 31 points a sixth of an octave apart, 2.5 octaves to each side: for a 1 kHz centre,
        // about 177 Hz to 5.66 kHz.
        for (int k = -15; k <= 15; ++k) {
            const double f = fc * std::pow(2.0, k / 6.0);
            SubPoint& p = mSubPoints[i][k + 15];
            // A point too close to Nyquist keeps weight 0 and drops out of the sums; tangent 1
            // keeps the division by it finite.
            p = {1, 0};
            if (0.49 * fs > f) {
                const double power = std::pow(10.0, bp.MagnitudeDb(f, fs) / 10.0);
                // Squared because the band-pass runs as two identical stages in series.
                p = {std::tan(std::numbers::pi * f / fs), power * power};
            }
        }
    }

    // Needs the peak shapes and band points from the loop above.
    BuildInteractionMatrix();
    UpdateBandNormalisation();

    mGateCoef = mOutputGainCoef = 1.0 - std::exp(-1.0 / (0.01 * fs));
    mBandPowerCoef = 1.0 - std::exp(-1.0 / (0.015 * fs));
    // Advances once per tick, with a 2 s time constant; the three coefficients above are per
    // sample.
    mFloorCoef = 1.0 - std::exp(-static_cast<double>(kTickSamples) / (2.0 * fs));

    mDelayTicks = static_cast<int32_t>(std::clamp(TicksFromSeconds(fs, 0.05), 1.0, double(kHistoryRows - 1)));
    mSettleTicks = static_cast<int32_t>(std::max(1.0, TicksFromSeconds(fs, 0.015)));

    // Zero marks the filters as undesigned, so UpdateDerived jumps to the target corners instead
    // of fading from a design made for the old rate. The pre-EQ flag below does the same for its
    // bands.
    mHpHz = 0;
    mPreEqInitialised = false;
    mHpLoss.freqHz = mLpLoss.freqHz = -1; // the sub-points changed
    mHighPass.mFadeStep = mLowPass.mFadeStep = 1.0 / (0.02 * fs);

    UpdateDerived();
    Reset();
}

void MatchEngine::ApplySettings(const EngineSettings& settings) {
    const EngineSettings s = WithFiniteFields(settings);
    // Must compare before mSettings is overwritten. The flag is only raised here, so a later
    // snapshot without a shelf change does not cancel it.
    for (int k = 0; k < 4; ++k)
        if (s.preEqBands[k].shelf != mSettings.preEqBands[k].shelf) mPreEqShelfChanged = true;
    mSettings = s;
    UpdateDerived();
}

void MatchEngine::UpdateDerived() {
    const EngineSettings& s = mSettings;
    const double fs = mSampleRate;

    // Adaptation time constant: 5.6 s at Speed 0 down to 0.16 s at full speed, geometric.
    const double speed = std::clamp(s.speed, 0.0, 1.0);
    // Speed 0.5 gives the geometric mean, sqrt(5.6 x 0.16) = 0.95 s.
    const double T = 5.6 * std::pow(0.16 / 5.6, speed);
    mBalanceCoef = 1.0 - std::exp(-kTickSamples / (fs * std::clamp(0.2 * T, 0.05, 0.4)));
    mGrowCoef = 1.0 - std::exp(-kTickSamples / (T * fs));
    // Gains shrink faster than they grow: 0.56 s against 5.6 s at Speed 0, and never quicker than
    // 0.1 s.
    mShrinkCoef = 1.0 - std::exp(-kTickSamples / (std::max(0.1, 0.1 * T) * fs));

    // Keeps every design below Nyquist.
    const double maxHz = 0.45 * fs;
    mHpTargetHz = ClampToBand(s.hpFreqHz, 10.0, maxHz);
    mLpTargetHz = ClampToBand(s.lpFreqHz, 10.0, maxHz);

    if (mHpHz <= 0) {
        mHpSlopeDb = s.hpSlope;
        mLpSlopeDb = s.lpSlope;
        SetFilterFrequencies(mHpTargetHz, mLpTargetHz);
    } else if (s.hpSlope != mHpSlopeDb || s.lpSlope != mLpSlopeDb) {
        // The fade copies the running cascade, so it must start before SetFilterFrequencies
        // overwrites the coefficients. Each filter fades only if its own slope changed.
        if (s.hpSlope != mHpSlopeDb) mHighPass.StartCrossfade();
        if (s.lpSlope != mLpSlopeDb) mLowPass.StartCrossfade();
        mHpSlopeDb = s.hpSlope;
        mLpSlopeDb = s.lpSlope;
        // Redesigns at the current corners, not the targets, so a slope change does not make the
        // corner jump. A change of corner alone reaches neither branch and just moves the target.
        SetFilterFrequencies(mHpHz, mLpHz);
    }

    mOutputGainTarget = std::pow(10.0, s.outputDb / 20.0);

    for (int k = 0; k < 4; ++k) {
        const auto& band = s.preEqBands[k];
        // A band switched off becomes 0 dB at its own frequency and Q, so it flattens out rather
        // than vanishing.
        mPreEqTarget[k] = {ClampToBand(band.freqHz, 10.0, maxHz), band.on ? band.gainDb : 0.0,
                           std::clamp(band.q, 0.1, 20.0)};
    }
    if (!mPreEqInitialised) {
        for (int k = 0; k < 4; ++k) mPreEqCurrent[k] = mPreEqTarget[k];
        UpdatePreEqCoefficients();
        mPreEqInitialised = true;
    }

    BiquadCoeffs preEqDesigns[4];
    for (int k = 0; k < 4; ++k) {
        const PreEqValues& t = mPreEqTarget[k];
        // Designed from the targets, so the offsets below describe where the pre-EQ is heading,
        // not its present position.
        preEqDesigns[k] = DesignPreEqBand(k, t.freqHz, t.gainDb, t.q, s.preEqBands[k].shelf, fs);
    }

    const double rangeLo = std::min(s.rangeLowHz, s.rangeHighHz);
    const double rangeHi = std::max(s.rangeLowHz, s.rangeHighHz);

    for (int i = 0; i < kBandCount; ++i) {
        const double fc = kBandCentresHz[i];
        double exclusion = 1.0, boostCut = 0.0, cutCut = 0.0;
        for (int b = 0; b < 4; ++b) {
            const auto& m = s.macroBands[b];
            const double x = std::log2(fc / m.freqHz);
            const double bell = std::exp(-x * x / 0.98); // 0.7 octave standard deviation
            // An off band gives weight 0 at its centre and 1 - exp(-1 / 0.605) = 0.81 an octave
            // away; several off bands multiply.
            if (!m.on) exclusion *= 1.0 - std::exp(-x * x / 0.605); // 0.55 octave notch
            // The largest reduction wins, so overlapping bells do not add up, and starting from 0
            // means a macro limit above the global one cannot raise it. Global 12 dB with macro 4
            // dB leaves 4 dB at the centre and about 9.1 dB an octave away. This applies even when
            // the band is off.
            boostCut = std::max(boostCut, (s.maxBoostDb - m.maxBoostDb) * bell);
            cutCut = std::max(cutCut, (s.maxCutDb - m.maxCutDb) * bell);
        }
        mExclusionWeight[i] = exclusion;
        mBandMaxBoostDb[i] = s.maxBoostDb - boostCut;
        mBandMaxCutDb[i] = s.maxCutDb - cutCut;

        mRangeWeight[i] = RangeEdgeTaper(fc, rangeLo, rangeHi);

        mUserCurveDb[i] = UserCurveDb(s, fc);

        double loss = 0.0, preEq = 0.0;
        if (mBandEnabled[i]) {
            loss = FilterLossDb(i);
            if (s.preEqRespect != 0.0)
                for (int k = 0; k < 4; ++k)
                    if (mPreEqTarget[k].gainDb != 0.0) preEq += preEqDesigns[k].MagnitudeDb(mBandPoint[i]);
        }
        // The loss is zero or negative, so the target follows the filters down instead of asking
        // for what they remove.
        mTargetOffsetDb[i] = mUserCurveDb[i] + loss + s.preEqRespect * preEq;
    }
}

// Recomputes only when corner or slope differs from the cached key. The rate is not in the key,
// hence the reset in Prepare. It writes the cache although const, so calls on one engine must not
// overlap.
const MatchEngine::LossTerms& MatchEngine::FreshLossTerms(LossTerms& cache, bool highPass, double freqHz,
                                                        int32_t slopeDb) const {
    if (cache.freqHz == freqHz && cache.slopeDb == slopeDb) return cache;
    cache.freqHz = freqHz;
    cache.slopeDb = slopeDb;
    const double k = std::tan(std::numbers::pi * freqHz / mSampleRate);
    // The order the cascade is really designed with.
    const double order = SnapSlopeDbPerOct(slopeDb) / 6;
    for (int i = 0; i < kBandCount; ++i)
        for (int j = 0; j < kSubPointCount; ++j) {
            const double t = mSubPoints[i][j].tanWarp;
            // The inverse of the power gain: 2 at the corner (-3 dB). At 24 dB per octave, order
            // 4, a ratio of 2 gives 1 + 2^8 = 257, or -24.1 dB.
            cache.term[i][j] = 1.0 + std::pow(highPass ? k / t : t / k, 2.0 * order);
        }
    return cache;
}

double MatchEngine::FilterLossDb(int band) const {
    if (!mSettings.hpOn && !mSettings.lpOn) return 0.0;
    // Butterworth power law on the pre-warped axis, weighted by the band's own response.
    const LossTerms* hp = mSettings.hpOn ? &FreshLossTerms(mHpLoss, true, mHpTargetHz, mHpSlopeDb) : nullptr;
    const LossTerms* lp = mSettings.lpOn ? &FreshLossTerms(mLpLoss, false, mLpTargetHz, mLpSlopeDb) : nullptr;
    double sum = 0.0, total = 0.0;
    for (int j = 0; j < kSubPointCount; ++j) {
        double h = 1.0;
        if (hp) h = 1.0 / hp->term[band][j];
        if (lp) h = h / lp->term[band][j];
        sum += mSubPoints[band][j].weight * h;
        total += mSubPoints[band][j].weight;
    }
    // The small constants keep the logarithm finite and give 0 dB when every weight is 0.
    return 10.0 * std::log10((sum + 1e-30) / (total + 1e-30));
}

// Entry (k, i) is the dB that band i's peak adds at centre k per dB of its gain. The inverse turns
// wanted levels at the centres into the gains that produce them together.
void MatchEngine::BuildInteractionMatrix() {
    double m[kBandCount][2 * kBandCount] = {};
    for (int k = 0; k < kBandCount; ++k) {
        for (int i = 0; i < kBandCount; ++i) {
            if (!mBandEnabled[k] || !mBandEnabled[i]) {
                // Identity rows and columns leave disabled bands uncoupled and the matrix
                // invertible.
                m[k][i] = k == i ? 1.0 : 0.0;
            } else {
                // A peak's dB response is only roughly proportional to its gain, so 6 dB serves as
                // the reference point.
                const BiquadCoeffs peak = DesignPeakFromShape(mPeakShape[i].cosW0, mPeakShape[i].alpha, 6.0);
                m[k][i] = peak.MagnitudeDb(mBandPoint[k]) / 6.0;
            }
        }
        m[k][kBandCount + k] = 1.0;
    }

    // Gauss-Jordan with partial pivoting; the matrix is diagonally dominant, so no pivot is zero.
    for (int c = 0; c < kBandCount; ++c) {
        int pivot = c;
        for (int r = c + 1; r < kBandCount; ++r)
            if (std::abs(m[r][c]) > std::abs(m[pivot][c])) pivot = r;
        if (pivot != c)
            for (int j = 0; j < 2 * kBandCount; ++j) std::swap(m[c][j], m[pivot][j]);
        // Copied first, because the loop overwrites m[c][c]; f below is copied for the same
        // reason.
        const double p = m[c][c];
        for (int j = 0; j < 2 * kBandCount; ++j) m[c][j] /= p;
        for (int r = 0; r < kBandCount; ++r) {
            if (r == c) continue;
            const double f = m[r][c];
            for (int j = 0; j < 2 * kBandCount; ++j) m[r][j] -= f * m[c][j];
        }
    }
    // The inverse is stored by row and by column; both copies must change together.
    for (int k = 0; k < kBandCount; ++k)
        for (int i = 0; i < kBandCount; ++i) mInverseInteraction[k][i] = mInverseByColumn[i][k] = m[k][kBandCount + i];
}

void MatchEngine::UpdateBandNormalisation() {
    const double fs = mSampleRate;
    // The result depends on the rate alone, so a repeated Prepare skips 4000 evaluations per band.
    if (mNormSampleRate == fs) return;
    mNormSampleRate = fs;
    constexpr int kPoints = 4000;
    const double lnLo = std::log(10.0);
    const double d = (std::log(0.499 * fs) - lnLo) / kPoints;
    for (int i = 0; i < kBandCount; ++i) {
        mBandNormDb[i] = 0.0;
        if (!mBandEnabled[i]) continue;
        const BiquadCoeffs bp = DesignBandPass(kBandCentresHz[i], kBandQ, fs);
        double sum = 0.0;
        for (int j = 0; j < kPoints; ++j) {
            // Midpoint rule over ln f from 10 Hz to 0.499 fs, which weights each octave equally.
            const double power = std::pow(10.0, bp.MagnitudeDb(std::exp(lnLo + (j + 0.5) * d), fs) / 10.0);
            sum += power * power * d;
        }
        mBandNormDb[i] = 10.0 * std::log10(sum);
    }
}

// Set the slopes before calling, since both designs read them. SetDesign keeps the section states,
// so the filters run on through a corner move.
void MatchEngine::SetFilterFrequencies(double hpHz, double lpHz) {
    mHpHz = hpHz;
    mLpHz = lpHz;
    mHighPass.SetDesign(DesignButterworthCascade(true, hpHz, mHpSlopeDb, mSampleRate));
    mLowPass.SetDesign(DesignButterworthCascade(false, lpHz, mLpSlopeDb, mSampleRate));
}

} // namespace alvemorne
