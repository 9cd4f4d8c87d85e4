// dl_iterate_phdr finds the loaded drawing libraries; dlopen with RTLD_NOLOAD | RTLD_NODELETE
// marks each one resident.
#include "DrawingLibraries.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <string>
#include <vector>

namespace iplug::igraphics {

void KeepDrawingLibrariesLoaded() {
    static const char* const kPrefixes[] = {"librsvg", "libgdk_pixbuf", "libcairo", "libpango", "libharfbuzz",
                                            "libpixman", "libOSMesa", "libLLVM", "libglapi", "libpng"};
    std::vector<std::string> paths;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            if (!info->dlpi_name || !*info->dlpi_name) return 0;
            const char* slash = std::strrchr(info->dlpi_name, '/');
            const char* name = slash ? slash + 1 : info->dlpi_name;
            for (const char* prefix : kPrefixes)
                if (std::strncmp(name, prefix, std::strlen(prefix)) == 0) {
                    static_cast<std::vector<std::string>*>(data)->push_back(info->dlpi_name);
                    break;
                }
            return 0;
        },
        &paths);
    // Only marked: each is loaded already; the handles are deliberately never closed.
    for (const std::string& p : paths) dlopen(p.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

} // namespace iplug::igraphics
