// The audio side of a plug-in: the processing callbacks it overrides and what the framework
// tells it about the stream (sample rate, block size, channels, host bypass).
#pragma once

#include "Config.h"
#include "Constants.h"

#include <atomic>
#include <string_view>
#include <vector>

namespace iplug {

namespace vst3 {
class Component;
class AudioBuffers;
} // namespace vst3

// One accepted channel layout: inputs-outputs.
struct IOConfig {
    int nIn = 0;
    int nOut = 0;
};

// Parses "1-1 2-2"; a malformed pair ends the list.
std::vector<IOConfig> ParseChannelIO(std::string_view text);

class IPlugProcessor {
public:
    explicit IPlugProcessor(const Config& config);
    virtual ~IPlugProcessor();

    // Audio thread; must not allocate, lock or block. nFrames never exceeds GetBlockSize().
    // Unconnected inputs read silence; unconnected outputs are discarded.
    virtual void ProcessBlock(double** inputs, double** outputs, int nFrames) = 0;
    // True for a plug-in whose ProcessBlock writes every connected output in full: the
    // framework then leaves its scratch outputs as they are instead of clearing them first.
    virtual bool WritesEveryConnectedOutput() const { return false; }
    // Processing was set up or switched off. The UI thread, or the processing thread when the
    // host switches processing off there; never while ProcessBlock runs.
    virtual void OnReset() {}
    // The host activated or deactivated the processor (UI thread).
    virtual void OnActivate(bool /*active*/) {}

    // --- What the host set up; any thread ---

    double GetSampleRate() const { return mSampleRate.load(std::memory_order_acquire); }
    // The most frames one ProcessBlock call receives.
    int GetBlockSize() const { return mBlockSize.load(std::memory_order_acquire); }
    int GetLatency() const { return mLatency; }
    bool GetRenderingOffline() const { return mOffline.load(std::memory_order_acquire); }
    // The host's own bypass: while on, audio passes through and ProcessBlock is not called.
    bool GetBypassed() const { return mBypassed.load(std::memory_order_acquire); }
    // Channels with host buffers in the current block (or the current layout between blocks).
    int NChannelsConnected(ERoute direction) const;
    bool IsChannelConnected(ERoute direction, int channel) const;
    // Channels the framework provides pointers for, connected or not (the widest layout).
    int MaxNChannels(ERoute direction) const;
    const std::vector<IOConfig>& GetIOConfigs() const { return mIOConfigs; }

private:
    friend class vst3::Component;
    friend class vst3::AudioBuffers;

    void SetSampleRate(double sr) { mSampleRate.store(sr, std::memory_order_release); }
    void SetBlockSize(int n) { mBlockSize.store(n, std::memory_order_release); }
    void SetRenderingOffline(bool offline) { mOffline.store(offline, std::memory_order_release); }
    void SetBypassed(bool bypassed) { mBypassed.store(bypassed, std::memory_order_release); }
    void SetChannelsConnected(ERoute direction, int n) {
        mConnected[direction].store(n, std::memory_order_release);
    }

    const std::vector<IOConfig> mIOConfigs;
    const int mLatency;
    int mMaxIn = 0;
    int mMaxOut = 0;
    std::atomic<double> mSampleRate{44100.};
    std::atomic<int> mBlockSize{1024};
    std::atomic<bool> mOffline{false};
    std::atomic<bool> mBypassed{false};
    std::atomic<int> mConnected[2] = {0, 0};
};

} // namespace iplug
