// Files a test makes and reads: a scratch folder removed afterwards, and audio files read and
// written through libsndfile.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace alvemorne::test {

// A fresh, uniquely named folder under the test temporary folder, removed with its contents.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::string& Path() const { return mPath; }
    std::string File(const std::string& name) const { return mPath + "/" + name; }

private:
    std::string mPath;
};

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
