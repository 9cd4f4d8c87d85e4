// The tone display in the real module's editor: coloured pink noise runs through the bundle,
// then the module draws its editor offscreen (the screenshot tool message), and the pixels show
// the measured levels and the band gains where the published analysis puts them, the target
// line, the learning progress while learning, and the error after a failed reference file,
// at scales 1 and 2.
#include "AudioFileFixture.h"
#include "ModuleTestKit.h"
#include "ToneCurves.h"
#include "ToneDisplayTestKit.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using namespace alvemorne;
using namespace alvemorne::test;
using namespace alvemorne::plugin;
using alvemorne::testing::ToneDisplayKit;

constexpr double kTilt = 2; // dB/oct: a target line that rises across the plot

struct Shot {
    float scale = 1;
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    struct Px {
        int r, g, b;
    };
    Px At(float x, float y) const {
        const int ix = std::clamp(int(std::floor(x * scale)), 0, w - 1), iy = std::clamp(int(std::floor(y * scale)), 0, h - 1);
        const uint8_t* p = &rgba[(size_t(iy) * size_t(w) + size_t(ix)) * 4];
        return {p[0], p[1], p[2]};
    }
    // Brightest grey (smallest channel) in a box of base units.
    int Brightest(float x0, float y0, float x1, float y1) const {
        int best = 0;
        for (float y = y0; y <= y1; y += 0.5f)
            for (float x = x0; x <= x1; x += 0.5f) {
                const Px p = At(x, y);
                best = std::max(best, std::min({p.r, p.g, p.b}));
            }
        return best;
    }
};

bool ReadPng(const std::string& path, float scale, Shot& shot) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGBA;
    shot.rgba.resize(PNG_IMAGE_SIZE(image));
    shot.w = int(image.width);
    shot.h = int(image.height);
    shot.scale = scale;
    return png_image_finish_read(&image, nullptr, shot.rgba.data(), 0, nullptr) != 0;
}

float X(double hz) { return ToneDisplayKit::X(hz); }
float Y(double db) { return ToneDisplayKit::Y(db); }
float SpectrumY(double level) { return float(308 - 188 * std::clamp((level + 80) / 70, 0.0, 1.0)); }

class ToneDisplayModule : public AudioFileTest {
protected:
    void SetUp() override {
        plug = MakeAlvemorne();
        ASSERT_TRUE(plug);
        ASSERT_TRUE(plug->Prepare(48000, 512, true));
        SetPlain(*plug, kParamAmount, 100);
        SetPlain(*plug, kParamSpeed, 100);
        SetPlain(*plug, kParamAnalysisThreshold, -70);
        SetPlain(*plug, kParamTilt, kTilt);
    }

    // Seconds of a stereo file through the module in 512-frame blocks (from frame `from` on).
    void Play(const AudioData& audio, double seconds, size_t& from) {
        Blocks<double> b(2, 512);
        const size_t frames = size_t(audio.interleaved.size() / 2);
        for (int done = 0; done < int(seconds * 48000); done += 512) {
            for (int i = 0; i < 512; ++i) {
                const size_t f = (from + size_t(i)) % frames;
                b.in[0][size_t(i)] = audio.interleaved[2 * f];
                b.in[1][size_t(i)] = audio.interleaved[2 * f + 1];
            }
            from += 512;
            ASSERT_TRUE(b.Run(*plug));
        }
    }

    Shot Screenshot(float scale, const std::string& name) {
        const std::string path = Path(name);
        std::vector<uint8_t> data(sizeof scale + path.size());
        std::memcpy(data.data(), &scale, sizeof scale);
        std::memcpy(data.data() + sizeof scale, path.data(), path.size());
        std::vector<uint8_t> reply;
        EXPECT_TRUE(plug->SendToolMessage(kToolScreenshot, data, &reply));
        EXPECT_TRUE(reply.empty()) << std::string(reply.begin(), reply.end());
        Shot shot;
        EXPECT_TRUE(ReadPng(path, scale, shot)) << path;
        return shot;
    }

    std::unique_ptr<vst3host::Plugin> plug;
};

// The status row's right part, where the learning text ends.
constexpr float kStatusL = 490, kStatusR = 680, kStatusT = 118, kStatusB = 132;

