// What a plug-in library provides so the module's factory can describe and create its one
// class; the framework calls these and never names the plug-in's own types.
#pragma once

#include "Config.h"

namespace iplug {

class IPlugVST3;

// The configuration of the plug-in's class, the same record its constructor hands over.
// Any thread; must stay valid while the module is loaded.
const Config& PluginConfig();

// A new instance, owned by the caller. UI thread, under the factory's process-wide lock.
IPlugVST3* MakePlug(const InstanceInfo& info);

} // namespace iplug
