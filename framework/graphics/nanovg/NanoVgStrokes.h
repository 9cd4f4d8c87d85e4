// Strokes in one coat. The context draws a stroke in three stencil passes, so a translucent path
// whose parts overlap (at its joins, or where it crosses itself) still covers each pixel once.
// A stroke made only of straight pieces that do not meet (a line, the dashes of a dotted line)
// has nothing to overlap: one pass over its triangles gives the same pixels for a third of the
// draw calls, which is what a software renderer pays for. UI thread.
#pragma once

struct NVGcontext;

namespace iplug::igraphics {

// Lets the context draw strokes in one coat while a OneCoatStrokes lives (once, after creating it).
void InstallStrokeChoice(NVGcontext* vg);

// The strokes recorded while this lives are drawn in one coat.
class OneCoatStrokes {
public:
    OneCoatStrokes();
    ~OneCoatStrokes();
    OneCoatStrokes(const OneCoatStrokes&) = delete;
    OneCoatStrokes& operator=(const OneCoatStrokes&) = delete;
};

} // namespace iplug::igraphics