// How far a shot's status row lies from the display alone drawn with this reading (mean of the
// channels' differences over the row).
double StatusRowDistance(const Shot& shot, const ToneDisplayControl::Reading& reading) {
    ToneDisplayKit k(shot.scale);
    k.reading = reading;
    for (float& v : k.reading.bandLevelDb) v = -120; // the spectrum stays far below the row
    k.Set(kParamTilt, kTilt);
    k.h.Draw();
    double sum = 0;
    int n = 0;
    for (float y = kStatusT; y < kStatusB; y += 1 / shot.scale)
        for (float x = kStatusL; x < kStatusR; x += 1 / shot.scale) {
            const Shot::Px a = shot.At(x, y);
            const auto b = k.h.Probe(x, y);
            sum += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
            ++n;
        }
    return sum / (3.0 * n);
}

int RedInStatusRow(const Shot& shot, float& leftmost) {
    int count = 0;
    leftmost = 1e9f;
    for (float y = kStatusT; y < kStatusB; y += 0.5f / shot.scale)
        for (float x = 30; x < 690; x += 0.5f / shot.scale) {
            const Shot::Px p = shot.At(x, y);
            if (p.r > 120 && p.g < 70 && p.b < 70) {
                ++count;
                leftmost = std::min(leftmost, x);
            }
        }
    return count;
}

