// Decoding real WAV, AIFF, FLAC and MP3 files, compared with independent decoders, and the
// bounds on what is read and kept.
#include "AudioFileFixture.h"
#include "ReferenceAudio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

namespace alvemorne {
namespace {

using test::AudioFileTest;
using test::MeanOfChannels;
using test::Quote;
using test::ReadRawFloats;

// A second of different noise in each of the first three channels; sox -R keeps it repeatable.
constexpr const char* kNoise = "synth 1 pinknoise brownnoise whitenoise gain -3";

// The command writes the file as made, whose extension tells sox which format to write, and the
// test then renames it to name. The two can therefore disagree: aiff-inside.wav is written as
// made.aiff and reaches the reader with a .wav name. The fields channels and rate must match the
// command, since the reader has to report exactly these values.
struct DecodeCase {
    const char* name;    // the file name the reader sees
    const char* made;    // the file the command writes, as {made}
    const char* command; // {out} is {dir}/{made}
    int channels;
    double rate;
    bool mp3; // lossy: compared with lame's own decoder, aligned, with a tolerance
};

// The rows slowest, fastest and widest sit on the accepted edges of 8000 Hz, 768000 Hz and 256
// channels; the failure tests use 7999, 768001 and 257. Two of them last 0.05 s to stay small,
// which still gives 38400 frames at 768000 Hz and 400 frames at 8000 Hz.
const DecodeCase kDecodeCases[] = {
    {"mono16.wav", "made.wav", "{sox} -R -n -r 44100 -c 1 -b 16 {out} {noise}", 1, 44100, false},
    {"Song.WAV", "made.wav", "{sox} -R -n -r 48000 -c 2 -b 16 {out} {noise}", 2, 48000, false},
    {"take24.wave", "made.wav", "{sox} -R -n -r 48000 -c 2 -b 24 {out} {noise}", 2, 48000, false},
    {"float.wav", "made.wav", "{sox} -R -n -r 44100 -c 2 -e floating-point -b 32 {out} {noise}", 2, 44100, false},
    {"three.wav", "made.wav", "{sox} -R -n -r 32000 -c 3 -b 16 {out} {noise}", 3, 32000, false},
    {"sixtyfour.wav", "made.w64", "{sox} -R -n -r 22050 -c 2 -b 16 {out} {noise}", 2, 22050, false},
    {"rf64.wav", "made.wav",
     "{sox} -R -n -r 44100 -c 2 -b 16 {dir}/src.wav {noise} && {python} {scripts}/make_rf64.py {dir}/src.wav {out}", 2,
     44100, false},
    {"mix.aiff", "made.aiff", "{sox} -R -n -r 44100 -c 2 -b 16 {out} {noise}", 2, 44100, false},
    {"mono24.aif", "made.aif", "{sox} -R -n -r 96000 -c 1 -b 24 {out} {noise}", 1, 96000, false},
    {"take.AIFC", "made.aifc", "{sox} -R -n -r 44100 -c 2 -b 16 {out} {noise}", 2, 44100, false},
    {"aiff-inside.wav", "made.aiff", "{sox} -R -n -r 44100 -c 1 -b 16 {out} {noise}", 1, 44100, false},
    {"x.FLAC", "made.flac",
     "{sox} -R -n -r 44100 -c 2 -b 16 {dir}/src.wav {noise} && {flac} -s -o {out} {dir}/src.wav", 2, 44100, false},
    {"hires.flac", "made.flac",
     "{sox} -R -n -r 96000 -c 1 -b 24 {dir}/src.wav {noise} && {flac} -s -o {out} {dir}/src.wav", 1, 96000, false},
    {"Gr\xC3\xB6\xC3\x9F" "e \xE2\x80\x93 Mix.wav", "made.wav", "{sox} -R -n -r 44100 -c 2 -b 16 {out} {noise}", 2,
     44100, false},
    {"slowest.wav", "made.wav", "{sox} -R -n -r 8000 -c 1 -b 16 {out} {noise}", 1, 8000, false},
    {"fastest.wav", "made.wav", "{sox} -R -n -r 768000 -c 1 -b 16 {out} synth 0.05 pinknoise gain -3", 1, 768000, false},
    {"widest.wav", "made.wav", "{sox} -R -n -r 8000 -c 256 -b 16 {out} synth 0.05 pinknoise gain -3", 256, 8000, false},
    {"tune.mp3", "made.mp3", "{sox} -R -n -r 44100 -c 2 -b 16 {dir}/src.wav {noise} && {lame} --quiet {dir}/src.wav {out}",
     2, 44100, true},
    {"Voice.MP3", "made.mp3",
     "{sox} -R -n -r 22050 -c 1 -b 16 {dir}/src.wav {noise} && {lame} --quiet {dir}/src.wav {out}", 1, 22050, true},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// DecodeCase. Without it a failing case is shown as the raw bytes of the struct.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

// Fills in only the two placeholders that belong to this table. Others, such as {sox} and {dir},
// stay in the text that is handed to Run.
std::string Expand(std::string command, const DecodeCase& c) {
    const auto replace = [&](std::string_view key, std::string_view value) {
        // The search resumes behind the inserted value, so a value that contained its own key
        // could not be replaced again without end.
        for (size_t at = command.find(key); at != std::string::npos; at = command.find(key, at + value.size()))
            command.replace(at, key.size(), value);
    };
    replace("{noise}", kNoise);
    // For made.wav this yields {dir}/made.wav, still with the {dir} placeholder in it.
    replace("{out}", std::string("{dir}/") + c.made);
    return command;
}

// Largest difference between a and b shifted by `offset` samples, over their overlap.
double MaxDifference(const std::vector<float>& a, const std::vector<float>& b, long offset, size_t count) {
    double worst = 0.0;
    for (size_t n = 0; n < count; ++n) {
        // The index is computed as a signed number because the offset may be negative: n = 0 with
        // offset -2304 gives -2304. The test for j < 0 has to come before the cast to size_t,
        // which would turn it into a huge index.
        const long j = static_cast<long>(n) + offset;
        // Pairs that fall outside either vector are skipped, so with no overlap at all the result
        // is 0. Callers must check the lengths themselves before they take a small result as
        // agreement.
        if (j < 0 || static_cast<size_t>(j) >= b.size() || n >= a.size()) continue;
        worst = std::max(worst, std::abs(double{a[n]} - b[static_cast<size_t>(j)]));
    }
    return worst;
}

// Joins the fixture that runs the tools and supplies the paths with a GoogleTest parameter, so
// each row of kDecodeCases runs as a test of its own.
class DecodeTest : public AudioFileTest, public ::testing::WithParamInterface<DecodeCase> {};

// Both sides decode the same bytes. The independent decoder reads the file under its made name and
// its channels are averaged; the file is then renamed and read by LoadReferenceAudio. Lossless
// formats must agree sample by sample, while MP3 is first aligned by a search over offsets.
TEST_P(DecodeTest, MonoMixAgreesWithAnIndependentDecoder) {
    const DecodeCase& c = GetParam();
    ASSERT_TRUE(Run(Expand(c.command, c)));
    const std::string made = Path(c.made);

    std::vector<float> reference;
    // For MP3 lame does the decoding, and sox only reads the samples of the resulting WAV file.
    if (c.mp3) {
        ASSERT_TRUE(Run("{lame} --quiet --decode " + Quote(made) + " {dir}/lame.wav"));
        reference = SoxSamples(Path("lame.wav"));
    } else {
        reference = SoxSamples(made);
    }
    // The reference is interleaved and becomes one value per frame: a second of three.wav is 96000
    // samples and 32000 means.
    const std::vector<float> expected = MeanOfChannels(reference, c.channels);
    // Two empty results would have equal sizes and a difference of 0, so an empty reference must
    // stop the test here.
    ASSERT_FALSE(expected.empty()) << c.name;

    // The rename must follow the reference decoding, because sox also goes by the extension when
    // it reads, and because made no longer exists afterwards.
    const std::string path = Path(c.name);
    std::filesystem::rename(made, path);
    ReferenceAudio audio;
    // The marker text shows that a successful load does not write to error.
    std::string error = "untouched";
    ASSERT_TRUE(LoadReferenceAudio(path, audio, error, kReferenceMaxSeconds)) << c.name << ": " << error;
    EXPECT_EQ(error, "untouched") << c.name;
    EXPECT_EQ(audio.mSampleRate, c.rate) << c.name;
    EXPECT_EQ(audio.mChannels, c.channels) << c.name;

    if (!c.mp3) {
        // The sizes must be compared first: MaxDifference skips samples past the end, so a
        // truncated result would otherwise go unnoticed.
        ASSERT_EQ(audio.mSamples.size(), expected.size()) << c.name;
        // One step of 16-bit audio is 1/32768, about 3.1e-5, and half of that after averaging two
        // channels. In a mono or stereo file a single wrong step is thus well above the tolerance.
        EXPECT_LE(MaxDifference(audio.mSamples, expected, 0, expected.size()), 1e-6) << c.name;
        return;
    }
    // mpg123 and lame's decoder may place the encoder delay differently and round to 16 bits.
    const long kSearch = 2304;
    // More than 6912 samples guarantee that the unsigned subtraction of 4608 below cannot wrap,
    // and that the search has enough samples to compare. At offset -2304 the first 2304 of the
    // 4096 pairs are skipped and 1792 remain.
    ASSERT_GT(expected.size(), 3 * static_cast<size_t>(kSearch)) << c.name;
    EXPECT_LE(std::abs(static_cast<long>(audio.mSamples.size()) - static_cast<long>(expected.size())), kSearch) << c.name;
    // Leaves out 4608 samples so that the shifted index stays inside expected: at offset 2304 the
    // last one used is size - 2305.
    const size_t window = expected.size() - 2 * kSearch;
    long best = 0;
    double bestDifference = 1e9;
    // Tries 4609 offsets on the first 4096 samples only, about 19 million comparisons. Just the
    // winner is checked over the whole window.
    for (long offset = -kSearch; offset <= kSearch; ++offset) {
        const double d = MaxDifference(audio.mSamples, expected, offset, 4096);
        if (d < bestDifference) bestDifference = d, best = offset;
    }
    // The tolerance of 2e-4 is about 6.5 steps of 16-bit audio.
    EXPECT_LE(MaxDifference(audio.mSamples, expected, best, window), 2e-4) << c.name << " at offset " << best;
}

// The generator names each test after its file instead of its index. The names must be unique
// within the suite, so two file names may not differ in punctuation alone.
INSTANTIATE_TEST_SUITE_P(Formats, DecodeTest, ::testing::ValuesIn(kDecodeCases),
                         [](const ::testing::TestParamInfo<DecodeCase>& info) {
                             std::string label;
                             // GoogleTest accepts only letters, digits and underscores here, so
                             // mono16.wav becomes mono16_wav. Each byte of a multi-byte character
                             // is handled on its own, and the cast is needed because std::isalnum
                             // is undefined for negative char values.
                             for (const char ch : std::string_view(info.param.name))
                                 label += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return label;
                         });

// The field lengthKnown selects the stricter memory check: only with a stated frame count can the
// vector be reserved at its final size.
struct CapCase {
    const char* label;
    const char* name;
    const char* command; // writes {dir}/<name> from {dir}/src.wav, 3 s at 44.1 kHz stereo
    double maxSeconds;
    bool lengthKnown; // the container states its exact frame count
};

// The rows share one directory. cp overwrites capped.wav, but flac refuses to replace an existing
// output file unless forced, so a further FLAC row written with -o needs its own name.
const CapCase kCapCases[] = {
    {"WAV, 1 s", "capped.wav", "cp {dir}/src.wav {dir}/capped.wav", 1.0, true},
    {"WAV, 0.25 s", "capped.wav", "cp {dir}/src.wav {dir}/capped.wav", 0.25, true},
    {"WAV, fraction of a frame", "capped.wav", "cp {dir}/src.wav {dir}/capped.wav", 1.00001, true},
    {"FLAC, 1.5 s", "capped.flac", "{flac} -s -o {dir}/capped.flac {dir}/src.wav", 1.5, true},
    // Encoded to a pipe, the stream cannot go back to write its length.
    {"FLAC of unknown length, 1.5 s", "stream.flac",
     "{sox} {dir}/src.wav -t raw - | {flac} -s --force-raw-format --endian=little --sign=signed --channels=2 "
     "--bps=16 --sample-rate=44100 -c - 2>/dev/null > {dir}/stream.flac",
     1.5, false},
    {"MP3, 1 s", "capped.mp3", "{lame} --quiet {dir}/src.wav {dir}/capped.mp3", 1.0, true},
    {"MP3 without a length tag, 1 s", "untagged.mp3", "{lame} --quiet -t {dir}/src.wav {dir}/untagged.mp3", 1.0, false},
};

class ReferenceCap : public AudioFileTest {};

// Loads each file twice, once under the general limit, which is longer than its 3 s, and once
// under the row's cap. The capped samples must be an exact prefix of the whole ones.
TEST_F(ReferenceCap, OnlyTheFirstMaxSecondsAreKeptAndNoMoreIsReserved) {
    ASSERT_TRUE(Run("{sox} -R -n -r 44100 -c 2 -b 16 {dir}/src.wav synth 3 pinknoise brownnoise"));
    for (const CapCase& c : kCapCases) {
        ASSERT_TRUE(Run(c.command)) << c.label;
        // New objects for each row, because a vector can keep its capacity when refilled, and the
        // capacity checks would then measure an earlier row.
        ReferenceAudio whole, capped;
        std::string error;
        ASSERT_TRUE(LoadReferenceAudio(Path(c.name), whole, error, kReferenceMaxSeconds)) << c.label << ": " << error;
        ASSERT_TRUE(LoadReferenceAudio(Path(c.name), capped, error, c.maxSeconds)) << c.label << ": " << error;

        // The cast drops a partial frame: 1.00001 s is 44100.441 frames and keeps 44100, while
        // 0.25 s keeps 11025.
        const size_t limit = static_cast<size_t>(44100 * c.maxSeconds);
        ASSERT_EQ(capped.mSamples.size(), limit) << c.label;
        EXPECT_LE(capped.mSamples.capacity(), limit) << c.label;
        EXPECT_TRUE(std::equal(capped.mSamples.begin(), capped.mSamples.end(), whole.mSamples.begin())) << c.label;
        // A stated length is reserved once, without the doubling of a growing vector.
        if (c.lengthKnown) {
            EXPECT_EQ(whole.mSamples.capacity(), whole.mSamples.size()) << c.label;
        }
    }
}

// The silence comes first so that a single non-zero sample reveals a read from the wrong part. The
// option -D turns off sox's dither, which could otherwise put noise into the silence.
TEST_F(ReferenceCap, TenMinuteFilesAreReadForTheirFirst480SecondsOnly) {
    // 480 s of silence, then two minutes of noise, at 8 kHz to stay small.
    ASSERT_TRUE(Run("{sox} -D -n -r 8000 -c 1 -b 16 {dir}/quiet.wav trim 0 480 && "
                    "{sox} -R -n -r 8000 -c 1 -b 16 {dir}/loud.wav synth 120 whitenoise gain -6 && "
                    "{sox} {dir}/quiet.wav {dir}/loud.wav {dir}/long.wav && {flac} -s -o {dir}/long.flac {dir}/long.wav"));
    for (const char* name : {"long.wav", "long.flac"}) {
        ReferenceAudio audio;
        std::string error;
        ASSERT_TRUE(LoadReferenceAudio(Path(name), audio, error, kReferenceMaxSeconds)) << name << ": " << error;
        // This is 3,840,000 frames out of the 4,800,000 in the file.
        ASSERT_EQ(audio.mSamples.size(), 480u * 8000u) << name;
        EXPECT_LE(audio.mSamples.capacity(), 480u * 8000u) << name;
        EXPECT_TRUE(std::all_of(audio.mSamples.begin(), audio.mSamples.end(), [](float s) { return s == 0.0f; }))
            << name << ": the kept part must be the silent first 480 s";

        // The file does go on: a second more reaches the noise.
        ASSERT_TRUE(LoadReferenceAudio(Path(name), audio, error, 481.0)) << name;
        // With a limit of 481 s the last 8000 samples are the second after the silence.
        EXPECT_TRUE(std::any_of(audio.mSamples.end() - 8000, audio.mSamples.end(), [](float s) { return s != 0.0f; }))
            << name;
    }
}

// Calls the mixing function directly on interleaved frames, without a file or a decoder.
TEST(AppendMonoMix, AppendsTheMeanOfEachFrameSummedInDouble) {
    struct Case {
        const char* label;
        std::vector<float> frames;
        int32_t channels;
        std::vector<float> appended;
    };
    const Case cases[] = {
        {"mono is copied", {0.5f, -0.25f, 1.0f}, 1, {0.5f, -0.25f, 1.0f}},
        {"stereo is averaged", {1.0f, 0.0f, -0.5f, 0.5f, 0.25f, 0.75f}, 2, {0.5f, 0.0f, 0.5f}},
        {"opposite channels cancel exactly", {0.3f, -0.3f, -0.7f, 0.7f}, 2, {0.0f, 0.0f}},
        // In float 16777216 + 1 rounds back to 16777216 and the frame would read 0.
        {"three channels summed in double", {16777216.0f, 1.0f, -16777216.0f}, 3, {static_cast<float>(1.0 / 3.0)}},
        {"no channels append nothing", {1.0f, 2.0f}, 0, {}},
        {"a negative count appends nothing", {1.0f, 2.0f}, -2, {}},
    };
    for (const Case& c : cases) {
        std::vector<float> samples = {9.0f}; // appended to, never replaced
        // With no valid channel count one frame is still announced, so that an empty result comes
        // from the channel count and not from a frame count of 0. It also avoids dividing by 0.
        const size_t frameCount = c.channels > 0 ? c.frames.size() / static_cast<size_t>(c.channels) : 1;
        AppendMonoMix(c.frames.data(), frameCount, c.channels, samples);
        std::vector<float> expected = {9.0f};
        expected.insert(expected.end(), c.appended.begin(), c.appended.end());
        // Compared exactly; the leading 9 shows that earlier samples survive.
        EXPECT_EQ(samples, expected) << c.label;
    }
}

} // namespace
} // namespace alvemorne
