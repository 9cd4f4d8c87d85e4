// NanoVG's OpenGL 2 back-end, its GL calls routed through the current surface's table, and the
// choice between its two ways of drawing strokes.
#include "GlFunctions.h"
#include "GlRouting.h"
#include "NanoVgStrokes.h"

#include "nanovg.h"
#define NANOVG_GL2_IMPLEMENTATION
#include "nanovg_gl.h"

namespace iplug::igraphics {

namespace {

bool gOneCoatStrokes = false;

// A stroke recorded while gOneCoatStrokes is set is built as the back-end builds strokes without
// the stencil (one pass over its triangle strips, one set of uniforms) and kept as a convex fill
// with no fan: that call draws exactly those strips. The context's own flag stays, so every
// other stroke keeps its three stencil passes.
void RenderStroke(void* uptr, NVGpaint* paint, NVGcompositeOperationState op, NVGscissor* scissor, float fringe,
                  float strokeWidth, const NVGpath* paths, int npaths) {
    auto* gl = static_cast<GLNVGcontext*>(uptr);
    if (!gOneCoatStrokes || !(gl->flags & NVG_STENCIL_STROKES)) {
        glnvg__renderStroke(uptr, paint, op, scissor, fringe, strokeWidth, paths, npaths);
        return;
    }
    const int before = gl->ncalls;
    gl->flags &= ~NVG_STENCIL_STROKES;
    glnvg__renderStroke(uptr, paint, op, scissor, fringe, strokeWidth, paths, npaths);
    gl->flags |= NVG_STENCIL_STROKES;
    if (gl->ncalls > before) gl->calls[gl->ncalls - 1].type = GLNVG_CONVEXFILL;
}

} // namespace

void InstallStrokeChoice(NVGcontext* vg) {
    if (vg) nvgInternalParams(vg)->renderStroke = &RenderStroke;
}

OneCoatStrokes::OneCoatStrokes() { gOneCoatStrokes = true; }
OneCoatStrokes::~OneCoatStrokes() { gOneCoatStrokes = false; }

} // namespace iplug::igraphics