TEST_F(ToneDisplayModule, ColouredPinkNoiseShowsWhereThePublishedAnalysisSays) {
    // Pink noise with a bass lift and a treble dip: the engine cuts the lows and lifts the highs.
    ASSERT_TRUE(Run("{sox} -R -n -r 48000 -c 2 {dir}/coloured.wav synth 12 pinknoise vol 0.05 bass +6 150 treble -6 6000"));
    AudioData audio;
    std::string error;
    ASSERT_TRUE(ReadAudioFile(Path("coloured.wav"), audio, error)) << error;
    size_t at = 0;
    Play(audio, 10, at);
    const ToolAnalysis a = ReadAnalysis(*plug);

    // Where the other layers run at each band centre, so a probe is taken only where the
    // spectrum's edge or the response has the column to itself.
    editor::ResponseKey key;
    for (int b = 0; b < kBandCount; ++b) key.bandGainDb[b] = float(a.appliedGainDb[b]);
    key.sampleRate = 48000;
    key.hpHz = 20;
    key.lpHz = 20000;
    key.hpSlopeDb = key.lpSlopeDb = 12;
    double response[editor::kCurvePoints];
    editor::ComputeResponseDb(key, response);
    const auto responseAt = [&](double hz) {
        const int i = std::clamp(int(std::lround(119 * std::log10(hz / 20) / 3)), 0, editor::kCurvePoints - 1);
        return response[i];
    };
    const double nodeHz[4] = {120, 300, 3000, 10000};
    const auto clear = [&](double hz, float y, bool targetToo = true) {
        const float x = X(hz);
        for (double grid : {50, 100, 200, 500, 1000, 2000, 5000, 10000})
            if (std::fabs(X(grid) - x) < 3) return false;
        const double target = targetToo ? double(Y(kTilt * std::log2(hz / 1000))) : -1000.0;
        for (double line : {210.0, 182.4, 237.6, 154.8, 265.2, double(Y(responseAt(hz))), target})
            if (std::fabs(line - y) < 7) return false;
        for (double n : nodeHz) {
            const float nx = X(n), ny = Y(kTilt * std::log2(n / 1000));
            if (std::fabs(nx - x) < 40 && y > ny - 32 && y < ny + 12) return false; // node and label
        }
        return y > 140 && y < 268;
    };

    for (float scale : {1.f, 2.f}) {
        const Shot shot = Screenshot(scale, scale == 1 ? "run-1x.png" : "run-2x.png");
        int spectrumProbes = 0, gainProbes = 0;
        for (int b = 1; b < 11; ++b) {
            const double hz = kBandCentresHz[b];
            const float x = X(hz);
            // Measured level: the spectrum fill starts at its edge.
            const float ys = SpectrumY(a.bandLevelDb[b]);
            if (clear(hz, ys)) {
                ++spectrumProbes;
                EXPECT_GE(shot.At(x, ys + 4).g, shot.At(x, ys - 4).g + 4)
                    << "band " << b << " level " << a.bandLevelDb[b] << " dB at y " << ys << ", scale " << scale;
            }
            // Applied gain: the response line through it, and the boost or cut area under it.
            const double r = responseAt(hz);
            if (std::fabs(r) > 2 && std::fabs(a.appliedGainDb[b]) > 1.5) {
                ++gainProbes;
                EXPECT_GT(shot.Brightest(x - 1, Y(r) - 2, x + 1, Y(r) + 2), 140) << "response line, band " << b;
                const Shot::Px area = shot.At(x, Y(r / 2));
                if (r > 0) {
                    EXPECT_GT(area.g, area.r + 25) << "boost area (accent), band " << b << ", scale " << scale;
                } else {
                    EXPECT_NEAR(area.r, area.g, 4) << "cut area (grey), band " << b << ", scale " << scale;
                    EXPECT_GT(area.r, 35) << "cut area, band " << b << ", scale " << scale;
                }
            }
        }
        EXPECT_GE(spectrumProbes, 2) << "scale " << scale;
        EXPECT_GE(gainProbes, 4) << "scale " << scale;
        // The target line (tilt 2 dB/oct) where nothing else runs.
        int targetProbes = 0;
        for (double hz : {25.0, 30.0, 40.0, 60.0, 70.0, 80.0, 160.0, 700.0, 1300.0, 4000.0, 7000.0, 13000.0, 16000.0, 18000.0}) {
            const float yt = Y(kTilt * std::log2(hz / 1000));
            if (!clear(hz, yt, false)) continue;
            ++targetProbes;
            EXPECT_GT(shot.Brightest(X(hz) - 3, yt - 1.5f, X(hz) + 3, yt + 1.5f), 100) << "target at " << hz << " Hz";
        }
        EXPECT_GE(targetProbes, 2) << "scale " << scale;
    }

    // A failed reference file: its error in red, clear of the tabs.
    ASSERT_TRUE(Run("{sox} -R -n -r 48000 -c 2 {dir}/short.wav synth 0.5 pinknoise vol 0.3"));
    const std::string shortPath = Path("short.wav");
    ASSERT_TRUE(plug->SendToolMessage(kToolLearnReference, std::vector<uint8_t>(shortPath.begin(), shortPath.end())));
    ASSERT_EQ(WaitForReferenceWorker(*plug).status, kReferenceFailed);
    for (float scale : {1.f, 2.f}) {
        float leftmost = 0;
        EXPECT_GT(RedInStatusRow(Screenshot(scale, "failed.png"), leftmost), 30) << "scale " << scale;
        EXPECT_GE(leftmost, 422 + 4) << "the error ends before the tabs, scale " << scale;
    }

    // Learning from the input: the progress, and the failure no longer shown.
    ASSERT_TRUE(plug->SendToolMessage(kToolLearnFromInput, {}));
    Play(audio, 1.5, at);
    for (float scale : {1.f, 2.f}) {
        const Shot shot = Screenshot(scale, "learning.png");
        const ToolAnalysis now = ReadAnalysis(*plug);
        ASSERT_TRUE(now.learning);
        ASSERT_GT(now.learnProgress, 0.2);
        ToneDisplayControl::Reading learning, balanced;
        learning.learning = true;
        learning.progress = float(now.learnProgress);
        const double same = StatusRowDistance(shot, learning), other = StatusRowDistance(shot, balanced);
        EXPECT_LT(same, 1.0) << "the row reads LEARNING " << int(now.learnProgress * 100 + 0.5) << "%, scale " << scale;
        EXPECT_GT(other, 4 * same + 1) << "and not the balanced target, scale " << scale;
        float leftmost = 0;
        EXPECT_EQ(RedInStatusRow(shot, leftmost), 0) << "scale " << scale;
    }
    Play(audio, 3, at);
    float leftmost = 0;
    EXPECT_EQ(RedInStatusRow(Screenshot(1, "learned.png"), leftmost), 0) << "learned: the old error stays away";
    EXPECT_TRUE(ReadAnalysis(*plug).targetPresent);
}

} // namespace
