// alvemorne-render --screenshot after a run shows that run: the meters stand at the levels the
// last audio left (bar at the average, line at the held peak, a number in the readout), and the
// knobs and the band strip show the values set for the run, at scales 1 and 2.
#include "Subprocess.h"
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using alvemorne::test::RunProgram;

struct Image {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* At(int x, int y) const { return &rgba[(size_t(y) * size_t(w) + size_t(x)) * 4]; }
};

bool ReadPng(const std::string& path, Image& img) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGBA;
    img.w = int(image.width);
    img.h = int(image.height);
    img.rgba.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, img.rgba.data(), 0, nullptr) != 0;
}

bool Accentish(const uint8_t* p) { return p[1] > 120 && p[1] > p[0] + 60 && p[1] > p[2] + 30; }
bool Bright(const uint8_t* p) { return p[0] > 150 && p[1] > 150 && p[2] > 150; }

// Height on a meter track (y 344 at +6 dB to 436 at -54 dB) of a level.
double MeterY(double db) { return 436 - 92 * (db + 54) / 60; }

TEST(RenderScreenshot, ShowsTheMetersAndValuesOfTheRun) {
    alvemorne::test::TempDataHome data;
    data.TurnUpdatesOff();
    const std::string wav = data.File("in.wav"), out = data.File("out.wav");
    // A 1 kHz sine with a peak of 0.25 (-12.04 dB) and an average of -15.05 dB; with Amount 0 the
    // band gains stay at 0 dB, so the output is the input through Output (-6 dB).
    ASSERT_EQ(RunProgram({ALVEMORNE_SOX, "-n", "-r", "48000", "-c", "2", "-b", "24", wav, "synth", "3", "sine", "1000",
                          "vol", "0.25"})
                  .exitCode,
              0);
    for (int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        const std::string shot = data.File("shot" + std::to_string(scale) + ".png");
        ASSERT_EQ(RunProgram({ALVEMORNE_RENDER, "--set", "Amount=0", "--set", "Output=-6", "--set", "HP Freq=60",
                              "--screenshot", shot, "--scale", std::to_string(scale), wav, out})
                      .exitCode,
                  0);
        Image img;
        ASSERT_TRUE(ReadPng(shot, img));
        ASSERT_EQ(img.w, 720 * scale);
        auto at = [&](double x, double y) { return img.At(int(std::floor(x * scale)), int(std::floor(y * scale))); };
        // Base-unit heights in y0..y1 at x where pred holds.
        auto column = [&](double x, double y0, double y1, bool (*pred)(const uint8_t*)) {
            std::vector<double> ys;
            for (int y = int(y0 * scale); y < int(y1 * scale); ++y)
                if (pred(img.At(int(x * scale), y))) ys.push_back(double(y) / scale);
            return ys;
        };

        struct Meter {
            const char* name;
            double cx, left, right, peakDb, averageDb;
        };
        for (const Meter& m :
             {Meter{"input", 65, 18, 92, -12.04, -15.05}, Meter{"output", 662, 640, 704, -18.06, -21.07}}) {
            const std::vector<double> bar = column(m.cx, 344, 436, Accentish);
            ASSERT_FALSE(bar.empty()) << m.name;
            EXPECT_NEAR(bar.front(), MeterY(m.averageDb), 1.5) << m.name << " bar top";
            const std::vector<double> line = column(m.cx, 344, 436, Bright);
            ASSERT_FALSE(line.empty()) << m.name;
            double mean = 0;
            for (double y : line) mean += y / double(line.size());
            EXPECT_NEAR(mean, MeterY(m.peakDb), 1.5) << m.name << " peak line";
            // The readout holds a number ("-12.0 dB", about 44 units wide), not "-inf" (17).
            double first = 1e9, last = -1e9;
            for (int x = int(m.left * scale); x < int(m.right * scale); ++x)
                for (int y = int(330 * scale); y < int(343 * scale); ++y)
                    if (Bright(img.At(x, y))) {
                        first = std::min(first, double(x) / scale);
                        last = std::max(last, double(x) / scale);
                    }
            EXPECT_GT(last - first, 30) << m.name << " readout";
        }

        // Amount 0: a one-sided knob at its minimum shows no accent arc; Output -6 dB: the arc
        // runs left of the top only. Points on the knobs' tracks (radius 36 and 26).
        auto onArc = [&](double cx, double cy, double radius, double degrees) {
            const double a = degrees * M_PI / 180;
            return at(cx + radius * std::sin(a), cy - radius * std::cos(a));
        };
        for (int d = -130; d <= 130; d += 10) EXPECT_FALSE(Accentish(onArc(172, 366, 36, d))) << "Amount at " << d;
        EXPECT_TRUE(Accentish(onArc(618, 374, 26, -15)));
        EXPECT_FALSE(Accentish(onArc(618, 374, 26, 15)));
        // HP at 60 Hz: its handle at 118 + 242 ln(3) / ln(50) on the strip.
        const double hx = 118 + 242 * std::log(3.0) / std::log(50.0);
        EXPECT_TRUE(Bright(at(hx, 481)));
        EXPECT_FALSE(Bright(at(hx - 12, 481)));
    }
}

} // namespace
