// Looking resources up by file name.
#include "EmbeddedResources.h"

namespace iplug::igraphics {

const EmbeddedResource* FindEmbeddedResource(std::string_view name) {
    for (int i = 0; i < kNumEmbeddedResources; ++i)
        if (name == kEmbeddedResources[i].mName) return &kEmbeddedResources[i];
    return nullptr;
}

} // namespace iplug::igraphics
