// Decoding reference audio files (WAV, AIFF, MP3, FLAC) to mono float samples.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace alvemorne {

// Result of decoding a reference file.
struct ReferenceAudio {
    std::vector<float> mSamples; // one sample per frame: the mean of all channels
    double mSampleRate = 0;      // Hz, as the file states it; 0 until a reader sets it
    int32_t mChannels = 0;       // channel count of the file; informational
};

inline constexpr double kReferenceMaxSeconds = 480.0; // only this much of a file is read
inline constexpr size_t kReadChunkFrames = 4096;      // frames per decoder read

// The engine is never prepared outside these rates, so files stating others are refused.
inline constexpr double kReferenceMinSampleRate = 8000.0;
inline constexpr double kReferenceMaxSampleRate = 768000.0;
// Bounds the read buffer (channels x 4096 floats); no real mix comes near it.
inline constexpr int32_t kReferenceMaxChannels = 256;

// The path's file name: the text after its last '/' or '\'. Any thread; allocates.
std::string FileNameOfPath(std::string_view utf8Path);

// Extension of the path's file name with its leading dot and ASCII letters lower-cased; empty
// when there is none ("x", ".wav", "..") or the path is not valid UTF-8. Any thread; allocates.
std::string LowerExtension(std::string_view utf8Path);

// True for ".wav", ".wave", ".aif", ".aiff", ".aifc", ".mp3" and ".flac" after lower-casing.
// Any thread; allocates.
bool IsSupportedAudioFile(std::string_view utf8PathOrName);

// Decodes at most maxSeconds of the file, choosing the reader by the extension. On false the
// error holds the reason and the samples are released; on true the error is untouched.
// Never throws: an allocation failure is a failure with a message. Any thread except the
// audio thread; allocates up to sampleRate x maxSeconds floats and one read buffer; touches
// no shared state of its own.
bool LoadReferenceAudio(const std::string& utf8Path, ReferenceAudio& audio, std::string& error,
                        double maxSeconds) noexcept;

// One reader per container family. Each opens the regular file read-only, accepts only its own
// containers (judged by content, not by name), the rates above and 1..kReferenceMaxChannels
// channels, and appends the mono mix of at most maxSeconds. True when a sample was appended.
// May throw std::bad_alloc. Same threads and allocation as LoadReferenceAudio.
bool ReadWavMono(const std::string& utf8Path, ReferenceAudio& audio, double maxSeconds); // WAV, WAVEX, RF64, W64, AIFF/AIFC
bool ReadMp3Mono(const std::string& utf8Path, ReferenceAudio& audio, double maxSeconds); // MPEG audio
bool ReadFlacMono(const std::string& utf8Path, ReferenceAudio& audio, double maxSeconds); // FLAC

// Appends one sample per interleaved frame: the channels summed in double, divided by their
// count. Nothing for a count <= 0. Any thread; may grow samples.
void AppendMonoMix(const float* frames, size_t frameCount, int32_t channels, std::vector<float>& samples);

} // namespace alvemorne
