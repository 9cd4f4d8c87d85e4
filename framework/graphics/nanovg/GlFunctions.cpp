// Filling the table of GL entry points.
#include "GlFunctions.h"

#include <cstdlib>
#include <cstring>

namespace iplug::igraphics {

// Fills a table of GL entry points by name and puts a wrapper in front of glDisable. The wrapper
// reads its settings through gGl, so gGl must point at a filled table before anything calls
// glDisable through one.
const GlFunctions* gGl = nullptr;

namespace {

void DisableKeepingScissor(GLenum cap) {
    if (cap == GL_SCISSOR_TEST && gGl->keepScissor) return;
    gGl->realDisable(cap);
}

} // namespace

bool LoadGlFunctions(GlFunctions& gl, void* (*getProc)(const char*, void*), void* user) {
    bool all = true;
// The lookup stands left of the &&, so a missing name does not stop the later ones from being
// looked up.
#define ALVEMORNE_GL(name) all = (gl.name = reinterpret_cast<decltype(gl.name)>(getProc(#name, user))) && all;
#include "GlFunctionList.h"
#undef ALVEMORNE_GL
    bool optional = true;
#define ALVEMORNE_GL(name) optional = (gl.name = reinterpret_cast<decltype(gl.name)>(getProc(#name, user))) && optional;
#include "GlOptionalFunctionList.h"
#undef ALVEMORNE_GL
    gl.hasFramebuffers = optional;
    // Saved before the swap below, or the wrapper would end up calling itself.
    gl.realDisable = gl.glDisable;
    if (gl.realDisable) gl.glDisable = &DisableKeepingScissor;
    return all;
}

bool FramebuffersUsable(const GlFunctions& gl) {
    if (!gl.hasFramebuffers) return false;
    // Some drivers hand out entry points for anything asked: the context's own word decides.
    const char* version = reinterpret_cast<const char*>(gl.glGetString(GL_VERSION));
    // atoi stops at the first non-digit: "2.1" gives 2 and goes on to the extension check.
    if (version && std::atoi(version) >= 3) return true;
    const char* extensions = reinterpret_cast<const char*>(gl.glGetString(GL_EXTENSIONS));
    return extensions && std::strstr(extensions, "GL_ARB_framebuffer_object");
}

} // namespace iplug::igraphics
