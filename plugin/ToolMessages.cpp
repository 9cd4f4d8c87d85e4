// Tool messages: our offline renderer and the integration tests drive learning and read the
// published analysis through these; hosts never send them.
#include "Alvemorne.h"
#include "ToolProtocol.h"

#include "FactoryData.h"
#include "FileSystem.h"

#include <cstring>

namespace alvemorne::plugin {

// False means an unknown tag, unusable data or, for the analysis, a target that could not be read.
// True means only that the message was handled: loading a target and taking a screenshot report
// their failures as text in the reply, so a tool has to look at both.
bool Alvemorne::OnToolMessage(int msgTag, const void* data, int dataSize, std::vector<uint8_t>& reply) {
    switch (static_cast<EToolMessage>(msgTag)) {
    case kToolLearnFromInput:
        RequestLearnFromInput();
        return true;
    case kToolReadAnalysis: {
        ToolAnalysis a{};
        const PublishedAnalysis published = GetAnalysis();
        for (int b = 0; b < kBandCount; ++b) {
            a.appliedGainDb[b] = published.bandGainDb[b];
            a.bandLevelDb[b] = published.bandLevelDb[b];
            // Each band is loaded on its own with relaxed order, so a reply taken during an update
            // can mix old and new bands.
            a.balanceDb[b] = mUiBalanceDb[b].load(std::memory_order_relaxed);
        }
        CurveSnapshot::Curves target;
        // This returns before the reply is touched, so no half-filled analysis goes out and the
        // tool can simply ask again.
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
        // The data carries its length in dataSize and needs no terminating zero. Learning runs on
        // the worker thread, and a request made while one is running is ignored, yet the answer is
        // true in both cases; progress shows in kToolReferenceStatus.
        StartReferenceLearning(std::string(static_cast<const char*>(data), static_cast<size_t>(dataSize)));
        return true;
    case kToolReferenceStatus: {
        // The status is read before the text because the worker stores its error first and
        // kReferenceFailed after it. The other order could pair a fresh failure with the text from
        // before it.
        const int32_t status = GetReferenceStatus();
        const std::string error = GetReferenceError();
        // The text fills the rest of the reply without a terminator: "could not start the
        // analysis" is 28 bytes, so that reply has 32.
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
    case kToolLoadTarget: {
        if (!data || dataSize <= 0) return false;
        const std::string name(static_cast<const char*>(data), static_cast<size_t>(dataSize));
        std::string error;
        ToolLoadTarget(name, error);
        reply.assign(error.begin(), error.end());
        return true;
    }
    case kToolSavePreset:
        if (!data || dataSize <= 0) return false;
        // True says the request was passed on, not that the preset has been stored.
        RequestPresetSave(std::string(static_cast<const char*>(data), static_cast<size_t>(dataSize)));
        return true;
    case kToolLoadUserPreset:
        if (!data || dataSize <= 0) return false;
        LoadUserPresetNamed(std::string(static_cast<const char*>(data), static_cast<size_t>(dataSize)));
        return true;
    case kToolScreenshot: {
        float scale = 0.f;
        // At least one path byte must follow the four-byte scale: 4 bytes are refused, 5 give a
        // one-byte path.
        if (!data || dataSize <= int(sizeof scale)) return false;
        std::memcpy(&scale, data, sizeof scale);
        const std::string path(static_cast<const char*>(data) + sizeof scale, static_cast<size_t>(dataSize) - sizeof scale);
        std::string error;
        if (!mEditorBridge) {
            error = "this build has no editor";
        } else if (!mEditorBridge->WriteScreenshot(path, scale, error) && error.empty()) {
            error = "the editor could not be drawn";
        }
        // An empty reply means the picture was written, which is why a failure without a text of
        // its own gets a general one above.
        reply.assign(error.begin(), error.end());
        return true;
    }
    case kToolPresetStatus: {
        const int32_t modified = IsPresetModified() ? 1 : 0;
        const std::string name = GetCurrentPresetName();
        reply.resize(sizeof modified + name.size());
        std::memcpy(reply.data(), &modified, sizeof modified);
        std::memcpy(reply.data() + sizeof modified, name.data(), name.size());
        return true;
    }
    }
    return false;
}

void Alvemorne::ToolLoadTarget(const std::string& nameOrPath, std::string& error) {
    try {
        // A factory name first: they hold spaces and no extension, so no path is mistaken for one.
        for (const offline::SavedTarget& target : offline::FactoryTargets()) {
            // The match is exact, so "female speech" is not found here and is tried as a file
            // path.
            if (target.mName == nameOrPath) {
                LoadTarget(target);
                return;
            }
        }
        // Read here as well, so the tool can say why a file does not load.
        offline::SavedTarget target;
        if (!offline::LoadTargetFile(ostravelle::platform::PathFromUtf8(nameOrPath), target, error)) return;
        // Failures from here on are shown by the load flow itself and do not reach the error text.
        LoadTarget(target);
    } catch (const std::exception& e) {
        error = e.what();
    }
}

} // namespace alvemorne::plugin
