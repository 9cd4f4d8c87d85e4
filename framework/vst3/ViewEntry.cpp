// Registers the editor's X11 view with the VST3 object as the module loads. Linked as an object
// into modules with an editor (nothing refers to it, so an archive would leave it out).
#include "PlugView.h"
#include "ResidentLibraries.h"
#include "ViewMaker.h"

namespace {

bool Register() {
    iplug::vst3::SetViewMaker(&iplug::vst3::MakePlugView);
    // The drawing libraries came with the module and cannot go with it: librsvg and the others
    // register GObject types that outlive them in GLib (which never unloads), so a reloaded
    // librsvg would abort; pixman fills a table as it loads that it never frees.
    ostravelle::platform::KeepLibrariesLoaded(
        {"librsvg", "libgdk_pixbuf", "libcairo", "libpango", "libharfbuzz", "libpixman"});
    return true;
}

[[maybe_unused]] const bool kViewRegistered = Register();

} // namespace
