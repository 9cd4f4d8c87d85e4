// NanoVG's OpenGL 2 back-end, its GL calls routed through the current surface's table.
#include "GlFunctions.h"
#include "GlRouting.h"

#include "nanovg.h"
#define NANOVG_GL2_IMPLEMENTATION
#include "nanovg_gl.h"
