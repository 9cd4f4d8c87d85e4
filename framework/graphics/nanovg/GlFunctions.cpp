// Filling the table of GL entry points.
#include "GlFunctions.h"

namespace iplug::igraphics {

const GlFunctions* gGl = nullptr;

bool LoadGlFunctions(GlFunctions& gl, void* (*getProc)(const char*, void*), void* user) {
    bool all = true;
#define ALVEMORNE_GL(name) all = (gl.name = reinterpret_cast<decltype(gl.name)>(getProc(#name, user))) && all;
#include "GlFunctionList.h"
#undef ALVEMORNE_GL
    return all;
}

} // namespace iplug::igraphics
