// Input for the benchmarks that behaves like real audio: it never repeats, so every band level,
// gate decision and gain the engine derives from it keeps moving as it does on a user's
// material (a buffer played again and again would make every tick repeat exactly).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

namespace alvemorne::bench {

enum class Signal { kPink, kMusic };

inline const char* SignalName(Signal s) { return s == Signal::kPink ? "pink" : "music"; }

// Stereo pink noise (Voss-McCartney: octave rows of held random values, one row renewed per
// sample) and a music-like signal: notes with harmonics and decays, a bass line, kick and
// hi-hat, phrases that swell and fade. Deterministic from its seed; a fresh block every call.
class SignalSource {
public:
    SignalSource(Signal kind, uint64_t seed, double sampleRate) : mKind(kind), mRng(seed), mFs(sampleRate) {}

    // Fills nFrames of both channels.
    void Fill(double* left, double* right, int nFrames) {
        for (int n = 0; n < nFrames; ++n) {
            if (mKind == Signal::kPink) {
                left[n] = Pink(mPink[0]);
                right[n] = Pink(mPink[1]);
            } else {
                Music(left[n], right[n]);
            }
        }
    }

private:
    struct PinkState {
        double rows[16] = {};
        double sum = 0;
        uint32_t counter = 0;
    };
    // A note of six harmonics, each a rotating phasor (cheap enough to make minutes of input).
    struct Voice {
        double re[6] = {}, im[6] = {}, c[6] = {}, s[6] = {}, weight[6] = {};
        double amp = 0, decay = 1, pan = 0.5;
        int age = 0;
    };

    double Uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(mRng); }

    double Pink(PinkState& p) {
        // The row whose bit flips (the lowest set bit of the counter) gets a new value.
        ++p.counter;
        const int row = std::min(15, __builtin_ctz(p.counter));
        const double v = mWhite(mRng);
        p.sum += v - p.rows[row];
        p.rows[row] = v;
        return 0.05 * (p.sum + mWhite(mRng));
    }

    void Music(double& left, double& right) {
        if (--mUntilNote <= 0) StartNote();
        if (--mUntilBeat <= 0) {
            mUntilBeat = static_cast<int>(mBeat * mFs);
            mKickAge = 0;
        }
        if (mUntilBeat == static_cast<int>(mBeat * mFs / 2)) mHatAge = 0;
        double l = 0, r = 0;
        for (Voice& v : mVoices) {
            if (v.amp < 1e-5) continue;
            double x = 0;
            for (int h = 0; h < 6; ++h) {
                x += v.im[h] * v.weight[h];
                const double re = v.re[h] * v.c[h] - v.im[h] * v.s[h];
                v.im[h] = v.re[h] * v.s[h] + v.im[h] * v.c[h];
                v.re[h] = re;
            }
            const double attack = v.age < 0.02 * mFs ? 1 - std::exp(-v.age / (0.004 * mFs)) : 1.0;
            x *= v.amp * attack;
            v.amp *= v.decay;
            ++v.age;
            l += x * (1 - v.pan);
            r += x * v.pan;
        }
        const double tk = mKickAge++ / mFs;
        const double kick = tk < 0.3 ? std::sin(2 * std::numbers::pi * (50 * tk + 2.4 * (1 - std::exp(-tk / 0.03)))) * std::exp(-tk / 0.12) : 0;
        const double th = mHatAge++ / mFs;
        const double noise = mWhite(mRng);
        const double hat = th < 0.05 ? (noise - mLastNoise) * std::exp(-th / 0.01) : 0;
        mLastNoise = noise;
        mPhrase += 2 * std::numbers::pi / (7.3 * mFs);
        const double swell = 0.6 + 0.4 * std::sin(mPhrase);
        left = 0.3 * swell * (l + 0.8 * kick + 0.05 * hat);
        right = 0.3 * swell * (r + 0.8 * kick + 0.06 * hat);
    }

    void StartNote() {
        static constexpr int kScale[] = {0, 2, 3, 5, 7, 8, 10};
        Voice& v = mVoices[mNextVoice];
        mNextVoice = (mNextVoice + 1) % 8;
        const int degree = kScale[std::uniform_int_distribution<int>(0, 6)(mRng)];
        const int octave = std::uniform_int_distribution<int>(0, 3)(mRng);
        const double freq = 55.0 * std::pow(2.0, degree / 12.0 + octave);
        for (int h = 0; h < 6; ++h) {
            const double w = 2 * std::numbers::pi * freq * (h + 1) / mFs, phase = Uniform(0, 2 * std::numbers::pi);
            v.c[h] = std::cos(w);
            v.s[h] = std::sin(w);
            v.re[h] = std::cos(phase);
            v.im[h] = std::sin(phase);
            v.weight[h] = freq * (h + 1) < 0.45 * mFs ? 1 / ((h + 1) * (h + 1) * 0.5 + 0.5) : 0;
        }
        v.amp = Uniform(0.2, 0.6);
        v.decay = std::exp(-1.0 / (Uniform(0.1, 0.8) * mFs));
        v.pan = Uniform(0.2, 0.8);
        v.age = 0;
        mUntilNote = static_cast<int>(Uniform(0.08, 0.4) * mFs);
    }

    Signal mKind;
    std::mt19937_64 mRng;
    std::normal_distribution<double> mWhite{0.0, 1.0};
    double mFs;
    PinkState mPink[2];
    Voice mVoices[8];
    int mNextVoice = 0, mUntilNote = 0, mUntilBeat = 0, mKickAge = 1 << 20, mHatAge = 1 << 20;
    double mBeat = 0.52, mPhrase = 0, mLastNoise = 0;
};

// Blocks of a source, made ahead in batches: the benchmark loop stops its clock only once per
// batch to make the next one, so the generator's cost stays out of the figures.
class BlockFeed {
public:
    static constexpr int kBatchBlocks = 64;

    BlockFeed(Signal kind, uint64_t seed, double sampleRate, int blockFrames)
        : mSource(kind, seed, sampleRate), mFrames(blockFrames), mData(2, std::vector<double>(size_t(kBatchBlocks) * blockFrames)) {
        Refill();
    }

    bool BatchDone() const { return mNext == kBatchBlocks; }
    void Refill() {
        mSource.Fill(mData[0].data(), mData[1].data(), kBatchBlocks * mFrames);
        mNext = 0;
    }
    // The next block's two channel pointers.
    double** Next() {
        mPtr[0] = mData[0].data() + size_t(mNext) * mFrames;
        mPtr[1] = mData[1].data() + size_t(mNext) * mFrames;
        ++mNext;
        return mPtr;
    }

private:
    SignalSource mSource;
    int mFrames;
    std::vector<std::vector<double>> mData;
    double* mPtr[2] = {};
    int mNext = 0;
};

} // namespace alvemorne::bench
