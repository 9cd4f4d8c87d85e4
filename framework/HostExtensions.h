// What a host offers beyond VST3 itself, handed to the plug-in as plain C++: REAPER's extension
// API, reduced to the track that holds this instance (its name, number and custom colour). The
// interface query, the function lookups by name and the reference counting stay in the
// framework's VST3 layer (vst3/HostExtensions.cpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Steinberg {
class FUnknown;
}
class IReaperHostApplication;

namespace iplug {

// REAPER's track of this instance. Empty (every answer none) outside REAPER. UI thread; holds
// REAPER's interface for its lifetime and releases it when destroyed.
class ReaperApi {
public:
    ReaperApi() = default;
    ~ReaperApi();
    ReaperApi(ReaperApi&& other) noexcept;
    ReaperApi& operator=(ReaperApi&& other) noexcept;
    ReaperApi(const ReaperApi&) = delete;
    ReaperApi& operator=(const ReaperApi&) = delete;

    // Asks the host context of the start-up call for REAPER's interface and fetches the three
    // track functions by name (each may be missing). Empty for a null context or another host.
    static ReaperApi Find(Steinberg::FUnknown* hostContext);

    bool IsPresent() const { return mReaperHost != nullptr; }

    struct TrackName {
        std::string name; // UTF-8 as REAPER gives it, at most 511 bytes; may be empty
        int32_t number = 0;
    };
    // The track's name and number; none without REAPER, without its name or value functions,
    // without a track, or when REAPER refuses the name.
    std::optional<TrackName> GetTrackName() const;

    // The track's custom colour as 0xRRGGBB (red in bits 16 to 23); none without REAPER, its
    // value or colour functions, a track, or a custom colour on it.
    std::optional<int32_t> GetTrackColour() const;

private:
    // REAPER's own declarations; its MediaTrack is opaque here.
    using GetSetMediaTrackInfoStringFn = bool (*)(void* track, const char* parmname, char* buffer, bool setNewValue);
    using GetMediaTrackInfoValueFn = double (*)(void* track, const char* parmname);
    using ColorFromNativeFn = void (*)(int colour, int* red, int* green, int* blue);

    void* Track() const;

    IReaperHostApplication* mReaperHost = nullptr;
    GetSetMediaTrackInfoStringFn mGetSetMediaTrackInfoString = nullptr;
    GetMediaTrackInfoValueFn mGetMediaTrackInfoValue = nullptr;
    ColorFromNativeFn mColorFromNative = nullptr;
};

} // namespace iplug
