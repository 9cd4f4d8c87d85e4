// The GL entry points of one drawing surface, looked up at run time. The module may hold two GL
// libraries at once (the window's libGL and the offscreen OSMesa, which export the same names),
// so the drawing never calls GL by its linked name: it goes through the table of the surface
// that is current. UI thread.
#pragma once

#define GL_GLEXT_PROTOTYPES 1 // declarations only, for the types of the table's members
#include <GL/gl.h>
#include <GL/glext.h>

namespace iplug::igraphics {

struct GlFunctions {
#define ALVEMORNE_GL(name) decltype(&::name) name = nullptr;
#include "GlFunctionList.h"
#include "GlOptionalFunctionList.h"
#undef ALVEMORNE_GL
    // Every entry of GlOptionalFunctionList.h was found.
    bool hasFramebuffers = false;
    // NanoVG switches the scissor test off at every flush; a frame that redraws only part of the
    // surface keeps it on (NanoVG's calls reach glDisable through here).
    decltype(&::glDisable) realDisable = nullptr;
    bool keepScissor = false;
};

// Looks every entry point up with getProc; false (and the table left partly empty) when one of
// GlFunctionList.h is missing. The optional ones only decide hasFramebuffers.
bool LoadGlFunctions(GlFunctions& gl, void* (*getProc)(const char* name, void* user), void* user);

// Framebuffer objects can be used in the current context: their entry points were found and the
// context offers them (OpenGL 3, or the extension on an older one).
bool FramebuffersUsable(const GlFunctions& gl);

// The table of the surface whose context is current; set before any GL or NanoVG call.
extern const GlFunctions* gGl;

} // namespace iplug::igraphics
