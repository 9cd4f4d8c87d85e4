// REAPER's extension interface, queried from the host context, and its track functions.
#include "HostExtensions.h"

#include "ReaperHostApplication.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace iplug {

namespace {

// getReaperParent's code for the track that holds this instance.
constexpr Steinberg::uint32 kReaperParentTrack = 1;
constexpr int kReaperNameBytes = 512;
// I_CUSTOMCOLOR: the native colour in the low 24 bits, this bit set when one is chosen.
constexpr int32_t kReaperCustomColourOn = 0x1000000;

// REAPER answers in doubles; one that is not an int32 reads as 0 rather than overflowing.
int32_t ToInt32(double v) {
    return std::isfinite(v) && v > -2147483649.0 && v < 2147483648.0 ? static_cast<int32_t>(v) : 0;
}

} // namespace

ReaperApi::~ReaperApi() {
    if (mReaperHost) mReaperHost->release();
}

ReaperApi::ReaperApi(ReaperApi&& other) noexcept
    : mReaperHost(std::exchange(other.mReaperHost, nullptr)),
      mGetSetMediaTrackInfoString(std::exchange(other.mGetSetMediaTrackInfoString, nullptr)),
      mGetMediaTrackInfoValue(std::exchange(other.mGetMediaTrackInfoValue, nullptr)),
      mColorFromNative(std::exchange(other.mColorFromNative, nullptr)) {}

ReaperApi& ReaperApi::operator=(ReaperApi&& other) noexcept {
    if (this != &other) {
        if (mReaperHost) mReaperHost->release();
        mReaperHost = std::exchange(other.mReaperHost, nullptr);
        mGetSetMediaTrackInfoString = std::exchange(other.mGetSetMediaTrackInfoString, nullptr);
        mGetMediaTrackInfoValue = std::exchange(other.mGetMediaTrackInfoValue, nullptr);
        mColorFromNative = std::exchange(other.mColorFromNative, nullptr);
    }
    return *this;
}

ReaperApi ReaperApi::Find(Steinberg::FUnknown* hostContext) {
    ReaperApi api;
    if (!hostContext) return api;
    void* found = nullptr;
    if (hostContext->queryInterface(IReaperHostApplication::iid, &found) != Steinberg::kResultOk || !found) return api;
    // The query counted a reference for us; the destructor gives it back.
    api.mReaperHost = static_cast<IReaperHostApplication*>(found);
    api.mGetSetMediaTrackInfoString =
        reinterpret_cast<GetSetMediaTrackInfoStringFn>(api.mReaperHost->getReaperApi("GetSetMediaTrackInfo_String"));
    api.mGetMediaTrackInfoValue =
        reinterpret_cast<GetMediaTrackInfoValueFn>(api.mReaperHost->getReaperApi("GetMediaTrackInfo_Value"));
    api.mColorFromNative = reinterpret_cast<ColorFromNativeFn>(api.mReaperHost->getReaperApi("ColorFromNative"));
    return api;
}

void* ReaperApi::Track() const { return mReaperHost ? mReaperHost->getReaperParent(kReaperParentTrack) : nullptr; }

std::optional<ReaperApi::TrackName> ReaperApi::GetTrackName() const {
    if (!mGetSetMediaTrackInfoString || !mGetMediaTrackInfoValue) return std::nullopt;
    void* track = Track();
    if (!track) return std::nullopt;
    char name[kReaperNameBytes] = {};
    if (!mGetSetMediaTrackInfoString(track, "P_NAME", name, false)) return std::nullopt;
    name[kReaperNameBytes - 1] = 0; // a full buffer may come without its terminator
    return TrackName{name, ToInt32(mGetMediaTrackInfoValue(track, "IP_TRACKNUMBER"))};
}

std::optional<int32_t> ReaperApi::GetTrackColour() const {
    if (!mGetMediaTrackInfoValue || !mColorFromNative) return std::nullopt;
    void* track = Track();
    if (!track) return std::nullopt;
    const int32_t native = ToInt32(mGetMediaTrackInfoValue(track, "I_CUSTOMCOLOR"));
    if (!(native & kReaperCustomColourOn)) return std::nullopt;
    int r = 0, g = 0, b = 0;
    mColorFromNative(native & 0xFFFFFF, &r, &g, &b);
    return (std::clamp(r, 0, 255) << 16) | (std::clamp(g, 0, 255) << 8) | std::clamp(b, 0, 255);
}

} // namespace iplug
