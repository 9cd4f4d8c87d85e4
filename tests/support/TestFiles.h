// Files a test makes and reads: whole files as bytes, the names in a folder, and audio files
// read and written through libsndfile. Temporary folders are TempFolder.h's.
#pragma once

#include "TempFolder.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace alvemorne::test {

// The whole file; empty when it cannot be read.
std::string ReadBytes(const std::filesystem::path& path);
// Replaces the file with bytes; throws std::runtime_error when that fails.
void WriteBytes(const std::filesystem::path& path, std::string_view bytes);
// The names in a folder, sorted; none when it cannot be listed.
std::vector<std::string> FolderNames(const std::filesystem::path& folder);

struct AudioData {
    int sampleRate = 0;
    int channels = 0;
    std::vector<double> interleaved;

    int64_t Frames() const { return channels > 0 ? static_cast<int64_t>(interleaved.size()) / channels : 0; }
    std::vector<double> Channel(int c) const;
};

// Reads any file libsndfile understands; false with a message when it cannot.
bool ReadAudioFile(const std::string& path, AudioData& audio, std::string& error);

// Writes a WAV file of 64-bit float samples, so nothing is lost on the way to another tool.
bool WriteWavFile(const std::string& path, const AudioData& audio, std::string& error);

} // namespace alvemorne::test
