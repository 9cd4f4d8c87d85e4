/*
 * Moves whole files between disk and memory for tests: raw bytes, sorted folder listings and
 * interleaved audio samples. The audio functions return false with a message in error, WriteBytes
 * throws, and ReadBytes and FolderNames give an empty result when the file or folder cannot be
 * opened.
 */
#include "TestFiles.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace alvemorne::test {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void WriteBytes(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("could not write test file " + path.string());
}

std::vector<std::string> FolderNames(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // If the folder cannot be opened, the iterator equals the end iterator, so the loop adds
    // nothing.
    for (const auto& entry : fs::directory_iterator(folder, ec)) names.push_back(entry.path().filename().string());
    // Directory order is unspecified; sorting lets a test compare the list directly.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<double> AudioData::Channel(int c) const {
    std::vector<double> samples(static_cast<size_t>(Frames()));
    // Frame n of channel c sits at n * channels + c: in stereo, frame 3 of channel 1 is element 7.
    // The caller keeps c within 0..channels-1.
    for (size_t n = 0; n < samples.size(); ++n) samples[n] = interleaved[n * channels + c];
    return samples;
}

bool ReadAudioFile(const std::string& path, AudioData& audio, std::string& error) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        // There is no handle to ask yet, so the null form gives the reason for the failed open.
        error = "could not open " + path + ": " + sf_strerror(nullptr);
        return false;
    }
    audio.sampleRate = info.samplerate;
    audio.channels = info.channels;
    audio.interleaved.assign(static_cast<size_t>(info.frames) * info.channels, 0.0);
    const sf_count_t read = sf_readf_double(file, audio.interleaved.data(), info.frames);
    sf_close(file);
    // On a short read the frames not delivered stay at the 0.0 assigned above, so audio counts
    // only when the result is true.
    if (read != info.frames) {
        error = "short read from " + path;
        return false;
    }
    return true;
}

bool WriteWavFile(const std::string& path, const AudioData& audio, std::string& error) {
    SF_INFO info{};
    info.samplerate = audio.sampleRate;
    info.channels = audio.channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_DOUBLE;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        error = "could not create " + path + ": " + sf_strerror(nullptr);
        return false;
    }
    const sf_count_t written = sf_writef_double(file, audio.interleaved.data(), audio.Frames());
    sf_close(file);
    if (written != audio.Frames()) {
        error = "short write to " + path;
        return false;
    }
    return true;
}

} // namespace alvemorne::test
