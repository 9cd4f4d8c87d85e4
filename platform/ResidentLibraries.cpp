// dl_iterate_phdr to find the libraries, dlopen with RTLD_NOLOAD | RTLD_NODELETE to mark them.
#include "ResidentLibraries.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <string>
#include <vector>

namespace ostravelle::platform {

void KeepLibrariesLoaded(std::initializer_list<const char*> namePrefixes, bool driver) {
    struct Search {
        std::initializer_list<const char*> prefixes;
        bool driver;
        std::vector<std::string> paths;
    } search{namePrefixes, driver, {}};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto& s = *static_cast<Search*>(data);
            if (!info->dlpi_name || !*info->dlpi_name) return 0;
            const char* slash = std::strrchr(info->dlpi_name, '/');
            const char* name = slash ? slash + 1 : info->dlpi_name;
            bool match = s.driver && std::strstr(name, "_dri.so") != nullptr;
            for (const char* prefix : s.prefixes) match = match || std::strncmp(name, prefix, std::strlen(prefix)) == 0;
            if (match) s.paths.push_back(info->dlpi_name);
            return 0;
        },
        &search);
    // A library already loaded is only marked; these handles are deliberately never closed.
    for (const std::string& p : search.paths) dlopen(p.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

} // namespace ostravelle::platform
