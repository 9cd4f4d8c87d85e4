// Reference file decoding through libsndfile (MP3 through its mpg123 support). The extension
// picks the reader; the reader then checks that the content really is one of its containers.
#include "ReferenceAudio.h"

#include "ErrorText.h"
#include "Utf8.h"

#include <sndfile.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <new>

namespace alvemorne {

using ostravelle::platform::IsValidUtf8;
using ostravelle::platform::ReplaceInvalidUtf8;


namespace {

#ifdef _WIN32
constexpr bool kWindowsPaths = true;
#else
constexpr bool kWindowsPaths = false;
#endif

std::string_view FileNameView(std::string_view path) {
    const size_t slash = path.find_last_of("/\\");
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // A drive ("C:name.wav") is a root name, not part of the file name.
    if (kWindowsPaths && slash == std::string_view::npos && name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
        name.remove_prefix(2);
    return name;
}

// sampleRate x maxSeconds as a frame count; NaN, negative and huge products stay defined.
size_t FrameLimit(double sampleRate, double maxSeconds) {
    const double product = sampleRate * maxSeconds;
    if (!(product >= 1.0)) return 0;
    return static_cast<size_t>(std::min(product, 1e15));
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : mFd(fd) {}
    ~FileDescriptor() {
        if (mFd >= 0) ::close(mFd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return mFd; }

private:
    int mFd;
};

class SoundFile {
public:
    explicit SoundFile(SNDFILE* file) : mFile(file) {}
    ~SoundFile() {
        if (mFile) sf_close(mFile);
    }
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;
    SNDFILE* Get() const { return mFile; }

private:
    SNDFILE* mFile;
};

// Opens a regular file read-only. Non-blocking first, so a FIFO or a device carrying an
// audio extension is refused instead of stalling the reader for ever.
int OpenRegularFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st {};
    const int flags = ::fcntl(fd, F_GETFL);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 ||
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Grows samples for `more` frames without ever reserving beyond the frame limit.
void ReserveWithin(std::vector<float>& samples, size_t more, size_t limit) {
    const size_t needed = samples.size() + more;
    if (needed <= samples.capacity()) return;
    samples.reserve(std::min(limit, std::max(needed, 2 * samples.capacity())));
}

bool ReadMono(const std::string& utf8Path, ReferenceAudio& audio, double maxSeconds,
              std::initializer_list<int> containers) {
    if (!IsValidUtf8(utf8Path)) return false; // on Linux the UTF-8 bytes are the path
    const FileDescriptor fd(OpenRegularFile(utf8Path));
    if (fd.Get() < 0) return false;
    SF_INFO info{};
    const SoundFile file(sf_open_fd(fd.Get(), SFM_READ, &info, SF_FALSE));
    if (!file.Get()) return false;

    audio.mSampleRate = info.samplerate;
    audio.mChannels = info.channels;
    const int container = info.format & SF_FORMAT_TYPEMASK;
    if (std::find(containers.begin(), containers.end(), container) == containers.end()) return false;
    if (!(audio.mSampleRate >= kReferenceMinSampleRate && audio.mSampleRate <= kReferenceMaxSampleRate))
        return false;
    if (info.channels < 1 || info.channels > kReferenceMaxChannels) return false;

    const size_t limit = FrameLimit(audio.mSampleRate, maxSeconds);
    std::vector<float>& samples = audio.mSamples;
    // SF_COUNT_MAX means the length is unknown; the reported count may also be an estimate.
    if (info.frames > 0 && info.frames < SF_COUNT_MAX)
        samples.reserve(std::min(limit, static_cast<size_t>(info.frames)));

    std::vector<float> buffer(static_cast<size_t>(info.channels) * kReadChunkFrames);
    size_t framesRead = 0;
    while (framesRead < limit) {
        // The last read stops at the limit, so the samples never outgrow the cap.
        const size_t want = std::min(kReadChunkFrames, limit - framesRead);
        const sf_count_t got = sf_readf_float(file.Get(), buffer.data(), static_cast<sf_count_t>(want));
        if (got <= 0) break;
        const size_t frames = static_cast<size_t>(got);
        ReserveWithin(samples, frames, limit);
        AppendMonoMix(buffer.data(), frames, info.channels, samples);
        framesRead += frames;
    }
    return !samples.empty();
}

using Reader = bool (*)(const std::string&, ReferenceAudio&, double);

Reader ReaderForExtension(const std::string& extension) {
    if (extension == ".wav" || extension == ".wave" || extension == ".aif" || extension == ".aiff" ||
        extension == ".aifc")
        return ReadWavMono;
    if (extension == ".mp3") return ReadMp3Mono;
    if (extension == ".flac") return ReadFlacMono;
    return nullptr;
}

} // namespace

std::string FileNameOfPath(std::string_view utf8Path) { return std::string(FileNameView(utf8Path)); }

std::string LowerExtension(std::string_view utf8Path) {
    if (!IsValidUtf8(utf8Path)) return {};
    std::string_view name = FileNameView(utf8Path);
    // On Windows a ':' in the file name starts a stream name.
    if (kWindowsPaths) name = name.substr(0, name.find(':'));
    if (name == "." || name == "..") return {};
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    std::string extension(name.substr(dot));
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return extension;
}

bool IsSupportedAudioFile(std::string_view utf8PathOrName) {
    return ReaderForExtension(LowerExtension(utf8PathOrName)) != nullptr;
}

bool ReadWavMono(const std::string& utf8Path, ReferenceAudio& audio, double maxSeconds) {
    return ReadMono(utf8Path, audio, maxSeconds,
                    {SF_FORMAT_WAV, SF_FORMAT_WAVEX, SF_FORMAT_RF64, SF_FORMAT_W64, SF_FORMAT_AIFF});
}

bool ReadMp3Mono(const std::string& utf8Path, ReferenceAudio& audio, double maxSeconds) {
    return ReadMono(utf8Path, audio, maxSeconds, {SF_FORMAT_MPEG});
}

bool ReadFlacMono(const std::string& utf8Path, ReferenceAudio& audio, double maxSeconds) {
    return ReadMono(utf8Path, audio, maxSeconds, {SF_FORMAT_FLAC});
}

void AppendMonoMix(const float* frames, size_t frameCount, int32_t channels, std::vector<float>& samples) {
    if (channels <= 0) return;
    const size_t stride = static_cast<size_t>(channels);
    for (size_t f = 0; f < frameCount; ++f) {
        const float* frame = frames + f * stride;
        double sum = 0.0;
        for (size_t c = 0; c < stride; ++c) sum += frame[c];
        samples.push_back(static_cast<float>(sum / channels));
    }
}

bool LoadReferenceAudio(const std::string& utf8Path, ReferenceAudio& audio, std::string& error,
                        double maxSeconds) noexcept {
    std::vector<float>().swap(audio.mSamples);
    audio.mSampleRate = 0;
    audio.mChannels = 0;

    const auto fail = [&](const char* prefix, std::string_view rest) noexcept {
        std::vector<float>().swap(audio.mSamples);
        SetErrorText(error, prefix, rest);
        return false;
    };
    try {
        const std::string_view name = FileNameView(utf8Path);
        // Shown with replacement characters: the message must stay valid UTF-8.
        if (!IsValidUtf8(utf8Path)) return fail("could not read ", ReplaceInvalidUtf8(name));

        const std::string extension = LowerExtension(utf8Path);
        const Reader reader = ReaderForExtension(extension);
        if (!reader) return fail("unsupported file type ", extension + " (WAV, AIFF, MP3 or FLAC)");

        try {
            if (!reader(utf8Path, audio, maxSeconds) || !(audio.mSampleRate > 0))
                return fail("could not read ", name);
        } catch (const std::bad_alloc&) {
            return fail("not enough memory to read ", name); // frees the samples first
        }

        const size_t keep = FrameLimit(audio.mSampleRate, maxSeconds);
        if (audio.mSamples.size() > keep) audio.mSamples.resize(keep);
        return true;
    } catch (...) {
        return fail("could not read ", FileNameView(utf8Path));
    }
}

} // namespace alvemorne
