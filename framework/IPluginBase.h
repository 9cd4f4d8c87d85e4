// The plug-in's API-independent base: its configuration, the parameter block of a state chunk,
// and the hooks for parameter changes, state and idle work.
#pragma once

#include "Config.h"
#include "IByteChunk.h"
#include "IEditorDelegate.h"

#include <cstdint>
#include <string>
#include <vector>

namespace iplug {

class IPluginBase : public IEditorDelegate {
public:
    explicit IPluginBase(const Config& config);
    ~IPluginBase() override;

    const Config& GetConfig() const { return mConfig; }
    const std::string& GetPluginName() const { return mConfig.pluginName; }
    const std::string& GetProductName() const { return mConfig.productName; }
    const std::string& GetMfrName() const { return mConfig.mfrName; }
    // 0xMMMMmmbb, or as decimal digits MMMMmmbb when decimal is set.
    int GetPluginVersion(bool decimal) const;
    // "major.minor.bug", e.g. "0.9.22".
    std::string GetPluginVersionStr() const;

    // --- State (UI thread, may allocate) ---

    // Default: the parameter block.
    virtual bool SerializeState(IByteChunk& chunk) const { return SerializeParams(chunk); }
    // Returns the position after the state, or -1. Default: the parameter block.
    virtual int UnserializeState(const IByteChunk& chunk, int startPos) { return UnserializeParams(chunk, startPos); }
    // Appends every parameter's plain value as a double, in index order.
    bool SerializeParams(IByteChunk& chunk) const;
    // Reads one double per parameter; only when all of them fit and are finite, sets each through
    // its constrain and calls OnParamReset(kPresetRecall). Returns the position after the block,
    // or -1 with nothing changed.
    int UnserializeParams(const IByteChunk& chunk, int startPos);
    // After a state restore by the host; default: every bound control receives its value.
    virtual void OnRestoreState() { SendCurrentParamValuesFromDelegate(); }

    // --- Parameter changes ---

    // Calls OnParamChange(paramIdx); the audio thread for host changes (must not allocate),
    // the UI thread otherwise.
    void OnParamChange(int paramIdx, EParamSource source, int sampleOffset = -1);
    virtual void OnParamChange(int /*paramIdx*/) {}
    // Every parameter changed at once; default: OnParamChange for each.
    virtual void OnParamReset(EParamSource source);

    // --- Tool messages (UI thread, may allocate) ---

    // A message from one of our own tools; true when the plug-in handled it, with an optional
    // reply. Hosts never send these.
    virtual bool OnToolMessage(int /*msgTag*/, const void* /*data*/, int /*dataSize*/,
                               std::vector<uint8_t>& /*reply*/) {
        return false;
    }

    // --- Idle ---

    // Every 20 ms on the UI thread while the instance lives.
    virtual void OnIdle() {}

private:
    const Config mConfig;
};

} // namespace iplug
