// The libraries the graphics layer brings into a module (librsvg with GLib's GObject types,
// cairo, pixman, OSMesa with LLVM) keep process-wide state they lose, not free, when unloaded:
// a reloaded librsvg aborts on the types it left registered, pixman and LLVM leak their tables.
// A module that links the graphics layer marks them resident as it loads, so unloading the
// module itself stays possible.
#pragma once

namespace iplug::igraphics {

// Marks the drawing libraries already loaded in the process to stay for its life. Any thread.
void KeepDrawingLibrariesLoaded();

} // namespace iplug::igraphics
