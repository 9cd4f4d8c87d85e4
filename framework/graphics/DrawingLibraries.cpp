// The drawing libraries by name, marked resident through the platform layer.
#include "DrawingLibraries.h"

#include "ResidentLibraries.h"

namespace iplug::igraphics {

void KeepDrawingLibrariesLoaded() {
    ostravelle::platform::KeepLibrariesLoaded({"librsvg", "libgdk_pixbuf", "libcairo", "libpango", "libharfbuzz",
                                               "libpixman", "libOSMesa", "libLLVM", "libglapi", "libpng"});
}

} // namespace iplug::igraphics
