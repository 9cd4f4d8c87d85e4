// The module's plug-in factory: one audio-effect class described by the plug-in's configuration.
#pragma once

#include "pluginterfaces/base/ipluginbase.h"

namespace iplug::vst3 {

// The class ID: the framework's processor prefix, then the maker and plug-in codes.
Steinberg::FUID ClassIdFor(int mfrID, int uniqueID);

// The module's one factory; each call adds a reference for the caller.
Steinberg::IPluginFactory* GetFactory();

} // namespace iplug::vst3
