// Channel layouts and the processing state the framework keeps for a plug-in.
#include "IPlugProcessor.h"

#include <algorithm>
#include <charconv>

namespace iplug {

// Pairs read before a malformed one are kept: "1-1 2-x 2-2" yields only 1-1.
std::vector<IOConfig> ParseChannelIO(std::string_view text) {
    std::vector<IOConfig> configs;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        if (i == text.size()) break;
        IOConfig c;
        const char* p = text.data() + i;
        const char* end = text.data() + text.size();
        auto r = std::from_chars(p, end, c.nIn);
        // The end check must precede the dereference, because the view need not be followed by a
        // terminator.
        if (r.ec != std::errc() || r.ptr == end || *r.ptr != '-') break;
        r = std::from_chars(r.ptr + 1, end, c.nOut);
        // from_chars reads a minus sign as part of a number, so "1--1" parses as -1 outputs and is
        // refused here.
        if (r.ec != std::errc() || c.nIn < 0 || c.nOut < 0 || (r.ptr != end && *r.ptr != ' ')) break;
        configs.push_back(c);
        i = size_t(r.ptr - text.data());
    }
    return configs;
}

IPlugProcessor::IPlugProcessor(const Config& config)
    : mIOConfigs(ParseChannelIO(config.channelIOStr)), mLatency(config.latency) {
    // Each direction takes its own maximum, so "1-2 2-1" gives two inputs and two outputs although
    // no single layout has both.
    for (const IOConfig& c : mIOConfigs) {
        mMaxIn = std::max(mMaxIn, c.nIn);
        mMaxOut = std::max(mMaxOut, c.nOut);
    }
}

IPlugProcessor::~IPlugProcessor() = default;

int IPlugProcessor::NChannelsConnected(ERoute direction) const {
    // The enum value is the array index, so kInput and kOutput must stay 0 and 1.
    return mConnected[direction].load(std::memory_order_acquire);
}

bool IPlugProcessor::IsChannelConnected(ERoute direction, int channel) const {
    return channel >= 0 && channel < NChannelsConnected(direction);
}

int IPlugProcessor::MaxNChannels(ERoute direction) const { return direction == kInput ? mMaxIn : mMaxOut; }

} // namespace iplug
