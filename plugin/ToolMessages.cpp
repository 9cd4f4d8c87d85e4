// Tool messages: our offline renderer and the integration tests drive learning and read the
// published analysis through these; hosts never send them.
#include "Alvemorne.h"
#include "ToolProtocol.h"

#include <cstring>

namespace alvemorne::plugin {

bool Alvemorne::OnToolMessage(int msgTag, const void* data, int dataSize, std::vector<uint8_t>& reply) {
    switch (static_cast<EToolMessage>(msgTag)) {
    case kToolLearnFromInput:
        RequestLearnFromInput();
        return true;
    case kToolReadAnalysis: {
        ToolAnalysis a{};
        const Analysis published = GetAnalysis();
        for (int b = 0; b < kBandCount; ++b) {
            a.appliedGainDb[b] = published.bandGainDb[b];
            a.balanceDb[b] = mUiBalanceDb[b].load(std::memory_order_relaxed);
        }
        CurveSnapshot::Curves target;
        if (!GetPublishedTarget(target, 100)) return false;
        std::copy(target.second, target.second + kBandCount, a.targetBalanceDb);
        a.targetPresent = target.present;
        a.learning = published.learning;
        a.learnProgress = published.learnProgress;
        reply.resize(sizeof a);
        std::memcpy(reply.data(), &a, sizeof a);
        return true;
    }
    case kToolLearnReference:
        if (!data || dataSize <= 0) return false;
        StartReferenceLearning(std::string(static_cast<const char*>(data), static_cast<size_t>(dataSize)));
        return true;
    case kToolReferenceStatus: {
        const int32_t status = GetReferenceStatus();
        const std::string error = GetReferenceError();
        reply.resize(sizeof status + error.size());
        std::memcpy(reply.data(), &status, sizeof status);
        std::memcpy(reply.data() + sizeof status, error.data(), error.size());
        return true;
    }
    case kToolTargetSource: {
        const std::string source = GetTargetSource();
        reply.assign(source.begin(), source.end());
        return true;
    }
    }
    return false;
}

} // namespace alvemorne::plugin
