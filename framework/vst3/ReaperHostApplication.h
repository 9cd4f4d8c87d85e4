// REAPER's extension interface, which REAPER's host context answers. Declared here from its
// published identifiers; the method order is the vtable order and must not change.
#pragma once

#include "pluginterfaces/base/funknown.h"

class IReaperHostApplication : public Steinberg::FUnknown {
public:
    // A REAPER API function by name, or null.
    virtual void* PLUGIN_API getReaperApi(Steinberg::CStringA funcname) = 0;
    // 1: the track of this instance; 2: its take; 3: its project; 5: the item.
    virtual void* PLUGIN_API getReaperParent(Steinberg::uint32 w) = 0;
    virtual void* PLUGIN_API reaperExtended(Steinberg::uint32 call, void* parm1, void* parm2, void* parm3) = 0;

    static const Steinberg::FUID iid;
};

DECLARE_CLASS_IID(IReaperHostApplication, 0x79655E36, 0x77EE4267, 0xA573FEF7, 0x4912C27C)
