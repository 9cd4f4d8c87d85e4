// Version texts and the plain parameter block of a state chunk.
#include "IPluginBase.h"

#include <cmath>

namespace iplug {

// Keeps the configuration and turns the parameter values into a flat run of doubles and back. The
// block carries no count or names, so reader and writer must agree on the number and order of
// parameters. Restoring ends in OnParamReset, which reports each parameter through OnParamChange.
IPluginBase::IPluginBase(const Config& config) : IEditorDelegate(config.nParams), mConfig(config) {
    SetEditorSize(config.plugWidth, config.plugHeight);
}

IPluginBase::~IPluginBase() = default;

int IPluginBase::GetPluginVersion(bool decimal) const {
    const int v = mConfig.vendorVersion;
    if (!decimal) return v;
    // Each field gets two decimal digits: 0x00000916 is 0, 9 and 22, giving 922.
    return ((v >> 16) & 0xFFFF) * 10000 + ((v >> 8) & 0xFF) * 100 + (v & 0xFF);
}

std::string IPluginBase::GetPluginVersionStr() const { return VersionString(mConfig.vendorVersion); }

bool IPluginBase::SerializeParams(IByteChunk& chunk) const {
    bool ok = true;
    for (int i = 0; i < NParams() && ok; ++i) {
        const double v = GetParam(i)->Value();
        ok = chunk.Put(&v) > 0;
    }
    return ok;
}

int IPluginBase::UnserializeParams(const IByteChunk& chunk, int startPos) {
    // All or nothing: a refused block must not leave some parameters changed.
    std::vector<double> values(static_cast<size_t>(NParams()));
    int pos = startPos;
    for (int i = 0; i < NParams() && pos >= 0; ++i) {
        pos = chunk.Get(&values[size_t(i)], pos);
        // NaN or infinity counts as a failed read and ends the loop.
        if (pos >= 0 && !std::isfinite(values[size_t(i)])) pos = -1;
    }
    if (pos < 0) return -1;
    for (int i = 0; i < NParams(); ++i) GetParam(i)->Set(values[size_t(i)]);
    OnParamReset(kPresetRecall);
    return pos;
}

void IPluginBase::OnParamChange(int paramIdx, EParamSource /*source*/, int /*sampleOffset*/) {
    // The source and offset are dropped here; an override sees just the index.
    OnParamChange(paramIdx);
}

void IPluginBase::OnParamReset(EParamSource source) {
    for (int i = 0; i < NParams(); ++i) OnParamChange(i, source);
}

} // namespace iplug
