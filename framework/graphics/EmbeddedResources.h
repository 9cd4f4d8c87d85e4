// Files built into the module (fonts, the logo), so the editor needs nothing installed.
#pragma once

#include <cstddef>
#include <string_view>

namespace iplug::igraphics {

struct EmbeddedResource {
    const char* mName; // file name, as the layout asks for it
    const unsigned char* mData;
    size_t mSize;
};

// The resource of that file name, or null. Any thread.
const EmbeddedResource* FindEmbeddedResource(std::string_view name);

// The table the build generates (EmbedResources.cmake).
extern const EmbeddedResource kEmbeddedResources[];
extern const int kNumEmbeddedResources;

} // namespace iplug::igraphics
