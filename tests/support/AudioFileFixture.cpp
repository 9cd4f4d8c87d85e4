// Scratch folders and tool runs for the reference-file tests.
#include "AudioFileFixture.h"

#include <xmmintrin.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace alvemorne::test {

namespace {

// The search resumes behind the inserted value, so a value that contains the key is not expanded
// again and the loop ends. The key must not be empty.
void ReplaceAll(std::string& text, std::string_view key, const std::string& value) {
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
        text.replace(at, key.size(), value);
}

} // namespace

// A single quote cannot be escaped inside single quotes, so the string is closed, an escaped quote
// added and the string reopened: it's becomes 'it'\''s'.
std::string Quote(std::string_view text) {
    std::string quoted = "'";
    for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string AudioFileTest::Path(std::string_view name) const { return mDir.File(name); }

::testing::AssertionResult AudioFileTest::Run(std::string_view command, std::string* output) const {
    std::string line(command);
    // Values go in already quoted, so a command must not put quotes around a placeholder. The
    // shell joins a quoted folder with the plain text after it, as in {scripts}/band_balance.py.
    ReplaceAll(line, "{dir}", Quote(mDir.Path().string()));
    ReplaceAll(line, "{sox}", Quote(ALVEMORNE_TEST_SOX));
    ReplaceAll(line, "{lame}", Quote(ALVEMORNE_TEST_LAME));
    ReplaceAll(line, "{flac}", Quote(ALVEMORNE_TEST_FLAC));
    ReplaceAll(line, "{python}", Quote(ALVEMORNE_TEST_PYTHON));
    ReplaceAll(line, "{scripts}", Quote(ALVEMORNE_TEST_SCRIPTS));

    // The parentheses make the redirection cover the whole line, not just its last command.
    FILE* pipe = popen(("(" + line + ") 2>&1").c_str(), "r");
    if (!pipe) return ::testing::AssertionFailure() << "could not start: " << line;
    std::string text;
    char buffer[4096];
    // Reads to the end before pclose, so a command with much output can finish writing.
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    // This is a wait status, not the bare exit code: exit code 1 usually shows as 256.
    const int status = pclose(pipe);
    // Handed over before the status check, so the caller gets the text of a failed command too.
    if (output) *output = text;
    if (status != 0) return ::testing::AssertionFailure() << "command failed (" << status << "): " << line << "\n" << text;
    return ::testing::AssertionSuccess();
}

std::vector<float> AudioFileTest::SoxSamples(const std::string& path) const {
    // Each call overwrites the same scratch file; the samples are in memory by the time it
    // returns.
    const std::string raw = Path("sox-decoded.f32");
    EXPECT_TRUE(Run("{sox} " + Quote(path) + " -t f32 " + Quote(raw)));
    return ReadRawFloats(raw);
}

std::vector<double> AudioFileTest::ScipyBalance(const std::string& path) const {
    std::string output;
    EXPECT_TRUE(Run("{python} {scripts}/band_balance.py " + Quote(path), &output));
    std::istringstream in(output);
    std::vector<double> values;
    for (double v; in >> v;) values.push_back(v);
    EXPECT_EQ(values.size(), 12u) << "band_balance.py printed: " << output;
    // Pads with zeros after a short or failed run, so callers can still index twelve bands.
    values.resize(12);
    return values;
}

std::vector<float> MeanOfChannels(const std::vector<float>& interleaved, int channels) {
    std::vector<float> mono;
    // An incomplete last frame is dropped: 7 samples in 2 channels give 3 means. channels must be
    // at least 1, or the index would not advance.
    for (size_t f = 0; f + static_cast<size_t>(channels) <= interleaved.size(); f += static_cast<size_t>(channels)) {
        double sum = 0.0;
        for (int c = 0; c < channels; ++c) sum += interleaved[f + static_cast<size_t>(c)];
        mono.push_back(static_cast<float>(sum / channels));
    }
    return mono;
}

std::vector<float> ReadRawFloats(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Rounds down to whole floats, so 10 bytes give 2 samples; an unreadable file gives none.
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

// Ordinary arithmetic sets the low six status bits, which would make two readings differ although
// no setting had changed.
unsigned ControlRegister() { return _mm_getcsr() & ~0x3Fu; }

} // namespace alvemorne::test
