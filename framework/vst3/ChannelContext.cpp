// ChannelContext::IInfoListener: the host track's name, index and colour.
#include "Component.h"

#include "IPlugVST3.h"
#include "Utf16.h"

namespace iplug::vst3 {

tresult PLUGIN_API Component::setChannelContextInfos(Vst::IAttributeList* list) {
    if (!list) return kInvalidArgument;
    mIdle.OnHostCall(false);
    try {
        // Keys the host leaves out keep their earlier values.
        int64 value = 0;
        if (list->getInt(Vst::ChannelContext::kChannelIndexKey, value) == kResultTrue) Plug().mChannelIndex = int(value);
        if (list->getInt(Vst::ChannelContext::kChannelColorKey, value) == kResultTrue)
            Plug().mChannelColour = uint32_t(value);
        Vst::TChar name[1024] = {};
        if (list->getString(Vst::ChannelContext::kChannelNameKey, name, sizeof name) == kResultTrue) {
            name[1023] = 0; // a host may fill the buffer without a terminator
            Plug().mChannelName = Utf16ToUtf8(name, 1024);
        }
        return kResultTrue;
    } catch (...) {
        return kInternalError;
    }
}

} // namespace iplug::vst3
