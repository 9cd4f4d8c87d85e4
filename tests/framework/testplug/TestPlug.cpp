// A small plug-in on the framework, built as a real bundle for the framework's tests: a gain
// with a few parameters of every kind, recording the calls it receives.
#include "TestPlugStats.h"

#include "IPlugVST3.h"
#include "PlugEntry.h"
#include "ReaperHostApplication.h"

#include <atomic>
#include <cmath>
#include <cstring>

namespace alvemorne::testplug {

namespace {

// Scales the audio by the Gain parameter and keeps a tally of host calls, which travels out in the
// saved state. ProcessBlock, OnReset, OnParamChange and OnIdle update atomics; SerializeState
// copies them into a Stats and writes it ahead of the parameters. UnserializeState must therefore
// step over the same record before it reads parameters, and it leaves the live tally alone. At the
// end, PluginConfig describes the plug-in to the framework and MakePlug creates it.
constexpr const char* kModes[] = {"Clean", "Warm", "Hot"};

// Every counter is touched by the audio thread and read by the UI thread.
struct AtomicStats {
    std::atomic<int32_t> idleCalls{0}, resets{0}, processCalls{0};
    // The connected counts start at -1 so that "no block processed yet" differs from a block with
    // 0 connected channels.
    std::atomic<int32_t> maxFrames{0}, blockSize{0}, connectedIn{-1}, connectedOut{-1}, maxChannelsIn{0};
    std::atomic<double> sampleRate{0};
};

class TestPlug final : public iplug::IPlugVST3 {
public:
    explicit TestPlug(const iplug::InstanceInfo& info) : IPlugVST3(info, iplug::PluginConfig()) {
        GetParam(kGain)->InitDouble("Gain", 0, -24, 24, 0.1, "dB");
        GetParam(kFreq)->InitFrequency("Freq", 1000, 20, 20000, 0.1);
        GetParam(kMode)->InitEnum("Mode", 1, kModes);
        GetParam(kActive)->InitBool("Active", true);
        GetParam(kLocked)->InitDouble("Locked", 50, 0, 100, 1, "%", iplug::IParam::kFlagCannotAutomate);
        GetParam(kPing)->InitBool("Ping", false);
        GetParam(kQ)->InitDouble("Q", 0.707, 0.3, 10, 0.01, "", 0, "", iplug::IParam::ShapeExp());
    }

    Steinberg::tresult initialize(Steinberg::FUnknown* context) override {
        IReaperHostApplication* reaper = nullptr;
        if (context &&
            context->queryInterface(IReaperHostApplication::iid, reinterpret_cast<void**>(&reaper)) == Steinberg::kResultOk &&
            reaper) {
            using TrackValueFn = double (*)(void*, const char*);
            auto fn = reinterpret_cast<TrackValueFn>(reaper->getReaperApi("GetMediaTrackInfo_Value"));
            void* track = reaper->getReaperParent(1);
            // Leaves -2 when REAPER's interface is there but the function or the track is not; the
            // initial -1 stays when the context offers no such interface.
            mReaperValue = fn && track ? fn(track, "IP_TRACKNUMBER") : -2;
            // queryInterface handed over a counted reference, which has to be given back once.
            reaper->release();
        }
        return IPlugVST3::initialize(context);
    }

    void ProcessBlock(double** inputs, double** outputs, int nFrames) override {
        mStats.processCalls.fetch_add(1, std::memory_order_relaxed);
        if (nFrames > mStats.maxFrames.load(std::memory_order_relaxed)) mStats.maxFrames.store(nFrames);
        const int nIn = NChannelsConnected(iplug::kInput), nOut = NChannelsConnected(iplug::kOutput);
        mStats.connectedIn.store(nIn);
        mStats.connectedOut.store(nOut);
        // Decibels to a linear factor, read once per block: 0 dB gives 1, 6 dB about 1.995. A
        // change therefore steps at a block boundary, with no glide.
        const double gain = std::pow(10.0, GetParam(kGain)->Value() / 20.0);
        // An output without a connected input of the same index is filled with silence: with nIn 1
        // and two outputs, output 0 carries the signal and output 1 gets zeros.
        for (int c = 0; c < MaxNChannels(iplug::kOutput); ++c)
            for (int i = 0; i < nFrames; ++i) outputs[c][i] = c < nIn ? inputs[c][i] * gain : 0.0;
    }

    void OnReset() override {
        mStats.resets.fetch_add(1);
        mStats.sampleRate.store(GetSampleRate());
        mStats.blockSize.store(GetBlockSize());
        mStats.maxChannelsIn.store(MaxNChannels(iplug::kInput));
    }

    // The audio thread for host changes: atomics only.
    void OnParamChange(int paramIdx) override {
        mParamChanges.fetch_add(1);
        mLastChange.store(paramIdx);
    }

    void OnIdle() override {
        mStats.idleCalls.fetch_add(1);
        // A rising Ping plays an editor gesture on Gain, as a knob drag would.
        const bool ping = GetParam(kPing)->Bool();
        // mPinged holds Ping as the last idle call saw it, so a Ping left on plays the gesture
        // once; it must be seen off before it can play again.
        if (ping && !mPinged) {
            BeginInformHostOfParamChange(kGain);
            SendParameterValueFromUI(kGain, GetParam(kGain)->ToNormalized(6.0));
            EndInformHostOfParamChange(kGain);
        }
        mPinged = ping;
    }

    bool SerializeState(iplug::IByteChunk& chunk) const override {
        // Each counter is loaded on its own, so while audio runs the record may mix values from
        // neighbouring blocks.
        Stats s;
        s.idleCalls = mStats.idleCalls;
        s.resets = mStats.resets;
        s.processCalls = mStats.processCalls;
        s.paramChanges = mParamChanges;
        s.lastParamChange = mLastChange;
        s.maxFrames = mStats.maxFrames;
        s.blockSize = mStats.blockSize;
        s.connectedIn = mStats.connectedIn;
        s.connectedOut = mStats.connectedOut;
        s.maxChannelsIn = mStats.maxChannelsIn;
        s.channelIndex = GetChannelIndex();
        s.channelColour = GetChannelColour();
        s.sampleRate = mStats.sampleRate;
        s.reaperValue = mReaperValue;
        s.channelName = GetChannelName();
        s.Write(chunk);
        return SerializeParams(chunk);
    }

    int UnserializeState(const iplug::IByteChunk& chunk, int startPos) override {
        Stats ignored;
        // Read is used for the position it returns. A chunk without the tag gives -1 and is
        // refused before any parameter is touched.
        const int pos = ignored.Read(chunk, startPos);
        return pos < 0 ? -1 : UnserializeParams(chunk, pos);
    }

private:
    AtomicStats mStats;
    std::atomic<int32_t> mLastChange{-1};
    std::atomic<int32_t> mParamChanges{0};
    double mReaperValue = -1;
    bool mPinged = false;
};

} // namespace

} // namespace alvemorne::testplug

namespace iplug {

const Config& PluginConfig() {
    static const Config config = [] {
        Config c;
        c.nParams = alvemorne::testplug::kNumParams;
        c.channelIOStr = "1-1 2-2";
        c.pluginName = "Framework Test";
        c.productName = "Framework Test";
        c.mfrName = "Ostravelle";
        c.vendorVersion = 0x00000916;
        c.uniqueID = FourCC("OvFt");
        c.mfrID = FourCC("Ovle");
        c.vst3Subcategory = "Fx|EQ";
        return c;
    }();
    return config;
}

IPlugVST3* MakePlug(const InstanceInfo& info) { return new alvemorne::testplug::TestPlug(info); }

} // namespace iplug
