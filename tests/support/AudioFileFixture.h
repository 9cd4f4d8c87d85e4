// A temporary folder per test and the command-line tools that write and independently decode
// the audio files the tests read.
#pragma once

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace alvemorne::test {

class AudioFileTest : public ::testing::Test {
protected:
    // Full path of a file in the scratch folder.
    std::string Path(std::string_view name) const;

    // Runs a shell command line after expanding {dir}, {sox}, {lame}, {flac}, {python} and
    // {scripts}; fails with the command's output when it exits non-zero.
    ::testing::AssertionResult Run(std::string_view command, std::string* output = nullptr) const;

    // Interleaved samples of a file as sox decodes it (32-bit float, sox's own scaling).
    std::vector<float> SoxSamples(const std::string& path) const;

    // The twelve-band balance of a WAV file measured by band_balance.py (scipy).
    std::vector<double> ScipyBalance(const std::string& path) const;

private:
    TempFolder mDir;
};

// text in single quotes for the shell.
std::string Quote(std::string_view text);

// Per-frame mean of interleaved samples, summed in double.
std::vector<float> MeanOfChannels(const std::vector<float>& interleaved, int channels);

// Reads a file of native-endian 32-bit floats.
std::vector<float> ReadRawFloats(const std::string& path);

// The control bits of the current thread's SSE control register (rounding, exception masks,
// flush-to-zero, denormals-are-zero), without the sticky status flags.
unsigned ControlRegister();

} // namespace alvemorne::test
