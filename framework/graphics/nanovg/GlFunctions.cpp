// Filling the table of GL entry points.
#include "GlFunctions.h"

namespace iplug::igraphics {

const GlFunctions* gGl = nullptr;

namespace {

void DisableKeepingScissor(GLenum cap) {
    if (cap == GL_SCISSOR_TEST && gGl->keepScissor) return;
    gGl->realDisable(cap);
}

} // namespace

bool LoadGlFunctions(GlFunctions& gl, void* (*getProc)(const char*, void*), void* user) {
    bool all = true;
#define ALVEMORNE_GL(name) all = (gl.name = reinterpret_cast<decltype(gl.name)>(getProc(#name, user))) && all;
#include "GlFunctionList.h"
#undef ALVEMORNE_GL
    gl.realDisable = gl.glDisable;
    if (gl.realDisable) gl.glDisable = &DisableKeepingScissor;
    return all;
}

} // namespace iplug::igraphics
